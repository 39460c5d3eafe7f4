// Search and navigation: the search field with its debounced parse, the chips, the sidebar's
// categories, tools and folders, and the sort order.

#include "app/LibraryViewModel.h"

#include "domain/ByteCountFormat.h"
#include "library/search/QueryParser.h"

#include <QCoro/QCoroFuture>
#include <QPointer>
#include <QPromise>
#include <QTimer>

#include <limits>

namespace {

// A byte count as a size that QueryParser::parseSize reads back to exactly `bytes`, whatever
// the locale: "5 MB", "1.5 GB", "1234567 B".
QString exactSize(qint64 bytes)
{
    struct Unit
    {
        qint64 factor;
        const char *name;
    };
    constexpr Unit units[] = {{1'000'000'000, "GB"}, {1'000'000, "MB"}, {1'000, "KB"}};
    for (const Unit &unit : units) {
        if (bytes < unit.factor)
            continue;
        QString number = QString::number(bytes / unit.factor);
        if (const qint64 rest = bytes % unit.factor) {
            QString fraction = QString::number(rest).rightJustified(QString::number(unit.factor).size() - 1, u'0');
            while (fraction.endsWith(u'0'))
                fraction.chop(1);
            number += u'.' + fraction;
        }
        const QString text = number + u' ' + QLatin1String(unit.name);
        if (QueryParser::parseSize(number + QLatin1String(unit.name)) == bytes)
            return text;
    }
    return QString::number(bytes) + QStringLiteral(" B");
}

// Writes to the shared full-text index begun so far, by every model.
quint64 indexWrites = 0;

} // namespace

void LibraryViewModel::updateSearch(const QString &text)
{
    {
        ChangeBatch batch(*this);
        setSearchText(text);
        if ((m_selectedCategory == FileCategory::home || m_selectedTool) && !text.trimmed().isEmpty()) {
            setSelectedCategory(FileCategory::all);
            setSelectedTool(std::nullopt);
            setSelectedSourceHost(std::nullopt);
        }
    }
    cancelPendingSearch();
    lookUpAhead(text);
    m_searchTask.emplace();
    QTimer::singleShot(searchDebounceMs, Qt::PreciseTimer, this, [this, stop = m_searchTask->get_token(), text] {
        if (!stop.stop_requested())
            runSearch(text);
    });
}

QCoro::Task<> LibraryViewModel::runSearch(QString text)
{
    {
        ChangeBatch batch(*this);
        setParsedQuery(QueryParser::parse(text));
        setChips(FilterChip::chips(m_parsedQuery));
    }
    // The dashboard's slow sections (download groups, clean-up cards) don't depend on the search,
    // so typing reloads without them and the list follows the keys at once.
    co_await reloadResults(false);
}

void LibraryViewModel::lookUpAhead(const QString &text)
{
    // While a scan writes to the index a lookup would be stale before the debounce ends; and a
    // long pasted text is parsed once, after the debounce, not on the key that brought it.
    if (m_isIndexing || text.size() > lookAheadMaxLength)
        return;
    // The parse the debounce will make; only its keywords matter to the index.
    lookUpKeywords(QueryParser::parse(text).keywords.join(QLatin1Char(' ')));
}

void LibraryViewModel::lookUpKeywords(const QString &keywords)
{
    SearchIndexService *index = m_environment.searchIndex;
    if (!index || keywords.trimmed().isEmpty())
        return;
    if (m_lookup && m_lookup->index == index && m_lookup->keywords == keywords
        && m_lookup->indexWrites == indexWritesBegun())
        return;
    if (m_lookup && m_lookup->index == index && !m_lookup->hits.isFinished()) {
        m_nextLookup = keywords;
        return;
    }
    m_nextLookup.clear();
    auto promise = std::make_shared<QPromise<QList<SearchIndexService::Hit>>>();
    promise->start();
    m_lookup = FullTextLookup{index, keywords, indexWritesBegun(), promise->future()};
    [](QPointer<LibraryViewModel> self, SearchIndexService *index, QString keywords,
       std::shared_ptr<QPromise<QList<SearchIndexService::Hit>>> promise) -> QCoro::Task<> {
        promise->addResult(co_await index->search(keywords, rankedHitLimit));
        promise->finish();
        if (self && !self->m_nextLookup.isEmpty())
            self->lookUpKeywords(std::exchange(self->m_nextLookup, QString()));
    }(QPointer<LibraryViewModel>(this), index, keywords, promise);
}

QCoro::Task<QList<SearchIndexService::Hit>> LibraryViewModel::fullTextHits(QString keywords)
{
    SearchIndexService *index = m_environment.searchIndex;
    if (!index)
        co_return QList<SearchIndexService::Hit>();
    // The index runs its work in the order it was asked for: a lookup asked for before any
    // write that is still to come saw what a search asked for now would see.
    if (m_lookup && m_lookup->index == index && m_lookup->keywords == keywords
        && m_lookup->indexWrites == indexWritesBegun()) {
        QFuture<QList<SearchIndexService::Hit>> hits = m_lookup->hits;
        co_await hits;
        if (!hits.isCanceled() && hits.resultCount() > 0)
            co_return hits.result();
        co_return QList<SearchIndexService::Hit>();
    }
    co_return co_await index->search(keywords, rankedHitLimit);
}

void LibraryViewModel::noteIndexWrite()
{
    ++indexWrites;
}

quint64 LibraryViewModel::indexWritesBegun()
{
    return indexWrites;
}

