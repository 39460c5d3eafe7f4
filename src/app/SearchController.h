#pragma once

#include "app/LibraryState.h"
#include "domain/FilterChip.h"
#include "library/search/ParsedQuery.h"
#include "library/search/SearchIndexService.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class Clock;
class ClockTimer;

// The search field: its text shown at once and parsed into criteria and chips once the field is
// still, the chips taken away one by one or all together, and the full-text index looked up
// ahead of the reload that needs its hits. It writes the search into the state it is given and
// asks for reloads through a hook.
class SearchController : public QObject
{
    Q_OBJECT

public:
    // Reloads what the window shows; with `true`, the slow sections too.
    using Reload = std::function<QCoro::Task<>(bool includeSlowSections)>;

    // `index` may be null: the library then searches names alone.
    SearchController(LibraryState &state, Clock &clock, SearchIndexService *index, Reload reload,
                     QObject *parent = nullptr);
    ~SearchController() override;

    // How long the search field must be still before its text is parsed.
    static constexpr int searchDebounceMs = 200;
    // The most full-text hits that order a result list.
    static constexpr int rankedHitLimit = 400;
    // Texts longer than this are not looked up ahead.
    static constexpr qsizetype lookAheadMaxLength = 1000;

    // The search field's text: shown at once, parsed into criteria and chips searchDebounceMs
    // after the last change. A non-blank text on the dashboard or a tool page moves to All
    // Files.
    void updateSearch(const QString &text);
    // Drops the chip's criterion and rewrites the search text from what is left.
    void removeChip(const FilterChip &chip);
    // Empties the search text, the criteria and the chips.
    void clearFilters();
    // Drops a parse still waiting for its debounce.
    void cancelPendingSearch();

    // The full-text hits for `keywords` (joined by spaces), best first: those of a lookup made
    // ahead for the same keywords with no index write begun since, else a new search. None
    // without an index.
    QCoro::Task<QList<SearchIndexService::Hit>> fullTextHits(QString keywords);

    // Counts a write to the shared full-text index; called right before the write is queued, so
    // a lookup asked for before it is known to miss it. Shared by every model, as the index is.
    static void noteIndexWrite();
    static quint64 indexWritesBegun();

    // The search text that stands for the query's type, sizes and keywords (dates are left out).
    static QString rebuildSearchText(const ParsedQuery &query);

private:
    // Parses the text into criteria and chips and reloads without the slow sections.
    QCoro::Task<> runSearch(QString text);
    // Starts looking the text's keywords up in the full-text index while the search field waits
    // for its debounce, so that the debounced reload finds the hits ready. One lookup runs at a
    // time; the last text asked for meanwhile follows it.
    void lookUpAhead(const QString &text);
    void lookUpKeywords(const QString &keywords);

    LibraryState &m_state;
    SearchIndexService *const m_index;
    const Reload m_reload;
    ClockTimer *const m_debounce; // the pending parse of m_pendingText
    QString m_pendingText;
    // Full-text hits looked up ahead of the reload that needs them.
    struct FullTextLookup
    {
        QString keywords;        // joined by spaces, as the reload joins them
        quint64 indexWrites = 0; // index writes begun before it was asked for
        QFuture<QList<SearchIndexService::Hit>> hits;
    };
    std::optional<FullTextLookup> m_lookup;
    QString m_nextLookup; // asked for while m_lookup ran
};
