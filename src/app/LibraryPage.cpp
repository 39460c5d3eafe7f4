#include "app/LibraryPage.h"

#include "app/LibraryState.h"
#include "library/search/ParsedQuery.h"

bool LibraryPage::showsHomeDashboard(const LibraryState &state)
{
    return !state.selectedTool() && !state.selectedRootID() && state.selectedCategory() == FileCategory::home
        && state.parsedQuery().isEmpty() && state.searchText().trimmed().isEmpty();
}

bool LibraryPage::showsCleanup(const LibraryState &state)
{
    return state.selectedTool() == SidebarTool::cleanup;
}

bool LibraryPage::showsDuplicates(const LibraryState &state)
{
    return state.selectedTool() == SidebarTool::duplicates;
}

bool LibraryPage::showsDownloadedFrom(const LibraryState &state)
{
    return state.selectedTool() == SidebarTool::downloadedFrom && !state.selectedSourceHost();
}

bool LibraryPage::showsFileBrowser(const LibraryState &state)
{
    return !showsHomeDashboard(state) && !showsCleanup(state) && !showsDuplicates(state)
        && !showsDownloadedFrom(state);
}
