#pragma once

#include <QList>
#include <QSet>
#include <QUuid>

#include <array>

// A set of ids kept in shards by their hash, so that growing it never rehashes more than one
// small shard at a time: a rescan of a million unchanged files adds their memberships to one
// such set on the GUI thread, a batch at a time, and a single set would rehash all it holds at
// once each time it doubles.
class MembershipIdSet
{
public:
    void insert(const QUuid &id) { shardOf(id).insert(id); }
    bool contains(const QUuid &id) const { return shardOf(id).contains(id); }
    qsizetype size() const;
    bool isEmpty() const { return size() == 0; }
    // Every id, in no particular order.
    QList<QUuid> values() const;

private:
    static constexpr size_t kShards = 64;

    // Picked by bits of a hash of its own, unrelated to the one each shard buckets by.
    static size_t shardIndex(const QUuid &id)
    {
        return size_t(qHash(id, size_t(0x9e3779b97f4a7c15ULL)) >> 58) % kShards;
    }
    QSet<QUuid> &shardOf(const QUuid &id) { return m_shards[shardIndex(id)]; }
    const QSet<QUuid> &shardOf(const QUuid &id) const { return m_shards[shardIndex(id)]; }

    std::array<QSet<QUuid>, kShards> m_shards;
};
