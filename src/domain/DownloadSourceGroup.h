#pragma once

#include <QList>
#include <QString>
#include <QUuid>

// The downloaded records that share one source host.
struct DownloadSourceGroup
{
    QString host;
    qint64 count = 0;
    qint64 byteSize = 0;
    QList<QUuid> fileIDs;

    QString id() const { return host; }
    bool operator==(const DownloadSourceGroup &) const = default;
};
