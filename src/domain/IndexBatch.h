#pragma once

#include "domain/IndexedFile.h"

#include <QList>
#include <QUuid>
#include <optional>

// One report of a folder scan: up to 150 files found since the previous report.
struct IndexBatch
{
    QUuid rootID;
    qint64 generation = 0;
    QList<IndexedFile> files;
    qint64 totalSeen = 0;
    // Only in the last report of a scan that walked the whole folder.
    bool isComplete = false;
    // Only when the folder could not be read at all.
    std::optional<QString> errorMessage;

    bool operator==(const IndexBatch &) const = default;
};
