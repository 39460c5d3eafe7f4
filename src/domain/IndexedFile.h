/*
 * Carries what a scan learned of one file as a plain value, which IndexBatch gathers into its
 * reports. Optional fields are empty when the scan has no value for them.
 */
#pragma once

#include "domain/AvailabilityState.h"
#include "domain/FileCategory.h"

#include <QDateTime>
#include <QString>
#include <optional>

// One file a folder scan found, with everything the library keeps of it.
struct IndexedFile
{
    QString path;
    QString relativePath;
    QString displayName;
    QString pathExtension;
    QString contentTypeIdentifier;
    FileCategory category = FileCategory::documents;
    qint64 byteSize = 0;
    QDateTime createdAt;
    QDateTime modifiedAt;
    std::optional<QString> resourceIdentifier;
    std::optional<QString> volumeIdentifier;
    std::optional<QString> downloadSource;
    std::optional<QString> downloadAgent;
    bool isScreenshot = false;
    std::optional<QDateTime> lastUsedAt;
    AvailabilityState availability = AvailabilityState::available;

    // Compares every field, so a difference in `lastUsedAt` alone makes two entries unequal;
    // IndexBatch's own comparison relies on this.
    bool operator==(const IndexedFile &) const = default;
};
