/*
 * Moves a hand-driven clock past a notice that expires by itself, so its end can be checked to the
 * millisecond without real waiting. A signal spy counts changes alongside: a new text, an expiry
 * and a clear count once each, while repeating the current state counts nothing.
 */
#include <gtest/gtest.h>

#include "shelf/model/ShelfNotice.h"
#include "support/ManualClock.h"
#include "support/QtPrinters.h"

#include <QSignalSpy>

using namespace std::chrono_literals;

TEST(ShelfNotice, ShowsForItsDurationAndANewerOneRunsItsOwnTime)
{
    ManualClock clock;
    ShelfNotice notice(clock);
    QSignalSpy changes(&notice, &ShelfNotice::noticeChanged);
    EXPECT_FALSE(notice.text());

    notice.show(QStringLiteral("Removed"));
    EXPECT_EQ(notice.text(), QStringLiteral("Removed"));
    clock.advance(std::chrono::milliseconds(ShelfNotice::kDuration - 1000));
    notice.show(QStringLiteral("Copied"));
    // With kDuration at 2500, the second notice starts at 1500 and this step reaches 3999, well
    // past the first one's end at 2500.
    clock.advance(std::chrono::milliseconds(ShelfNotice::kDuration - 1));
    EXPECT_EQ(notice.text(), QStringLiteral("Copied")) << "the first notice's time doesn't cut the second short";
    clock.advance(1ms);
    EXPECT_FALSE(notice.text());
    EXPECT_EQ(changes.count(), 3);

    // The same text again is no change, yet it gets its full time.
    notice.show(QStringLiteral("Copied"));
    clock.advance(std::chrono::milliseconds(ShelfNotice::kDuration - 1));
    notice.show(QStringLiteral("Copied"));
    // Only the first of the two shows counted, taking the total from 3 to 4; the expiry below
    // makes it 5.
    EXPECT_EQ(changes.count(), 4);
    clock.advance(std::chrono::milliseconds(ShelfNotice::kDuration - 1));
    EXPECT_EQ(notice.text(), QStringLiteral("Copied"));
    clock.advance(1ms);
    EXPECT_FALSE(notice.text());
    EXPECT_EQ(changes.count(), 5);
}

TEST(ShelfNotice, ClearTakesItAwayNow)
{
    ManualClock clock;
    ShelfNotice notice(clock);
    notice.show(QStringLiteral("Removed 2"));
    // The spy starts after show(), so the single change counted is the first clear().
    QSignalSpy changes(&notice, &ShelfNotice::noticeChanged);
    notice.clear();
    EXPECT_FALSE(notice.text());
    notice.clear();
    EXPECT_EQ(changes.count(), 1);
    clock.advance(std::chrono::milliseconds(ShelfNotice::kDuration));
    EXPECT_EQ(changes.count(), 1) << "the cleared notice's time ends without a change";
}

TEST(ShelfNotice, DurationIsTwoAndAHalfSeconds)
{
    EXPECT_EQ(ShelfNotice::kDuration, 2500);
}
