#pragma once

#include <QUuid>

// Identifiers for new stored objects: version 7 UUIDs, whose leading 48 bits are the creation
// time in milliseconds since 1970, followed by a counter within the millisecond and random bits.
// Ids made one after another in a process sort after each other (also as upper-case text), so
// new objects land at the end of the store's id indexes instead of at random places in them.
namespace TimeOrderedUuid {

QUuid create();
// The id `create()` makes for the time `msecsSinceEpoch` and the within-millisecond counter
// `sequence` (12 bits), with `random` (62 bits used) as the tail.
QUuid make(qint64 msecsSinceEpoch, quint16 sequence, quint64 random);

} // namespace TimeOrderedUuid
