/*
 * Exercises KAVVO_ASSERT, which takes a condition and a fallback statement, by tripping it in
 * functions, loops, lambdas and a second thread. An AssertWatch set up at the start of each test
 * collects the reports, and take() hands them over. A test that expects a failure has to take its
 * reports before it ends, because those left over would fail it. The checks therefore come in two
 * kinds: which statements ran after the assertion, and which reports reached the watch.
 */
#include "platform/core/Assert.h"

#include "platform/core/Logging.h"
#include "support/AssertWatch.h"

#include <QLoggingCategory>
#include <QThread>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

namespace {

// What a guarded function gave back, and whether it went past the assertion.
struct Outcome
{
    std::pair<int, int> result;
    bool wentOn = false;
};

Outcome guarded(bool hold)
{
    Outcome outcome;
    // The return type is spelled out because a braced list gives a lambda nothing to deduce it
    // from.
    const auto body = [&]() -> std::pair<int, int> {
        // The preprocessor does not treat braces as grouping, so this fallback arrives as two
        // macro arguments, split at its comma, and must be joined again.
        KAVVO_ASSERT(hold, return {-1, -2});
        outcome.wentOn = true;
        return {1, 2};
    };
    outcome.result = body();
    return outcome;
}

// The items a loop handled, with `continue` or `break` as the fallback for the missing ones.
std::vector<int> walk(const std::vector<const int *> &items, bool breakOnMissing)
{
    std::vector<int> handled;
    for (const int *item : items) {
        if (breakOnMissing) {
            // If the macro wrapped its body in a loop of its own, that loop would swallow this
            // break and the null item would be dereferenced below.
            KAVVO_ASSERT(item, break);
        } else {
            KAVVO_ASSERT(item, continue);
        }
        handled.push_back(*item);
    }
    return handled;
}

} // namespace

TEST(Assert, AHoldingConditionIsReadOnceAndReportsNothing)
{
    AssertWatch watch;
    int reads = 0;
    const std::function<void()> hook = [] {};
    bool wentOn = false;
    [&] {
        // The extra parentheses keep the comma expression a single macro argument. It counts the
        // evaluation and then yields a std::function, which converts to bool only where a
        // condition is expected.
        KAVVO_ASSERT((++reads, hook), return);
        wentOn = true;
    }();
    EXPECT_EQ(reads, 1);
    EXPECT_TRUE(wentOn);
    EXPECT_EQ(guarded(true).result, std::make_pair(1, 2));
    EXPECT_TRUE(watch.take().empty());
}

TEST(Assert, AFailingConditionIsReportedWithItsTextAndPlaceThenTakesTheFallback)
{
    AssertWatch watch;
    const std::function<void()> missing;
    int line = 0;
    bool wentOn = false;
    [&] {
        // The assertion has to stay on the very next line for this number to match.
        line = __LINE__ + 1;
        KAVVO_ASSERT(missing, return);
        wentOn = true;
    }();
    EXPECT_FALSE(wentOn);

    const std::vector<AssertWatch::Report> reports = watch.take();
    ASSERT_EQ(reports.size(), 1U);
    EXPECT_EQ(reports[0].file, QString::fromUtf8(__FILE__));
    EXPECT_EQ(reports[0].line, line);
    EXPECT_EQ(reports[0].message,
              QStringLiteral("KAVVO_ASSERT failed: missing at %1:%2").arg(QString::fromUtf8(__FILE__)).arg(line));
}

TEST(Assert, TheFallbackIsAnyStatementInTheCallersScope)
{
    AssertWatch watch;
    const int one = 1;
    const int three = 3;
    // A value with a comma in it.
    const Outcome failed = guarded(false);
    EXPECT_EQ(failed.result, std::make_pair(-1, -2));
    EXPECT_FALSE(failed.wentOn);
    // `continue` and `break` act on the caller's loop.
    EXPECT_EQ(walk({&one, nullptr, &three}, false), (std::vector<int>{1, 3}));
    EXPECT_EQ(walk({&one, nullptr, &three}, true), (std::vector<int>{1}));
    // One report comes from guarded and one from each walk, which both meet a single null.
    EXPECT_EQ(watch.take().size(), 3U);
}

TEST(Assert, IsOneStatementUnderAnUnbracedIfAndElse)
{
    AssertWatch watch;
    // Were the macro a bare if, the else would bind to it: pick(true, true) would give 2 and
    // pick(false, false) would give 0.
    const auto pick = [](bool outer, bool hold) {
        int taken = 0;
        if (outer)
            KAVVO_ASSERT(hold, taken = 1);
        else
            taken = 2;
        return taken;
    };
    EXPECT_EQ(pick(true, true), 0);
    EXPECT_EQ(pick(true, false), 1);
    EXPECT_EQ(pick(false, false), 2);
    EXPECT_EQ(watch.take().size(), 1U);
}

TEST(Assert, IsReportedFromAnyThread)
{
    AssertWatch watch;
    QThread *thread = QThread::create([] {
        const int *missing = nullptr;
        KAVVO_ASSERT(missing, return);
    });
    thread->start();
    // Destroying a QThread that still runs crashes the program, so a timeout leaves the test
    // before the delete.
    ASSERT_TRUE(thread->wait(10000));
    delete thread;
    const std::vector<AssertWatch::Report> reports = watch.take();
    ASSERT_EQ(reports.size(), 1U);
    EXPECT_TRUE(reports[0].message.startsWith(QStringLiteral("KAVVO_ASSERT failed: missing at ")));
}

TEST(Assert, AReportFailsTheTestAtItsPlace)
{
    AssertWatch watch;
    const int line = __LINE__ + 1;
    KAVVO_ASSERT(false && "not wired", static_cast<void>(0));
    const std::string place = std::string(__FILE__) + ":" + std::to_string(line);
    // The shared main runs this at the end of every test.
    EXPECT_NONFATAL_FAILURE(watch.failForReports(), place);
    // Each report fails once.
    EXPECT_TRUE(watch.take().empty());
}

TEST(Assert, OtherMessagesReachTheHandlerBeforeTheWatch)
{
    // Static because a message handler is a plain function pointer, so its lambda cannot capture a
    // local.
    static QStringList seen;
    seen.clear();
    const QtMessageHandler before = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &message) { seen.append(message); });
    {
        AssertWatch outer;
        AssertWatch inner;
        qCInfo(lcShelf, "a shelf opened");
        // The message above is already in seen, so this condition is false. The newer watch gets
        // the report, the older one gets nothing, and seen gains no entry.
        KAVVO_ASSERT(seen.isEmpty(), static_cast<void>(0));
        EXPECT_EQ(inner.take().size(), 1U);
        EXPECT_TRUE(outer.take().empty());
    }
    qInstallMessageHandler(before);
    EXPECT_EQ(seen, QStringList{QStringLiteral("a shelf opened")});
}
