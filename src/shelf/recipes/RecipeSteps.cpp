/*
 * Carries out one step of a recipe: takes the run's state (its files, the set of paths the run
 * itself created, and the notice) and returns it changed. apply picks the branch by the step's
 * kind; resize and convert share one path through the export engine, while rename, save and the
 * script go to a worker as plain blocking functions. Steps that produce files replace the list, so
 * the next step works on their output. The set of created paths tells later steps which files
 * belong to the run and which to the user.
 */
#include "shelf/recipes/RecipeSteps.h"

#include "platform/core/ContentTypes.h"
#include "platform/core/PathRules.h"
#include "platform/desktop/DesktopServices.h"
#include "platform/desktop/SystemClipboard.h"
#include "platform/fs/Bookmark.h"
#include "shelf/export/ShelfExportService.h"
#include "shelf/model/ExportPreset.h"
#include "shelf/model/ShelfCopyData.h"
#include "shelf/model/ShelfServices.h"
#include "shelf/recipes/OffThread.h"
#include "shelf/recipes/RecipeFiles.h"
#include "shelf/recipes/RecipeNames.h"
#include "shelf/recipes/RecipeScript.h"
#include "shelf/recipes/ShelfRecipeError.h"

#include <QDateTime>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <deque>

namespace RecipeSteps {

namespace {

using Kind = ShelfRecipeStep::Kind;

// Goes by the extension alone and doesn't open the file, so it is cheap enough for the GUI thread.
// The extension is lowered first, so "JPG" and "jpg" are looked up alike; a file without one, or
// with an unknown one, is no image.
bool isImage(const QString &path)
{
    const QString ext = RecipeNames::extension(path);
    if (ext.isEmpty())
        return false;
    const QString type = ContentTypes::typeForExtension(ext.toLower());
    return !type.isEmpty() && ContentTypes::conformsToImage(type);
}

// Resize and convert: each file in turn through the export engine, which converts it on its
// own pool (or copies what it doesn't convert).
QCoro::Task<RecipeRunState> prepare(RecipeRunState state, ExportPreset preset, bool imagesOnly, QString folder,
                                    RecipeEnvironment environment)
{
    ShelfServices &services = environment.services;
    // The folder has to exist before the first file is written into it, so this is awaited ahead
    // of the loop.
    QCoro::Task<bool> making = offThread(environment.files, [folder] {
        RecipeFiles::makeFolder(folder);
        return true;
    });
    co_await std::move(making);
    // The conversions run ahead of the writing, a few per core, so that together they use every
    // core while only a bounded number of converted files waits in memory; the files are then
    // written one by one in their order, each taking its finished conversion, so that names are
    // given in item order.
    QStringList toConvert;
    for (const QString &file : std::as_const(state.files)) {
        if (!imagesOnly || isImage(file))
            toConvert.append(file);
    }
    // With 8 threads this is 16: of 20 files the first 16 start at once, and one more starts each
    // time a file is written. The lower bound of 1 keeps the window at 2 or more, so the loop
    // below can always start a conversion.
    const qsizetype ahead = 2 * std::max(1, QThread::idealThreadCount());
    // Oldest first, in the order of toConvert. A QCoro task starts running when it is called, so
    // holding it here is enough; its result is not awaited.
    std::deque<QCoro::Task<std::optional<ExportEstimate>>> converting;
    qsizetype started = 0;
    QStringList files;
    for (const QString &file : std::as_const(state.files)) {
        // Must stay the exact opposite of the test that filled toConvert: the front of the queue
        // is taken to belong to the current file, and a mismatch would pair files with the wrong
        // conversions or pop an empty queue. A file passed over here keeps its path and its place
        // in the order.
        if (imagesOnly && !isImage(file)) {
            files.append(file);
            continue;
        }
        // Leaves at least one task queued: if the queue is empty, the current file's own
        // conversion has not been started yet and is the next to be.
        while (started < toConvert.size() && qsizetype(converting.size()) < ahead)
            converting.push_back(services.estimate(toConvert.at(started++), preset, nullptr));
        QCoro::Task<QString> preparing = services.prepare(file, preset, folder);
        const QString prepared = co_await std::move(preparing);
        files.append(prepared);
        state.created.insert(prepared);
        // This file's conversion has been used: the next one may start.
        converting.pop_front();
    }
    state.files = files;
    // Drops an earlier step's notice, such as "Zipped 3 files", which no longer describes the
    // files; with none set, the runner reports the plain count.
    state.message.reset();
    co_return state;
}

// Numbers the files from 1 in list order. The time is read once, so all files of the step get the
// same one even if the work crosses a second or midnight.
RecipeRunState rename(RecipeRunState state, const QString &pattern, const QString &folder)
{
    RecipeFiles::makeFolder(folder);
    const QDateTime now = QDateTime::currentDateTime();
    QStringList files;
    int index = 0;
    for (const QString &file : std::as_const(state.files)) {
        const QString base = RecipeNames::renamedBase(pattern, RecipeNames::baseName(file), ++index, now);
        const QString target = ShelfExportService::uniqueURL(base, RecipeNames::extension(file), folder);
        // The last argument is true only for files the run made itself, so a user's own file is
        // told apart from an intermediate one. Each file is transferred before the next name is
        // chosen, so earlier results are already in the folder by then.
        RecipeFiles::transfer(file, target, state.created.contains(file));
        state.created.insert(target);
        files.append(target);
    }
    state.files = files;
    state.message.reset();
    return state;
}

// Puts the files into a folder the user chose, which must already exist: unlike the step folders
// it is not made here. If a transfer throws, the copies made before it stay.
RecipeRunState save(RecipeRunState state, const QString &folder, const QString &displayName)
{
    if (!QFileInfo(folder).isDir())
        throw ShelfRecipeError(ShelfRecipeError::Kind::folderUnavailable, displayName);
    QStringList copies;
    for (const QString &file : std::as_const(state.files)) {
        const QString target =
            ShelfExportService::uniqueURL(RecipeNames::baseName(file), RecipeNames::extension(file), folder);
        // False even for files the run created, in contrast to rename.
        RecipeFiles::transfer(file, target, false);
        copies.append(target);
    }
    state.message =
        QStringLiteral("Saved ") + RecipeNames::fileCount(copies.size()) + QStringLiteral(" to ") + displayName;
    // Later steps work on the saved copies. They are not added to the created set, so a rename
    // after a save treats them like the user's own files.
    state.files = copies;
    return state;
}

} // namespace

// The step, state and folder are taken by value, so they live in the coroutine's frame and stay
// valid across each co_await, whatever becomes of the caller's arguments.
QCoro::Task<RecipeRunState> apply(ShelfRecipeStep step, RecipeRunState state, QString folder, QStringList *access,
                                  RecipeEnvironment environment)
{
    switch (step.kind) {
    case Kind::resize: {
        // A stored recipe holds just the preset's id, so the preset is looked up at run time and
        // may be gone by then.
        const QList<ExportPreset> &presets = ExportPreset::all();
        const auto preset = std::find_if(presets.cbegin(), presets.cend(),
                                         [&step](const ExportPreset &each) { return each.id == step.presetID; });
        if (preset == presets.cend())
            throw ShelfRecipeError(ShelfRecipeError::Kind::unknownPreset, step.presetID);
        QCoro::Task<RecipeRunState> preparing = prepare(std::move(state), *preset, false, folder, environment);
        co_return co_await std::move(preparing);
    }
    case Kind::convert: {
        // A preset built on the spot instead of one from the list. The true passed below limits
        // the step to images; other files go through untouched.
        const ExportPreset preset{QStringLiteral("convert-") + caseName(step.format),
                                  ShelfRecipeStep::formatName(step.format),
                                  QString(),
                                  std::nullopt,
                                  step.format,
                                  0.85};
        QCoro::Task<RecipeRunState> preparing = prepare(std::move(state), preset, true, folder, environment);
        co_return co_await std::move(preparing);
    }
    case Kind::rename: {
        QCoro::Task<RecipeRunState> renaming = offThread(
            environment.files, [state, pattern = step.pattern, folder] { return rename(state, pattern, folder); });
        co_return co_await std::move(renaming);
    }
    case Kind::zip: {
        ShelfServices &services = environment.services;
        QCoro::Task<bool> making = offThread(environment.files, [folder] {
            RecipeFiles::makeFolder(folder);
            return true;
        });
        co_await std::move(making);
        const QString base = RecipeNames::zipName(step.name, QDateTime::currentDateTime());
        QCoro::Task<QString> zipping = services.zip(state.files, base, folder);
        const QString archive = co_await std::move(zipping);
        // Counted before the list shrinks to the one archive; the other way round the notice would
        // speak of one file whatever was zipped.
        state.message = QStringLiteral("Zipped ") + RecipeNames::fileCount(state.files.size());
        state.files = {archive};
        state.created.insert(archive);
        co_return state;
    }
    case Kind::saveToFolder: {
        // Without a resolved path there is nothing but the display name to put in the error. A
        // folder is noted in the access list only if opening it succeeded, so the runner closes
        // exactly what was opened.
        const std::optional<QString> target = Bookmark::resolve(step.bookmark);
        if (!target)
            throw ShelfRecipeError(ShelfRecipeError::Kind::folderUnavailable, step.displayName);
        // Open until the run ends, not only this step.
        if (Bookmark::startAccessing(*target))
            access->append(*target);
        QCoro::Task<RecipeRunState> saving =
            offThread(environment.files,
                      [state, target = *target, name = step.displayName] { return save(state, target, name); });
        co_return co_await std::move(saving);
    }
    case Kind::runScript: {
        // Only the notice changes: the next step gets the same file list as the script did, and
        // new files the script makes are not picked up.
        QCoro::Task<QString> running =
            offThread(environment.files, [name = step.fileName, files = state.files, folder] {
                return RecipeScript::run(name, files, folder);
            });
        const QString message = co_await std::move(running);
        state.message = message;
        co_return state;
    }
    case Kind::copyToClipboard: {
        state.message = QStringLiteral("Copied ") + RecipeNames::fileCount(state.files.size());
        QList<ShelfItem> items;
        for (const QString &file : std::as_const(state.files))
            items.append(ShelfItem::file(file));
        // The text is set after the items' data is built, so the joined paths are what stands as
        // plain text.
        std::unique_ptr<QMimeData> data = ShelfCopyData::forItems(items);
        // Pasted as text, the files are their paths, one a line.
        data->setText(state.files.join(QLatin1Char('\n')));
        environment.clipboard.setMimeData(std::move(data));
        co_return state;
    }
    // Leaves the notice alone, so a zip followed by this step still reports "Zipped 3 files".
    case Kind::revealInFinder:
        environment.desktop.reveal(state.files);
        co_return state;
    }
    // Reached only if the kind holds a value outside the enumeration, as each case above returns.
    co_return state;
}

} // namespace RecipeSteps