void LibraryViewModel::cancelPendingSearch()
{
    if (m_searchTask)
        m_searchTask->request_stop();
    m_searchTask.reset();
}

void LibraryViewModel::removeChip(const FilterChip &chip)
{
    // A parse still waiting would bring back the criterion the user just removed.
    cancelPendingSearch();
    ParsedQuery query = m_parsedQuery;
    std::visit(
        [&query](const auto &kind) {
            using Kind = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<Kind, FilterChip::MinSize>) {
                query.minBytes.reset();
            } else if constexpr (std::is_same_v<Kind, FilterChip::MaxSize>) {
                query.maxBytes.reset();
            } else if constexpr (std::is_same_v<Kind, FilterChip::ModifiedRange>) {
                query.modifiedAfter.reset();
                query.modifiedBefore.reset();
            } else if constexpr (std::is_same_v<Kind, FilterChip::Keyword>) {
                query.keywords.removeAll(kind.text);
            } else {
                query.category.reset();
                query.zipOnly = false;
            }
        },
        chip.kind);
    {
        ChangeBatch batch(*this);
        setParsedQuery(query);
        setChips(FilterChip::chips(m_parsedQuery));
        setSearchText(rebuildSearchText(m_parsedQuery));
    }
    startReload();
}

void LibraryViewModel::clearFilters()
{
    // A parse still waiting would fill the criteria again while the field shows nothing.
    cancelPendingSearch();
    {
        ChangeBatch batch(*this);
        setParsedQuery(ParsedQuery{});
        setChips({});
        setSearchText(QString());
    }
    startReload();
}

void LibraryViewModel::selectCategory(FileCategory category)
{
    {
        ChangeBatch batch(*this);
        select(std::nullopt);
        setSelectedCategory(category);
        setSelectedRootID(std::nullopt);
        setSelectedTool(std::nullopt);
        setSelectedSourceHost(std::nullopt);
        const bool specific =
            category != FileCategory::home && category != FileCategory::all && category != FileCategory::recent;
        if (specific && m_parsedQuery.category && *m_parsedQuery.category != category) {
            ParsedQuery query = m_parsedQuery;
            query.category.reset();
            setParsedQuery(query);
            setChips(FilterChip::chips(m_parsedQuery));
            setStatusMessage(QStringLiteral("Cleared type filter to match %1.").arg(title(category)));
        }
    }
    startReload();
}

void LibraryViewModel::selectTool(SidebarTool tool)
{
    {
        ChangeBatch batch(*this);
        select(std::nullopt);
        setSelectedTool(tool);
        setSelectedRootID(std::nullopt);
        setSelectedCategory(FileCategory::all);
        setSelectedSourceHost(std::nullopt);
    }
    [](QPointer<LibraryViewModel> self, bool scan) -> QCoro::Task<> {
        if (scan && self)
            co_await self->scanDuplicates();
        if (self)
            co_await self->reloadResults(true);
    }(QPointer<LibraryViewModel>(this), tool == SidebarTool::duplicates);
}

void LibraryViewModel::selectRoot(const FolderRoot &root)
{
    {
        ChangeBatch batch(*this);
        select(std::nullopt);
        setSelectedRootID(root.id());
        setSelectedCategory(FileCategory::all);
        setSelectedTool(std::nullopt);
        setSelectedSourceHost(std::nullopt);
    }
    startReload();
}

void LibraryViewModel::showRecent(const QUuid &selecting)
{
    {
        ChangeBatch batch(*this);
        setSelectedCategory(FileCategory::recent);
        setSelectedRootID(std::nullopt);
        setSelectedTool(std::nullopt);
        setSelectedSourceHost(std::nullopt);
    }
    [](QPointer<LibraryViewModel> self, QUuid fileID) -> QCoro::Task<> {
        if (self)
            co_await self->reloadResults(true);
        if (self)
            self->select(fileID);
    }(QPointer<LibraryViewModel>(this), selecting);
}

void LibraryViewModel::setSort(SortOption option)
{
    setSortOption(option);
    startReload();
}

QString LibraryViewModel::resultTitle() const
{
    if (m_selectedTool) {
        if (*m_selectedTool == SidebarTool::downloadedFrom && m_selectedSourceHost)
            return *m_selectedSourceHost;
        return title(*m_selectedTool);
    }
    if (m_selectedRootID) {
        for (const auto &root : m_roots) {
            if (root->id() == *m_selectedRootID)
                return root->displayName();
        }
    }
    return title(m_selectedCategory);
}

QString LibraryViewModel::rebuildSearchText(const ParsedQuery &query)
{
    // The parser turns "over N" into N + 1 and "under N" into N - 1, so the text names the
    // neighbouring count: parsed again, it gives the same bounds.
    QStringList parts;
    if (query.zipOnly)
        parts.append(QStringLiteral("zips"));
    else if (query.category)
        parts.append(title(*query.category).toLower());
    if (query.minBytes && *query.minBytes > 0)
        parts.append(QStringLiteral("over ") + exactSize(*query.minBytes - 1));
    if (query.maxBytes && *query.maxBytes < std::numeric_limits<qint64>::max())
        parts.append(QStringLiteral("under ") + exactSize(*query.maxBytes + 1));
    parts.append(query.keywords);
    return parts.join(u' ');
}

void LibraryViewModel::startReload()
{
    [](QPointer<LibraryViewModel> self) -> QCoro::Task<> {
        if (self)
            co_await self->reloadResults(true);
    }(QPointer<LibraryViewModel>(this));
}
