/*
 * Checks the layout of time-ordered UUIDs and that ids made in a row sort by age as text. The
 * first test passes fixed values to make, and the second calls create against the real clock.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QSet>
#include <QUuid>

#include "domain/TimeOrderedUuid.h"
#include "domain/UuidText.h"
#include "support/QtPrinters.h"

TEST(TimeOrderedUuid, CarriesVersionSevenTheVariantAndTheTimeInItsLeadingBits)
{
    // The sequence 0x0CDE follows the version digit as 7CDE. The tail is all ones, but the variant
    // takes its top two bits as 10, so FFFF becomes BFFF.
    const QUuid id = TimeOrderedUuid::make(0x0123'4567'89ABLL, 0x0CDE, 0xFFFF'FFFF'FFFF'FFFFULL);
    EXPECT_EQ(UuidText::toString(id), "01234567-89AB-7CDE-BFFF-FFFFFFFFFFFF");
    EXPECT_EQ(id.data3 >> 12, 7) << "version";
    EXPECT_EQ(id.variant(), QUuid::DCE);
    // Only 12 bits of the sequence and 62 of the random tail are used.
    EXPECT_EQ(UuidText::toString(TimeOrderedUuid::make(1, 0xF001, 0)), "00000000-0001-7001-8000-000000000000");
}

TEST(TimeOrderedUuid, IdsMadeOneAfterAnotherAreDistinctAndSortAsText)
{
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    // A 12-bit counter holds 4096 values.
    QList<QUuid> ids;
    for (int i = 0; i < 20'000; ++i) // more than one millisecond's counter can hold
        ids.append(TimeOrderedUuid::create());
    EXPECT_EQ(QSet<QUuid>(ids.begin(), ids.end()).size(), ids.size());
    for (qsizetype i = 1; i < ids.size(); ++i)
        ASSERT_LT(UuidText::toString(ids[i - 1]), UuidText::toString(ids[i])) << i;
    // The 48-bit millisecond time is split: data1 has its upper 32 bits, data2 the lower 16.
    const qint64 stamped = qint64(ids.first().data1) << 16 | ids.first().data2;
    EXPECT_GE(stamped, before);
    EXPECT_LE(stamped, QDateTime::currentMSecsSinceEpoch() + 10);
}
