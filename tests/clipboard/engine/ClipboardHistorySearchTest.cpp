/*
 * Holds the search on the worker to the same answers as the search on the calling thread, and both
 * to the rule that ClipFactory::matches applies to one clip at a time. The fixture fills a history
 * for each test; results answers at once, while resultsLater gives a future that the test waits
 * for by spinning the event loop. Further tests change names, titles and texts between searches,
 * start two searches in a row, and check when searchesAway picks the worker. Folded texts are kept
 * between searches, so it matters which search comes first, and the tests vary it.
 */
#include <gtest/gtest.h>

#include "clipboard/engine/ClipFactory.h"
#include "clipboard/engine/ClipboardHistory.h"
#include "platform/core/Executors.h"
#include "support/FakeSystemClipboard.h"
#include "support/QtPrinters.h"

#include <QTest>

using namespace std::chrono_literals;

namespace {

struct QueryCase
{
    const char *what;
    ClipQuery query;
    QStringList expected; // the first line of each clip found, in list order
};

// A history of a few clips that words find by their text, title, OCR text, source, files and
// tags, with case, diacritics and width folded; one of them a copied log long enough to be
// folded on the CPU executor.
class ClipboardHistorySearchTest : public ::testing::Test
{
protected:
    ClipboardHistorySearchTest()
    {
        // The expected lists rest on the order of recording: the newest clip comes first, so this
        // log is last in the list and the scan is first.
        history.record({ClipCandidate::fromText(log)}, QString("org.example.Term"), QString("Terminal"));
        const Clip cafe = *history.record({ClipCandidate::fromText("Café au lait, deux чай")}, QString("org.example.Notes"),
                                          QString("Notes"));
        history.record({ClipCandidate::fromLink(QUrl("https://example.org/tea"))});
        const Clip receipt = *history.record({ClipCandidate::fromFiles({QUrl::fromLocalFile("/tmp/Receipt 42.pdf")})});
        const Clip wide = *history.record({ClipCandidate::fromText(QString::fromUtf8("ＦＵＬＬ width words"))});
        const Clip scan = *history.record({ClipCandidate::fromText("scan of a page")});
        // The clip's own text has none of these words, so a match on them can come from the OCR
        // text alone.
        history.setOCRText(scan.id, "Crème brûlée recipe");
        history.setTitle(receipt.id, QString("Tax papers"));
        history.setPinned({cafe.id, wide.id}, true);
        tag = history.createTag("Errands", ShelfColor::green);
        // The tag sits on clips of two different kinds, and its id is kept so that cases() can
        // filter by it.
        history.toggleTag(tag.id, {cafe.id, receipt.id});
    }

    // Names a clip by something short enough for the expected lists: the first path of a file
    // clip, the address of a link, or the first line of a text, so the many lines of the log
    // shrink to one. A missing value gives an empty string.
    static QString firstLine(const Clip &clip)
    {
        if (clip.kind == ClipKind::file)
            return clip.filePaths.value_or(QStringList()).value(0);
        if (clip.kind == ClipKind::link)
            return clip.text.value_or(QString());
        return clip.text.value_or(QString()).section('\n', 0, 0);
    }

    static QStringList linesOf(const QList<Clip> &clips)
    {
        QStringList lines;
        for (const Clip &clip : clips)
            lines.append(firstLine(clip));
        return lines;
    }

    // The clips the one-clip-at-a-time rule finds.
    QList<Clip> matching(const ClipQuery &query) const
    {
        // Clips hold tag ids, so the rule needs this map to match words against tag names.
        QHash<QUuid, QString> tagNames;
        for (const ClipTag &t : history.tags())
            tagNames.insert(t.id, t.name);
        QList<Clip> found;
        for (const Clip &clip : history.clips()) {
            if (ClipFactory::matches(clip, query, tagNames))
                found.append(clip);
        }
        return found;
    }

