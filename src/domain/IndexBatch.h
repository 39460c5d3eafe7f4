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

    // What the store held of a file, read beside the walk, when the scan changes nothing of the
    // file's record nor of its membership in the root but the membership's seen generation.
    struct Unchanged
    {
        // The count of the store's saves taken before the read: saves after it may have
        // changed what was read.
        qint64 commitSequence = 0;
        QUuid recordID;
        QUuid membershipID;
        qint64 membershipRowid = 0;
        qint64 lastSeenGeneration = 0;
        // The record's recognised text, which the full-text index keeps (its name and download
        // source are the file's own, since the scan changes nothing).
        QString ocrText;

        bool operator==(const Unchanged &) const = default;
    };
    // Empty when the store was not asked; else one entry for each of `files`, in their order,
    // with nothing for a file the store has no unchanged record of.
    QList<std::optional<Unchanged>> unchanged;

    bool operator==(const IndexBatch &) const = default;
};
