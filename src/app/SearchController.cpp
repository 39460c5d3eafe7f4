#include "app/SearchController.h"

#include "library/search/QueryParser.h"
#include "platform/core/ClockTimer.h"

#include <QCoro/QCoroFuture>
#include <QPointer>
#include <QPromise>

#include <limits>
#include <memory>
#include <utility>

using ChangeBatch = LibraryState::ChangeBatch;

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

SearchController::SearchController(LibraryState &state, Clock &clock, SearchIndexService *index, Reload reload,
                                   QObject *parent)
    : QObject(parent), m_state(state), m_index(index), m_reload(std::move(reload)),
      m_debounce(new ClockTimer(clock, this))
{
    m_debounce->setInterval(std::chrono::milliseconds(searchDebounceMs));
    connect(m_debounce, &ClockTimer::timeout, this, [this] { runSearch(std::exchange(m_pendingText, QString())); });
}

SearchController::~SearchController() = default;

void SearchController::updateSearch(const QString &text)
{
    {
        ChangeBatch batch(m_state);
        m_state.setSearchText(text);
        if ((m_state.selectedCategory() == FileCategory::home || m_state.selectedTool()) && !text.trimmed().isEmpty()) {
            m_state.setSelectedCategory(FileCategory::all);
            m_state.setSelectedTool(std::nullopt);
            m_state.setSelectedSourceHost(std::nullopt);
        }
    }
    cancelPendingSearch();
    lookUpAhead(text);
    m_pendingText = text;
    m_debounce->start();
}

QCoro::Task<> SearchController::runSearch(QString text)
{
    {
        ChangeBatch batch(m_state);
        m_state.setParsedQuery(QueryParser::parse(text));
        m_state.setChips(FilterChip::chips(m_state.parsedQuery()));
    }
    // The dashboard's slow sections (download groups, clean-up cards) don't depend on the search,
    // so typing reloads without them and the list follows the keys at once.
    co_await m_reload(false);
}

void SearchController::lookUpAhead(const QString &text)
{
    // While a scan writes to the index a lookup would be stale before the debounce ends; and a
    // long pasted text is parsed once, after the debounce, not on the key that brought it.
    if (m_state.isIndexing() || text.size() > lookAheadMaxLength)
        return;
    // The parse the debounce will make; only its keywords matter to the index.
    lookUpKeywords(QueryParser::parse(text).keywords.join(QLatin1Char(' ')));
}

void SearchController::lookUpKeywords(const QString &keywords)
{
    if (!m_index || keywords.trimmed().isEmpty())
        return;
    if (m_lookup && m_lookup->keywords == keywords && m_lookup->indexWrites == indexWritesBegun())
        return;
    if (m_lookup && !m_lookup->hits.isFinished()) {
        m_nextLookup = keywords;
        return;
    }
    m_nextLookup.clear();
    auto promise = std::make_shared<QPromise<QList<SearchIndexService::Hit>>>();
    promise->start();
    m_lookup = FullTextLookup{keywords, indexWritesBegun(), promise->future()};
    [](QPointer<SearchController> self, SearchIndexService *index, QString keywords,
       std::shared_ptr<QPromise<QList<SearchIndexService::Hit>>> promise) -> QCoro::Task<> {
        promise->addResult(co_await index->search(keywords, rankedHitLimit));
        promise->finish();
        if (self && !self->m_nextLookup.isEmpty())
            self->lookUpKeywords(std::exchange(self->m_nextLookup, QString()));
    }(QPointer<SearchController>(this), m_index, keywords, promise);
}

QCoro::Task<QList<SearchIndexService::Hit>> SearchController::fullTextHits(QString keywords)
{
    if (!m_index)
        co_return QList<SearchIndexService::Hit>();
    // The index runs its work in the order it was asked for: a lookup asked for before any
    // write that is still to come saw what a search asked for now would see.
    if (m_lookup && m_lookup->keywords == keywords && m_lookup->indexWrites == indexWritesBegun()) {
        QFuture<QList<SearchIndexService::Hit>> hits = m_lookup->hits;
        co_await hits;
        if (!hits.isCanceled() && hits.resultCount() > 0)
            co_return hits.result();
        co_return QList<SearchIndexService::Hit>();
    }
    co_return co_await m_index->search(keywords, rankedHitLimit);
}

void SearchController::noteIndexWrite()
{
    ++indexWrites;
}

quint64 SearchController::indexWritesBegun()
{
    return indexWrites;
}

void SearchController::cancelPendingSearch()
{
    m_debounce->stop();
    m_pendingText.clear();
}

void SearchController::removeChip(const FilterChip &chip)
{
    // A parse still waiting would bring back the criterion the user just removed.
    cancelPendingSearch();
    ParsedQuery query = m_state.parsedQuery();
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
        ChangeBatch batch(m_state);
        m_state.setParsedQuery(query);
        m_state.setChips(FilterChip::chips(m_state.parsedQuery()));
        m_state.setSearchText(rebuildSearchText(m_state.parsedQuery()));
    }
    m_reload(true);
}

void SearchController::clearFilters()
{
    // A parse still waiting would fill the criteria again while the field shows nothing.
    cancelPendingSearch();
    {
        ChangeBatch batch(m_state);
        m_state.setParsedQuery(ParsedQuery{});
        m_state.setChips({});
        m_state.setSearchText(QString());
    }
    m_reload(true);
}

QString SearchController::rebuildSearchText(const ParsedQuery &query)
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
