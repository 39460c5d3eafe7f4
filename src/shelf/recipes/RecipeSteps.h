#pragma once

#include "shelf/recipes/RecipeEnvironment.h"
#include "shelf/recipes/RecipeRunState.h"
#include "shelf/recipes/ShelfRecipeStep.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

// What each step of a recipe does to the run's files. Runs on the GUI thread, handing every
// file operation, conversion and script to other threads; the copy and reveal steps use the
// clipboard and the desktop here.
namespace RecipeSteps {

// The state after the step. `folder` is the step's own folder, made only by the steps that
// write (resize, convert, rename, zip, run script); the folders whose access the run opened
// are added to `access`, which must outlive the step. Throws ShelfRecipeError or the export
// engine's ShelfExportError.
QCoro::Task<RecipeRunState> apply(ShelfRecipeStep step, RecipeRunState state, QString folder, QStringList *access,
                                  RecipeEnvironment environment);

} // namespace RecipeSteps
