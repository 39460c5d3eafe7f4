/*
 * Counts and lists the ids shard by shard; equal ids hash to the same shard, so none is counted or
 * listed twice.
 */
#include "library/catalog/MembershipIdSet.h"

qsizetype MembershipIdSet::size() const
{
    qsizetype count = 0;
    for (const QSet<QUuid> &shard : m_shards)
        count += shard.size();
    return count;
}

QList<QUuid> MembershipIdSet::values() const
{
    QList<QUuid> ids;
    ids.reserve(size());
    for (const QSet<QUuid> &shard : m_shards)
        ids.append(QList<QUuid>(shard.cbegin(), shard.cend()));
    return ids;
}
