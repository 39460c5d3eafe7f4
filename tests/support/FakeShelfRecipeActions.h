#pragma once

#include "platform/core/Defaults.h"
#include "platform/core/Settings.h"
#include "shelf/model/ShelfStore.h"
#include "shelf/recipes/ShelfRecipeActions.h"
#include "shelf/recipes/ShelfRecipeStore.h"

#include <QList>
#include <QTemporaryDir>

// Recipe actions over a store of recipes in a temporary settings file; runs are recorded
// ("Resize on <shelf name> only 2", "Resize on <shelf name> all") instead of carried out.
class FakeShelfRecipeActions : public ShelfRecipeActions
{
public:
    FakeShelfRecipeActions()
        : m_defaults(m_folder.filePath(QStringLiteral("settings.conf"))), m_settings(m_defaults), m_store(m_settings)
    {
        m_store.setRecipes({});
    }

    // Sets `count` recipes named "Recipe 1" … "Recipe N".
    void setCount(int count)
    {
        QList<ShelfRecipe> list;
        for (int i = 1; i <= count; ++i) {
            ShelfRecipe recipe;
            recipe.name = QStringLiteral("Recipe %1").arg(i);
            recipe.symbol = QStringLiteral("bolt");
            list.append(recipe);
        }
        m_store.setRecipes(list);
    }

    ShelfRecipeStore &recipes() override { return m_store; }

    void run(const ShelfRecipe &recipe, ShelfStore &shelf, std::optional<QList<ShelfItem>> only) override
    {
        runs.append(recipe.name + QStringLiteral(" on ") + shelf.displayName()
                    + (only ? QStringLiteral(" only %1").arg(only->size()) : QStringLiteral(" all")));
    }

    QStringList runs;

private:
    QTemporaryDir m_folder;
    Defaults m_defaults;
    Settings m_settings;
    ShelfRecipeStore m_store;
};
