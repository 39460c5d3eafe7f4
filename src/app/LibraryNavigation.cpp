/*
 * Turns a choice in the sidebar or the sort menu into writes to the shared state, followed by a
 * reload through the hooks. The page moves write category, tool, root and host together inside one
 * ChangeBatch, so that no value of the previous page stays behind and observers of the group
 * signals see one move. The batch closes before the reload starts. resultTitle() later reads the
 * same values back.
 */
#include "app/LibraryNavigation.h"

#include "domain/FilterChip.h"
#include "library/search/ParsedQuery.h"

#include <QPointer>

#include <utility>

using ChangeBatch = LibraryState::ChangeBatch;

LibraryNavigation::LibraryNavigation(LibraryState &state, Hooks hooks, QObject *parent)
    : QObject(parent), m_state(state), m_hooks(std::move(hooks))
{
}

void LibraryNavigation::selectCategory(FileCategory category)
{
    {
        ChangeBatch batch(m_state);
        m_hooks.select(std::nullopt);
        m_state.setSelectedCategory(category);
        m_state.setSelectedRootID(std::nullopt);
        m_state.setSelectedTool(std::nullopt);
        m_state.setSelectedSourceHost(std::nullopt);
        const bool specific =
            category != FileCategory::home && category != FileCategory::all && category != FileCategory::recent;
        const ParsedQuery &parsed = m_state.parsedQuery();
        // A typed filter for one type on the page of another would contradict it, so the filter
        // goes. Home, all and recent accept any type and leave the query alone.
        if (specific && parsed.category && *parsed.category != category) {
            ParsedQuery query = parsed;
            query.category.reset();
            m_state.setParsedQuery(query);
            m_state.setChips(FilterChip::chips(m_state.parsedQuery()));
            // Set inside the batch on purpose: flushGroups() would otherwise clear it as a notice
            // of the previous page.
            m_state.setStatusMessage(QStringLiteral("Cleared type filter to match %1.").arg(title(category)));
        }
    }
    m_hooks.reload(true);
}

void LibraryNavigation::selectTool(SidebarTool tool)
{
    {
        ChangeBatch batch(m_state);
        m_hooks.select(std::nullopt);
        m_state.setSelectedTool(tool);
        m_state.setSelectedRootID(std::nullopt);
        m_state.setSelectedCategory(FileCategory::all);
        m_state.setSelectedSourceHost(std::nullopt);
    }
    // The values are passed as parameters, not captured, because the closure dies with this
    // statement while the coroutine may still be suspended.
    [](QPointer<LibraryNavigation> self, bool scan) -> QCoro::Task<> {
        if (scan && self)
            co_await self->m_hooks.scanDuplicates();
        // Checked again, since this object may have been destroyed during the scan.
        if (self)
            co_await self->m_hooks.reload(true);
    }(QPointer<LibraryNavigation>(this), tool == SidebarTool::duplicates);
}

void LibraryNavigation::selectRoot(const FolderRoot &root)
{
    {
        ChangeBatch batch(m_state);
        m_hooks.select(std::nullopt);
        m_state.setSelectedRootID(root.id());
        m_state.setSelectedCategory(FileCategory::all);
        m_state.setSelectedTool(std::nullopt);
        m_state.setSelectedSourceHost(std::nullopt);
    }
    m_hooks.reload(true);
}

void LibraryNavigation::showRecent(const QUuid &selecting)
{
    {
        ChangeBatch batch(m_state);
        m_state.setSelectedCategory(FileCategory::recent);
        m_state.setSelectedRootID(std::nullopt);
        m_state.setSelectedTool(std::nullopt);
        m_state.setSelectedSourceHost(std::nullopt);
    }
    [](QPointer<LibraryNavigation> self, QUuid fileID) -> QCoro::Task<> {
        if (self)
            co_await self->m_hooks.reload(true);
        // Selecting waits for the reload, so that the results have been refreshed for the recent
        // page first.
        if (self)
            self->m_hooks.select(fileID);
    }(QPointer<LibraryNavigation>(this), selecting);
}

void LibraryNavigation::setSort(SortOption option)
{
    m_state.setSortOption(option);
    m_hooks.reload(true);
}

QString LibraryNavigation::resultTitle() const
{
    // A tool wins over a root, and a root over the category. A root ID that matches none of the
    // roots falls through to the category's title.
    if (const std::optional<SidebarTool> tool = m_state.selectedTool()) {
        if (*tool == SidebarTool::downloadedFrom && m_state.selectedSourceHost())
            return *m_state.selectedSourceHost();
        return title(*tool);
    }
    if (const std::optional<QUuid> rootID = m_state.selectedRootID()) {
        for (const auto &root : m_state.roots()) {
            if (root->id() == *rootID)
                return root->displayName();
        }
    }
    return title(m_state.selectedCategory());
}
