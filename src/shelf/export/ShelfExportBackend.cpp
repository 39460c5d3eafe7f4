/*
 * Carries out the shelves' service calls by passing them to the export service, the file copier
 * and the text extractor. Estimates, preparation and text extraction are coroutines already and
 * are simply awaited. Zipping and copying are blocking functions, so they run on the files pool,
 * and their errors come back as values to be thrown from the awaiting coroutine.
 */
#include "shelf/export/ShelfExportBackend.h"

#include "platform/core/WorkerPool.h"
#include "shelf/export/FileCopy.h"
#include "shelf/export/ShelfExportService.h"
#include "shelf/export/ShelfTextExtractor.h"
#include "shelf/model/ShelfExportError.h"

#include <QCoro/QCoroFuture>
#include <QFileInfo>

#include <variant>

QCoro::Task<std::optional<ExportEstimate>> ShelfExportBackend::estimate(QString path, ExportPreset preset,
                                                                        std::shared_ptr<std::atomic_bool> cancelled)
{
    // The flag is read when the image job starts, so setting it later doesn't stop an encoding
    // under way. An empty result means the work was skipped, while failures are thrown.
    QCoro::Task<std::optional<ExportEstimate>> estimating =
        ShelfExportService::estimate(m_engine, std::move(path), std::move(preset), std::move(cancelled));
    co_return co_await std::move(estimating);
}

QCoro::Task<QString> ShelfExportBackend::prepare(QString path, ExportPreset preset, QString folder)
{
    QCoro::Task<QString> preparing =
        ShelfExportService::prepare(m_engine, std::move(path), std::move(preset), std::move(folder));
    co_return co_await std::move(preparing);
}

QCoro::Task<QString> ShelfExportBackend::zip(QStringList paths, QString name, QString folder)
{
    // Packing many files takes longer than the GUI thread may be busy, so it runs on the pool.
    using Outcome = std::variant<QString, ShelfExportError>;
    // The lambda holds copies of its arguments, so it needs nothing from the coroutine's frame
    // while it runs.
    QFuture<Outcome> zipping = m_files.run([paths, name, folder]() -> Outcome {
        try {
            return ShelfExportService::zip(paths, name, folder);
        } catch (const ShelfExportError &error) {
            return error;
        }
    });
    // Awaiting the void view only waits for the end. A cancelled run may hold no result, so
    // result() comes after the check below.
    co_await QFuture<void>(zipping);
    if (zipping.isCanceled() || zipping.resultCount() == 0)
        throw ShelfExportError(ShelfExportError::Kind::cannotWrite, name);
    const Outcome outcome = zipping.result();
    if (const auto *error = std::get_if<ShelfExportError>(&outcome))
        throw *error;
    co_return std::get<QString>(outcome);
}

QString ShelfExportBackend::makeOutputDirectory()
{
    // Runs on the calling thread and throws cannotWrite if the folder can't be made. Each call
    // makes a new folder with a UUID as its name.
    return ShelfExportService::makeOutputDirectory();
}

QCoro::Task<> ShelfExportBackend::copy(QString source, QString target)
{
    // A folder can take long to copy: it runs on the pool.
    QFuture<std::optional<ShelfExportError>> copying =
        m_files.run([source, target] { return FileCopy::copyItem(source, target); });
    co_await QFuture<void>(copying);
    if (copying.isCanceled() || copying.resultCount() == 0)
        throw ShelfExportError(ShelfExportError::Kind::cannotWrite, QFileInfo(target).fileName());
    // Here an empty optional means the copy succeeded, whereas a future without any result was
    // caught above as a failure named after the target, such as "a.png" for "/out/a.png".
    const std::optional<ShelfExportError> error = copying.result();
    if (error)
        throw *error;
}

QCoro::Task<ExtractedText> ShelfExportBackend::extractText(QStringList paths)
{
    QCoro::Task<ExtractedText> extracting = ShelfTextExtractor::extract(m_files, std::move(paths));
    co_return co_await std::move(extracting);
}
