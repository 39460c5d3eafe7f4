// The search field's part on its own: the debounce on an injected clock, the chips, and the
// full-text lookups made ahead of the reload.

#include "app/SearchController.h"

#include "library/search/QueryParser.h"
#include "platform/core/Executors.h"
#include "support/ManualClock.h"
#include "library/search/SearchIndexService.h"

#include <QCoro/QCoroTask>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;

namespace {

// Drives a SearchController over a LibraryState with a clock moved by hand, so the debounce is
// checked to the millisecond without real waiting. Text goes in through updateSearch, the parsed
// query and chips are read back from the state, and the reload callback logs its flag in a list.
// The controller starts without a full-text index; the lookup test rebuilds it with a real one and
// waits on its tasks. Tests that involve the debounce must advance the clock themselves, as
// nothing else moves it.
class SearchControllerTest : public ::testing::Test
{
protected:
    SearchControllerTest() : state(&clock) { makeSearch(nullptr); }

    void makeSearch(SearchIndexService *index)
    {
        search = std::make_unique<SearchController>(state, clock, index, [this](bool full) -> QCoro::Task<> {
            reloads.append(full);
            co_return;
        });
    }

    static constexpr std::chrono::milliseconds debounce{SearchController::searchDebounceMs};

    ManualClock clock;
    LibraryState state;
    QList<bool> reloads; // each reload asked for: with the slow sections or not
    // Declared last, so it is destroyed first, while the state, the clock and the list its reload
    // callback appends to still exist.
    std::unique_ptr<SearchController> search;
};

TEST_F(SearchControllerTest, TheTextIsParsedOnceTheFieldIsStill)
{
    QSignalSpy parsed(&state, &LibraryState::parsedQueryChanged);
    search->updateSearch(QStringLiteral("p"));
    EXPECT_EQ(state.selectedCategory(), FileCategory::all) << "a search leaves the dashboard";
    clock.advance(debounce - 1ms);
    search->updateSearch(QStringLiteral("pdfs over 5 mb"));
    EXPECT_EQ(state.searchText(), QStringLiteral("pdfs over 5 mb"));
    // This passes the first text's deadline, which fell 1 ms after the second call, yet stops 1 ms
    // short of the second's. Silence here shows that each keystroke restarts the wait.
    clock.advance(debounce - 1ms);
    EXPECT_TRUE(parsed.isEmpty());
    EXPECT_TRUE(reloads.isEmpty());

    clock.advance(1ms);
    EXPECT_EQ(parsed.size(), 1);
    EXPECT_EQ(state.parsedQuery(), QueryParser::parse(QStringLiteral("pdfs over 5 mb")));
    EXPECT_EQ(state.chips(), FilterChip::chips(state.parsedQuery()));
    EXPECT_EQ(reloads, QList<bool>{false}) << "typing reloads without the slow sections";
}

TEST_F(SearchControllerTest, ClearingOrRemovingDropsAParseStillWaiting)
{
    search->updateSearch(QStringLiteral("images report"));
    clock.advance(debounce);
    search->updateSearch(QStringLiteral("pdfs"));
    // The text "pdfs" was never parsed, so this chip still comes from "images report". Removing it
    // leaves "report" as the search text and drops the waiting parse.
    search->removeChip(FilterChip::chips(state.parsedQuery()).first());
    EXPECT_EQ(state.searchText(), QStringLiteral("report"));
    search->updateSearch(QStringLiteral("zips"));
    search->clearFilters();
    clock.advance(debounce);
    EXPECT_TRUE(state.parsedQuery().isEmpty());
    EXPECT_TRUE(state.chips().isEmpty());
    EXPECT_EQ(state.searchText(), QString());
    // The false is the debounced parse of "images report"; the two trues are removeChip and
    // clearFilters, which reload at once with the slow sections. A fourth entry would mean that
    // "pdfs" or "zips" was still parsed.
    EXPECT_EQ(reloads, (QList<bool>{false, true, true}));
}

TEST_F(SearchControllerTest, NothingIsParsedOnceTheControllerIsGone)
{
    search->updateSearch(QStringLiteral("pdfs"));
    // The clock outlives the controller, so a wait left pending here would fire in the next
    // advance.
    search.reset();
    clock.advance(debounce);
    EXPECT_TRUE(state.parsedQuery().isEmpty());
    EXPECT_TRUE(reloads.isEmpty());
}

// A lookup made while the field waits serves the reload, unless the index was written since.
TEST_F(SearchControllerTest, TheLookupAheadServesTheReloadUntilTheIndexIsWritten)
{
    QTemporaryDir folder;
    Executors executors;
    SearchIndexService index(executors.serialQueue(QStringLiteral("full-text index")),
                             folder.filePath(QStringLiteral("search.sqlite")));
    makeSearch(&index);
    const auto document = [](const QString &name) {
        return SearchIndexService::Document{QUuid::createUuid(), QStringLiteral("/d/") + name, name, {}, {}};
    };
    QCoro::waitFor(index.upsertBatch({document(QStringLiteral("report one.txt"))}));

    search->updateSearch(QStringLiteral("report"));
    // Written behind the lookup's back: the lookup cannot know, and stands.
    QCoro::waitFor(index.upsertBatch({document(QStringLiteral("report two.txt"))}));
    // Two matching documents are stored by now, so a single hit proves that the answer is the
    // lookup begun by updateSearch and not a new search.
    EXPECT_EQ(QCoro::waitFor(search->fullTextHits(QStringLiteral("report"))).size(), 1);

    // A write that is counted makes the reload search afresh.
    SearchController::noteIndexWrite();
    QCoro::waitFor(index.upsertBatch({document(QStringLiteral("report three.txt"))}));
    EXPECT_EQ(QCoro::waitFor(search->fullTextHits(QStringLiteral("report"))).size(), 3);
    // The index is a local of this test while the controller belongs to the fixture, so the
    // controller must go first or it would outlive the index it was given.
    search.reset();
}

} // namespace
