// What the user does to the selected files: open, Quick Look, reveal, copy the path, copy the
// text recognised in an image; and the thumbnails the views ask for.

#include "app/LibraryViewModel.h"

#include "app/ReloadScheduler.h"
#include "app/ScanCoordinator.h"
#include "app/SearchController.h"
#include "app/SelectionModel.h"
#include "library/catalog/FileRepository.h"

#include "app/FileActions.h"
#include "app/TextClipboard.h"
#include "library/actions/FileActionError.h"
#include "library/search/SearchIndexService.h"
#include "platform/core/AppError.h"
#include "preview/OCRService.h"
#include "preview/PreviewCoordinator.h"
#include "preview/ThumbnailService.h"

#include <QPointer>

// Files are opened one at a time with the exceptions caught inside the loop, so a file that fails
// does not keep the later ones from opening. When several fail, the text of the last failure is
// the one that stays.
void LibraryViewModel::openSelected()
{
    const Records selected = selectedFiles();
    ChangeBatch batch(*this);
    for (const auto &file : selected) {
        try {
            m_fileActions.open(file->normalizedPath());
        } catch (const FileActionError &error) {
            setErrorMessage(error.message());
            // Result queries leave missing records out; the store keeps the mark until its next save.
            if (error.kind() == FileActionError::Kind::missing)
                file->setAvailability(AvailabilityState::missing);
        } catch (const std::exception &error) {
            setErrorMessage(AppError::textOf(error));
        }
    }
}

void LibraryViewModel::previewSelected()
{
    // With no file or one file selected, the list is everything shown; with two or more it is the
    // selection. For example, one selected among 40 shown gives 40 URLs, and three selected give
    // three. When nothing is shown, selectedFiles() can still supply the primary file from the
    // store.
    const Records list = selectedFileIDs().size() < 2 && !files().isEmpty() ? files() : selectedFiles();
    if (list.isEmpty())
        return;
    QList<QUrl> urls;
    urls.reserve(list.size());
    std::optional<int> start;
    for (const auto &file : list) {
        // The size before the append is the index this file is about to get: a primary file in
        // fifth place gives 4. A primary file that is not in the list leaves `start` empty, and
        // the preview opens at 0.
        if (!start && selectedFileID() && file->id() == *selectedFileID())
            start = int(urls.size());
        urls.append(QUrl::fromLocalFile(file->normalizedPath()));
    }
    m_preview->preview(urls, start.value_or(0));
}

void LibraryViewModel::revealSelected()
{
    QStringList paths;
    for (const auto &file : selectedFiles())
        paths.append(file->normalizedPath());
    if (paths.isEmpty())
        return;
    try {
        // All paths go in one call, so a failure yields one error text for the whole selection.
        m_fileActions.reveal(paths);
    } catch (const std::exception &error) {
        setErrorMessage(AppError::textOf(error));
    }
}

void LibraryViewModel::copySelectedPath()
{
    QStringList paths;
    for (const auto &file : selectedFiles())
        paths.append(file->normalizedPath());
    if (paths.isEmpty())
        return;
    // The newline only separates paths, so a single path is copied without a trailing line break.
    m_clipboard.setText(paths.join(u'\n'));
    setStatusMessage(paths.size() == 1 ? QStringLiteral("Path copied.")
                                       : QStringLiteral("%1 paths copied.").arg(paths.size()));
}

QCoro::Task<> LibraryViewModel::copyTextFromSelectedImage()
{
    // The record the action started on, whatever the selection becomes meanwhile.
    const std::shared_ptr<FileRecord> file = selectedFile();
    if (!file)
        co_return;
    // An empty stored text counts as none, so recognition runs again for it.
    const std::optional<QString> stored = file->ocrText();
    const bool hasStoredText = stored && !stored->isEmpty();
    // Only recognition needs the file's contents here: a cloud-only file whose text is already
    // stored goes on to the copy below.
    if (file->availability() == AvailabilityState::cloudOnly && !hasStoredText) {
        setStatusMessage(QStringLiteral("This file isn\u2019t on this computer, so its text can\u2019t be copied."));
        co_return;
    }
    // Set after the early returns, which therefore have nothing to reset, and before the wait, so
    // that the views can show the work in progress.
    setOcrBusy(true);
    if (hasStoredText) {
        ChangeBatch batch(*this);
        m_clipboard.setText(*stored);
        setOcrPreviewText(*stored);
        setStatusMessage(QStringLiteral("Text copied."));
        setOcrBusy(false);
        co_return;
    }

    // The model can be destroyed while the coroutine is suspended, so no member may be touched
    // after a co_await until `self` has been checked. The record stays alive through `file`.
    QPointer<LibraryViewModel> self(this);
    const OCRService::Outcome outcome = co_await m_ocr->recognize(file->normalizedPath());
    if (!self)
        co_return;
    switch (outcome.kind) {
    case OCRService::Outcome::Kind::text: {
        // Set before the save, so that the save includes it.
        file->setOcrText(outcome.value);
        if (m_repository) {
            try {
                m_repository->save();
            } catch (const std::exception &) {
                // The text stays on the record in memory and is indexed and copied all the same.
            }
        }
        if (SearchIndexService *index = m_environment.searchIndex) {
            SearchController::noteIndexWrite();
            co_await index->upsert(file->id(), file->normalizedPath(), file->displayName(), outcome.value,
                                   file->downloadSource().value_or(QString()));
            // The upsert suspends a second time, so the earlier check no longer holds.
            if (!self)
                co_return;
        }
        // Opened after the last co_await, so the batch never spans a suspension during which the
        // model could go away.
        ChangeBatch batch(*this);
        m_clipboard.setText(outcome.value);
        setOcrPreviewText(outcome.value);
        setStatusMessage(QStringLiteral("Text copied."));
        setOcrBusy(false);
        break;
    }
    case OCRService::Outcome::Kind::failed: {
        ChangeBatch batch(*this);
        // For this kind, `value` carries the error text, not recognised text.
        setErrorMessage(outcome.value);
        setOcrBusy(false);
        break;
    }
    case OCRService::Outcome::Kind::unsupported: {
        ChangeBatch batch(*this);
        setStatusMessage(QStringLiteral("OCR works on image files."));
        setOcrBusy(false);
        break;
    }
    case OCRService::Outcome::Kind::empty: {
        ChangeBatch batch(*this);
        setStatusMessage(QStringLiteral("No text found in this image."));
        // Clears the text of an earlier image, which would otherwise stay beside the notice that
        // this one has none.
        setOcrPreviewText(std::nullopt);
        setOcrBusy(false);
        break;
    }
    }
}

QCoro::Task<std::optional<QImage>> LibraryViewModel::thumbnail(std::shared_ptr<FileRecord> file, QSizeF size)
{
    if (!file || file->availability() == AvailabilityState::cloudOnly)
        co_return std::nullopt;
    // No check of the model is needed after this wait, since only the result is passed on.
    co_return co_await m_thumbnails->image(file->normalizedPath(), size, file->id(), file->byteSize(),
                                           file->modifiedAtSeconds());
}
