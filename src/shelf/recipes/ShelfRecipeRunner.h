#pragma once

#include "shelf/model/ShelfItem.h"
#include "shelf/recipes/RecipeEnvironment.h"
#include "shelf/recipes/ShelfRecipe.h"
#include "shelf/recipes/ShelfRecipeResult.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <atomic>
#include <memory>

// Runs a recipe over shelf items. Every file a run writes goes into a fresh work folder of the
// cache ("start" for the files made from the items, "step-<n>" for step n), or into the folder a
// save step names; a user's own file is only read, and one that no step had to write is passed
// on as it is. The coroutine lives on the GUI thread and only waits there: file work, images and
// scripts run on other threads. Keeps nothing between runs; two runs never share a folder.
namespace ShelfRecipeRunner {

// The run's files and notice ("3 files ready", "1 file ready", or the last step's own). Throws
// ShelfRecipeError (nothingToProcess for no items, with no folder made, or when a step leaves
// no files), the export engine's ShelfExportError, or RecipeCancelled when `cancelled` is set
// before a step begins; a running step always finishes. On a failure the files written so far
// stay. Folder access opened by the run is closed however it ends.
QCoro::Task<ShelfRecipeResult> run(ShelfRecipe recipe, QList<ShelfItem> items, RecipeEnvironment environment,
                                   std::shared_ptr<std::atomic_bool> cancelled = nullptr);

} // namespace ShelfRecipeRunner
