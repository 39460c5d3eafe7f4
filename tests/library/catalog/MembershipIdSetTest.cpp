// The sharded id set behaves as one set: every id inserted is found once, and nothing else is.
#include "library/catalog/MembershipIdSet.h"

#include <gtest/gtest.h>

TEST(MembershipIdSet, HoldsEachIdOnceAcrossItsShards)
{
    MembershipIdSet set;
    EXPECT_TRUE(set.isEmpty());
    QSet<QUuid> inserted;
    for (int i = 0; i < 5000; ++i) {
        const QUuid id = QUuid::createUuid();
        set.insert(id);
        inserted.insert(id);
    }
    for (const QUuid &id : std::as_const(inserted))
        set.insert(id); // again: no second copy
    EXPECT_EQ(set.size(), 5000);
    const QList<QUuid> values = set.values();
    EXPECT_EQ(values.size(), 5000);
    EXPECT_EQ(QSet<QUuid>(values.cbegin(), values.cend()), inserted);
    for (const QUuid &id : std::as_const(inserted))
        EXPECT_TRUE(set.contains(id));
    EXPECT_FALSE(set.contains(QUuid::createUuid()));
    EXPECT_FALSE(set.contains(QUuid()));
}
