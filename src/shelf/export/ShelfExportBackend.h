#pragma once

#include "shelf/export/ShelfExportEngine.h"
#include "shelf/model/ShelfServices.h"

class WorkerPool;

// The shelves' services as the app runs them: ShelfExportService for estimates, conversion,
// output folders and zip archives, FileCopy for copies, ShelfTextExtractor for text. Their file
// work (reading, writing, copying, packing) runs on `files`, which must outlive the backend.
class ShelfExportBackend : public ShelfServices
{
public:
    explicit ShelfExportBackend(WorkerPool &files) : m_files(files), m_engine(files) { }

    QCoro::Task<std::optional<ExportEstimate>> estimate(QString path, ExportPreset preset,
                                                        std::shared_ptr<std::atomic_bool> cancelled) override;
    QCoro::Task<QString> prepare(QString path, ExportPreset preset, QString folder) override;
    QCoro::Task<QString> zip(QStringList paths, QString name, QString folder) override;
    QString makeOutputDirectory() override;
    QCoro::Task<> copy(QString source, QString target) override;
    QCoro::Task<ExtractedText> extractText(QStringList paths) override;

    // The pool the file work runs on.
    WorkerPool &files() const { return m_files; }
    // At quit: the image work ends (see ShelfExportEngine::shutDown).
    void shutDown() { m_engine.shutDown(); }

private:
    WorkerPool &m_files;
    ShelfExportEngine m_engine;
};
