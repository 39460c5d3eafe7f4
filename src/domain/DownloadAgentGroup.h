#pragma once

#include <QList>
#include <QString>
#include <QUuid>

// The downloaded records that share one downloading application (its raw name), or, for records
// whose application is unknown, one source host (agent then empty).
struct DownloadAgentGroup
{
    QString agent;
    QList<QUuid> fileIDs;
    QString host; // only for a group of records without an agent

    bool isHost() const { return agent.isEmpty(); }
    QString id() const { return isHost() ? host : agent; }
    qint64 count() const { return fileIDs.size(); }
    bool operator==(const DownloadAgentGroup &) const = default;
};
