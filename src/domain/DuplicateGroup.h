#pragma once

#include <QList>
#include <QUuid>
#include <QtGlobal>

// Files whose contents are byte for byte the same. The id is new on every scan.
struct DuplicateGroup
{
    QUuid id;
    qint64 byteSize = 0;  // the size of one copy
    QList<QUuid> fileIDs; // two or more, in the order of the scan's input

    // The space freed by keeping one copy only; 0 for a group without members.
    qint64 reclaimableBytes() const { return fileIDs.isEmpty() ? 0 : byteSize * (fileIDs.size() - 1); }

    bool operator==(const DuplicateGroup &) const = default;
};