    // Runs a search on the worker to its end and gives its matches, or nothing if it was
    // cancelled, gave no result or stopped early. Waiting spins the event loop, so whatever is
    // delivered to this thread can still run.
    std::optional<QList<Clip>> later(const ClipQuery &query)
    {
        QFuture<std::optional<QList<Clip>>> future = history.resultsLater(query);
        EXPECT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, 20000));
        // result() may not be asked of a future that holds none, so both cases are ruled out
        // first.
        if (future.isCanceled() || future.resultCount() == 0)
            return std::nullopt;
        return future.result();
    }

    static ClipQuery words(const QString &text)
    {
        ClipQuery query;
        query.text = text;
        return query;
    }

    // Built on each call, because the tag's id is known only once the fixture has made the tag.
    QList<QueryCase> cases() const
    {
        ClipQuery pinnedCafe = words("CAFE");
        pinnedCafe.pinnedOnly = true;
        ClipQuery taggedTax = words("tax");
        taggedTax.tagID = tag.id;
        ClipQuery links = words("example");
        links.kind = ClipKind::link;
        ClipQuery fromNotes = words("deux");
        fromNotes.sourceBundleID = "org.example.Notes";
        ClipQuery pinnedOnly;
        pinnedOnly.pinnedOnly = true;
        const QString logLine = "12:00:01 INFO worker-3 handled request in 12 ms";
        // Each row gives the matches in list order. Words are split at blanks and all of them must
        // be found, but not side by side: WORKER-3 request matches although "handled" stands
        // between the two. Folding drops case, accents and full-width forms, so cafe, CAFE and
        // café count as the same word.
        return {
            {"nothing asked: every clip", words(""), {"scan of a page", QString::fromUtf8("ＦＵＬＬ width words"),
                                                      "/tmp/Receipt 42.pdf", "https://example.org/tea",
                                                      "Café au lait, deux чай", logLine}},
            {"blanks only: every clip", words("  \t "), {"scan of a page", QString::fromUtf8("ＦＵＬＬ width words"),
                                                         "/tmp/Receipt 42.pdf", "https://example.org/tea",
                                                         "Café au lait, deux чай", logLine}},
            {"case and diacritics folded in the text", words("cafe AU"), {"Café au lait, deux чай"}},
            {"a word with a diacritic finds the plain text too", words("café"), {"Café au lait, deux чай"}},
            {"width folded", words("full"), {QString::fromUtf8("ＦＵＬＬ width words")}},
            {"in the OCR text", words("creme brulee"), {"scan of a page"}},
            {"in the title", words("PAPERS"), {"/tmp/Receipt 42.pdf"}},
            {"in the file path", words("receipt 42"), {"/tmp/Receipt 42.pdf"}},
            {"in the source's name", words("terminal"), {logLine}},
            {"in a tag's name", words("errands"), {"/tmp/Receipt 42.pdf", "Café au lait, deux чай"}},
            {"in the long log", words("WORKER-3 request"), {logLine}},
            {"every word must be there", words("worker-3 café"), {}},
            {"in a link", words("EXAMPLE.ORG"), {"https://example.org/tea"}},
            {"a word that stays non-ASCII when folded", words("ЧАЙ"), {"Café au lait, deux чай"}},
            {"a non-ASCII word and an ASCII one", words("чай lait"), {"Café au lait, deux чай"}},
            {"no match", words("zebra"), {}},
            {"words and the pinned filter", pinnedCafe, {"Café au lait, deux чай"}},
            {"words and a tag", taggedTax, {"/tmp/Receipt 42.pdf"}},
            {"words and a kind", links, {"https://example.org/tea"}},
            {"words and a source", fromNotes, {"Café au lait, deux чай"}},
            {"a filter without words", pinnedOnly, {QString::fromUtf8("ＦＵＬＬ width words"), "Café au lait, deux чай"}},
        };
    }

    // A line has 48 characters and the count is the threshold divided by 40, so the log comes out
    // about 1.2 times as long as backgroundLength.
    const QString log = QString("12:00:01 INFO worker-3 handled request in 12 ms\n")
                            .repeated(int(ClipboardHistorySearch::backgroundLength / 40));
    // Executors and board are declared ahead of the history that is built with them, so they are
    // destroyed after it.
    Executors executors;
    FakeSystemClipboard board;
    ClipboardHistory history{std::nullopt, board, executors};
    ClipTag tag;
};

} // namespace

