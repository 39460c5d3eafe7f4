/*
 * Drives a recipe from shelf items to finished files. The items are first turned into real files
 * on a worker thread, then each step receives the state the previous one returned, together with a
 * numbered folder of its own. Folders opened by save steps gather in one list that outlives the
 * steps and is closed on success and on failure alike. Errors are passed on to the caller
 * unchanged after that.
 */
#include "shelf/recipes/ShelfRecipeRunner.h"

#include "platform/core/AtomicFile.h"
#include "platform/core/Logging.h"
#include "platform/core/PathRules.h"
#include "platform/fs/Bookmark.h"
#include "shelf/export/ShelfExportService.h"
#include "shelf/model/ShelfExportError.h"
#include "shelf/model/ShelfServices.h"
#include "shelf/model/ShelfStore.h"
#include "shelf/model/Webloc.h"
#include "shelf/recipes/OffThread.h"
#include "shelf/recipes/RecipeCancelled.h"
#include "shelf/recipes/RecipeFiles.h"
#include "shelf/recipes/RecipeNames.h"
#include "shelf/recipes/RecipeSteps.h"
#include "shelf/recipes/ShelfRecipeError.h"

namespace ShelfRecipeRunner {

namespace {

// A link as a ".webloc" file, named by its custom name, else its host without "www.", else
// "Link".
QString writeWebloc(const ShelfItem &item, const QString &folder)
{
    // The host in its ASCII form. It is empty for links without one, such as mailto links, which
    // then fall back to "Link".
    QString fallback = item.content.url.host(QUrl::FullyEncoded);
    fallback.remove(QStringLiteral("www."));
    if (fallback.isEmpty())
        fallback = QStringLiteral("Link");
    // Cleaning a name can leave nothing of it, so the result is tested after each attempt and not
    // just the input.
    QString base = item.customName ? RecipeNames::sanitize(*item.customName) : QString();
    if (base.isEmpty())
        base = RecipeNames::sanitize(fallback);
    if (base.isEmpty())
        base = QStringLiteral("Link");
    const QString target = ShelfExportService::uniqueURL(base, QStringLiteral("webloc"), folder);
    // The export engine's error is turned into the recipe's own, which names the file that
    // couldn't be written.
    try {
        Webloc::writeNew(item.content.url, target);
    } catch (const ShelfExportError &) {
        throw ShelfRecipeError(ShelfRecipeError::Kind::cannotWrite, PathRules::lastComponent(target));
    }
    return target;
}

// The items as files: a file as it is, or, under its custom name, a copy in "start"; links
// and texts as new files there. Custom names are made safe, so none reaches outside "start".
RecipeRunState materialize(const QList<ShelfItem> &items, const QString &workFolder)
{
    // Made even if no item needs it, before the loop, so that each branch can write there.
    const QString start = workFolder + QStringLiteral("/start");
    RecipeFiles::makeFolder(start);
    RecipeRunState state;
    for (const ShelfItem &item : items) {
        // A missing custom name and an empty one are treated alike.
        const QString custom = item.customName.value_or(QString());
        switch (item.content.kind) {
        case ShelfItem::Content::Kind::file: {
            const QString path = item.filePath();
            // The user's own path goes in without being marked as created, so later steps know it
            // isn't the run's file.
            if (custom.isEmpty()) {
                state.files.append(path);
                break;
            }
            // The custom name's extension is dropped and the file's own is kept: "Trip.png" given
            // to a JPEG file ending in "jpg" yields "Trip.jpg", so the name can't misstate the
            // content.
            QString base = RecipeNames::sanitize(RecipeNames::withoutExtension(custom));
            if (base.isEmpty())
                base = RecipeNames::baseName(path);
            const QString target = ShelfExportService::uniqueURL(base, RecipeNames::extension(path), start);
            RecipeFiles::transfer(path, target, false);
            state.files.append(target);
            state.created.insert(target);
            break;
        }
        case ShelfItem::Content::Kind::link: {
            const QString target = writeWebloc(item, start);
            state.files.append(target);
            state.created.insert(target);
            break;
        }
        case ShelfItem::Content::Kind::text: {
            QString base = RecipeNames::sanitize(custom);
            // With no usable custom name, the name is derived from the text itself.
            if (base.isEmpty())
                base = ShelfStore::fileNameForSnippet(item.content.text);
            const QString target = ShelfExportService::uniqueURL(base, QStringLiteral("txt"), start);
            if (!AtomicFile::write(target, item.content.text.toUtf8()))
                throw ShelfRecipeError(ShelfRecipeError::Kind::cannotWrite, PathRules::lastComponent(target));
            state.files.append(target);
            state.created.insert(target);
            break;
        }
        }
    }
    return state;
}

// Clearing the list makes a second call harmless: if building the result throws after the folders
// were closed, the handler calls this again and finds nothing to close twice.
void stopAll(QStringList &access)
{
    for (const QString &folder : std::as_const(access))
        Bookmark::stopAccessing(folder);
    access.clear();
}

} // namespace

QCoro::Task<ShelfRecipeResult> run(ShelfRecipe recipe, QList<ShelfItem> items, RecipeEnvironment environment,
                                   std::shared_ptr<std::atomic_bool> cancelled)
{
    if (items.isEmpty())
        throw ShelfRecipeError(ShelfRecipeError::Kind::nothingToProcess);
    // Comes after the check for items, so a run with nothing to do leaves no folder behind.
    const QString workFolder = environment.services.makeOutputDirectory();
    // Declared outside the try block, since the handler needs it and the steps add to it through a
    // pointer.
    QStringList access;
    try {
        QCoro::Task<RecipeRunState> materializing =
            offThread(environment.files, [items, workFolder] { return materialize(items, workFolder); });
        RecipeRunState state = co_await std::move(materializing);
        // Counts from 1 for the folder names, hence the n - 1 for the step: the first step writes
        // to "step-1". A recipe without steps skips the loop and returns the items' files as they
        // are.
        for (qsizetype n = 1; n <= recipe.steps.size(); ++n) {
            // Looked at before each step and not after the last, so a run cancelled during its
            // final step still returns its result.
            if (cancelled && cancelled->load())
                throw RecipeCancelled();
            const QString folder = workFolder + QStringLiteral("/step-") + QString::number(n);
            // The state is moved into the step and is not usable until the assignment below gives
            // it back; if the step throws, it isn't read again.
            QCoro::Task<RecipeRunState> applying =
                RecipeSteps::apply(recipe.steps.at(n - 1), std::move(state), folder, &access, environment);
            state = co_await std::move(applying);
            if (state.files.isEmpty())
                throw ShelfRecipeError(ShelfRecipeError::Kind::nothingToProcess);
        }
        qCDebug(lcRecipes, "Ran %s on %lld items", qUtf8Printable(recipe.name), static_cast<long long>(items.size()));
        // Used when no step set a notice, or when a later resize, convert or rename cleared it.
        const QString message =
            state.message.value_or(RecipeNames::fileCount(state.files.size()) + QStringLiteral(" ready"));
        stopAll(access);
        co_return ShelfRecipeResult{state.files, message};
    } catch (...) {
        stopAll(access);
        throw;
    }
}

} // namespace ShelfRecipeRunner
