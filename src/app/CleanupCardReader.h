#pragma once

#include "domain/CleanupCard.h"
#include "platform/core/WorkerPool.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

// Works out the clean-up cards of a library kept in a store file, on a thread of its own over
// a read connection of its own, so that the GUI thread never builds a record per file for
// them. The connection opens with the first request and serves every later one; requests are
// answered in the order they were made, each from what the store had saved when it ran.
class CleanupCardReader
{
public:
    explicit CleanupCardReader(QString storePath);
    // Lets a running request end for a moment, then leaves it behind (WorkerPool).
    ~CleanupCardReader();
    CleanupCardReader(const CleanupCardReader &) = delete;
    CleanupCardReader &operator=(const CleanupCardReader &) = delete;

    const QString &storePath() const;
    // The cards of every available record; nothing when the store cannot be read from here.
    QCoro::Task<std::optional<QList<CleanupCard>>> cards(QSet<QUuid> duplicateFileIDs, QDateTime now);

private:
    struct Connection;

    std::shared_ptr<Connection> m_connection; // shared with the requests under way
    WorkerPool m_pool;
};