// The search on the worker finds what the search on the GUI thread finds, and what the rule
// applied clip by clip finds: whichever runs first on a fresh history (so that either one folds
// the texts), and again once they are folded.
TEST_F(ClipboardHistorySearchTest, TheWorkersSearchFindsWhatTheGuiThreadsSearchFinds)
{
    for (const bool workerFirst : {true, false}) {
        SCOPED_TRACE(workerFirst ? "the worker folds first" : "the GUI thread folds first");
        // A new history for each order: texts already folded by the other thread would leave the
        // first search nothing to fold.
        ClipboardHistory fresh(std::nullopt, board, executors);
        // Clips and tags keep their ids, so the query by the fixture's tag works on this history
        // too.
        fresh.setClips(history.clips());
        fresh.setTags(history.tags());
        // The first pass folds as it goes, the second runs on the kept folds, where a fold stored
        // wrongly would show.
        for (int pass = 0; pass < 2; ++pass) {
            for (const QueryCase &c : cases()) {
                SCOPED_TRACE(c.what);
                QFuture<std::optional<QList<Clip>>> future;
                QList<Clip> onGuiThread;
                if (workerFirst) {
                    future = fresh.resultsLater(c.query);
                    ASSERT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, 20000));
                    onGuiThread = fresh.results(c.query);
                } else {
                    onGuiThread = fresh.results(c.query);
                    future = fresh.resultsLater(c.query);
                    ASSERT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, 20000));
                }
                // There are two levels of nothing: a future without a result, and a result that is
                // an empty optional, as for a search that stopped. Either would leave the
                // comparisons below nothing to compare.
                ASSERT_EQ(future.resultCount(), 1);
                ASSERT_TRUE(future.result());
                EXPECT_EQ(linesOf(*future.result()), c.expected);
                // Whole clips are compared here, which catches a stale clip that still has the
                // right first line.
                EXPECT_EQ(*future.result(), onGuiThread);
                EXPECT_EQ(onGuiThread, matching(c.query));
            }
        }
    }
}

// What the worker folded is kept: a change of what a clip is found by is seen by the next
// search, on either thread.
TEST_F(ClipboardHistorySearchTest, TheWorkersSearchFollowsEveryChangeOfWhatAClipIsFoundBy)
{
    // Each call is a new search on the worker, which would wrongly reuse the folds of the call
    // before if a change failed to drop them.
    const auto finds = [&](const QString &text) {
        const std::optional<QList<Clip>> found = later(words(text));
        EXPECT_TRUE(found);
        return found ? linesOf(*found) : QStringList{"<nothing>"};
    };
    EXPECT_EQ(finds("errands"), (QStringList{"/tmp/Receipt 42.pdf", "Café au lait, deux чай"}));
    history.renameTag(tag.id, "Chores");
    // The rename touches the tag and not the clips, yet the clips that carry it must stop matching
    // the old name.
    EXPECT_EQ(finds("errands"), QStringList{});
    EXPECT_EQ(finds("chores"), (QStringList{"/tmp/Receipt 42.pdf", "Café au lait, deux чай"}));
    // The scan was recorded last and so stands first, while the log stands last, which the call of
    // last() further down relies on.
    const Clip scan = history.clips().first();
    history.setOCRText(scan.id, "Tarte tatin");
    EXPECT_EQ(finds("brulee"), QStringList{});
    EXPECT_EQ(finds("tatin"), QStringList{"scan of a page"});
    EXPECT_EQ(history.results(words("tatin")), later(words("tatin")).value_or(QList<Clip>()));
    history.setTitle(history.clips().last().id, QString("Server log"));
    // One word is in the new title and the other in the text: the words may be spread over the
    // fields of one clip.
    EXPECT_EQ(finds("server WORKER-3"), QStringList{"12:00:01 INFO worker-3 handled request in 12 ms"});
    // The deleted clip was the one match for tatin; a fold kept for it must not bring it back.
    history.deleteClips({scan.id});
    EXPECT_EQ(finds("tatin"), QStringList{});
}

