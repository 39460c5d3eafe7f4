#pragma once

#include "shelf/model/ExportEstimate.h"
#include "shelf/model/ExportPreset.h"
#include "shelf/model/ExtractedText.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <optional>

// What a shelf needs to prepare its files: size estimates, conversion, zip archives, output
// folders, copies and text extraction. The export library provides the real one; a shelf without
// services computes no estimates and cannot export.
class ShelfServices
{
public:
    virtual ~ShelfServices() = default;

    // The predicted result of preparing the file under the preset; throws ShelfExportError.
    // When `cancelled` is set before the work begins, gives nothing and does no work.
    virtual QCoro::Task<std::optional<ExportEstimate>> estimate(QString path, ExportPreset preset,
                                                                std::shared_ptr<std::atomic_bool> cancelled) = 0;
    // Converts or copies the file into `folder`; the path of the new file. Throws ShelfExportError.
    virtual QCoro::Task<QString> prepare(QString path, ExportPreset preset, QString folder) = 0;
    // Packs the files into "<name>.zip" (free name) in `folder`, off the GUI thread; throws
    // ShelfExportError.
    virtual QCoro::Task<QString> zip(QStringList paths, QString name, QString folder) = 0;
    // A new, empty folder for one export; throws ShelfExportError.
    virtual QString makeOutputDirectory() = 0;
    // Copies a file, or a folder with everything in it (links stay links), to `target`, which
    // must not exist, off the GUI thread. Throws ShelfExportError: unreadable for what can't be
    // read (a FIFO or device among them), cannotWrite otherwise; a partial copy is removed.
    virtual QCoro::Task<> copy(QString source, QString target) = 0;
    // The text of the files, with a header per file. Never throws.
    virtual QCoro::Task<ExtractedText> extractText(QStringList paths) = 0;
};
