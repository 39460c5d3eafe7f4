#pragma once

#include "shelf/model/ShelfItem.h"
#include "shelf/recipes/ShelfRecipe.h"

#include <QList>

#include <optional>

class ShelfRecipeStore;
class ShelfStore;

// What the shelf views reach of recipes: the user's list (its `recipesChanged` keeps tiles and
// menus current) and a run over a shelf. The shelves' feeds provide it; views given none show
// no recipes.
class ShelfRecipeActions
{
public:
    virtual ~ShelfRecipeActions() = default;

    virtual ShelfRecipeStore &recipes() = 0;
    // Runs `recipe` over exactly `only` when given, else over the shelf's selection in shelf
    // order, else over all its items; returns at once and reports on the shelf.
    virtual void run(const ShelfRecipe &recipe, ShelfStore &shelf, std::optional<QList<ShelfItem>> only) = 0;
};