// A search asked for while an older one still runs makes the older one stop: it gives either
// nothing or its own whole matches, never a part of them; the newer one gives its matches.
TEST_F(ClipboardHistorySearchTest, ANewerSearchOvertakesAnOlderOne)
{
    QList<Clip> many = history.clips();
    // Enough clips to keep the older search busy while the newer one is asked for. Each holds
    // "quarterly", which none of the fixture's clips does, so the older search's full answer is
    // 3000 clips.
    for (int i = 0; i < 3000; ++i) {
        Clip clip;
        clip.text = QStringLiteral("filler %1 quarterly report").arg(i);
        many.append(clip);
    }
    history.setClips(many);
    const ClipQuery older = words("quarterly");
    const ClipQuery newer = words("worker-3");
    QFuture<std::optional<QList<Clip>>> first = history.resultsLater(older);
    QFuture<std::optional<QList<Clip>>> second = history.resultsLater(newer);
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.isFinished() && second.isFinished(); }, 20000));
    // Even a search that was overtaken finishes with one result, an empty optional, so a caller
    // waiting for it isn't left hanging.
    ASSERT_EQ(first.resultCount(), 1);
    // Which way this goes depends on timing: an older search that got through first keeps its
    // matches. A count between 0 and 3000 would mean that a part was handed out.
    if (first.result()) {
        EXPECT_EQ(first.result()->size(), 3000);
    }
    ASSERT_EQ(second.resultCount(), 1);
    ASSERT_TRUE(second.result());
    EXPECT_EQ(linesOf(*second.result()), QStringList{"12:00:01 INFO worker-3 handled request in 12 ms"});
}

// Only a search for words over a large history, or one that holds a long text, goes to the
// worker.
TEST_F(ClipboardHistorySearchTest, OnlyALargeSearchGoesToTheWorker)
{
    ClipboardHistory small(std::nullopt, board, executors);
    small.record({ClipCandidate::fromText("apple")});
    ClipQuery pinned;
    pinned.pinnedOnly = true;
    // The answer depends on the query as well as on the history: a pinned filter or blanks ask for
    // no words, so even the history with the long log is then searched on the calling thread.
    const struct
    {
        const char *what;
        ClipboardHistory *history;
        ClipQuery query;
        bool away;
    } table[] = {
        {"a few short clips", &small, words("apple"), false},
        {"a long text among them", &history, words("apple"), true},
        {"no words, only a filter", &history, pinned, false},
        {"blanks only", &history, words("   "), false},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.history->searchesAway(row.query), row.away);
    }
    QList<Clip> many;
    for (qsizetype i = 0; i < ClipboardHistory::searchAwayCount; ++i) {
        Clip clip;
        clip.text = QStringLiteral("clip %1").arg(i);
        many.append(clip);
    }
    // Raised first so that the limit leaves room for as many clips as the boundary needs.
    small.setLimit(int(ClipboardHistory::searchAwayCount));
    // One clip fewer than searchAwayCount stays on this thread, exactly that count goes to the
    // worker. The texts are short, so the count alone decides.
    small.setClips(many.mid(1));
    EXPECT_FALSE(small.searchesAway(words("clip")));
    small.setClips(many);
    EXPECT_TRUE(small.searchesAway(words("clip")));
}
