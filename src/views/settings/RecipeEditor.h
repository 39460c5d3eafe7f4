#pragma once

#include "shelf/recipes/ShelfRecipe.h"
#include "views/settings/SettingsSection.h"

#include <QList>
#include <QStringList>

#include <optional>

class AddStepMenu;
class FolderChooser;
class QLineEdit;
class QPushButton;
class ShelfRecipeStore;
class StepRow;

// The section of one recipe in the Actions tab: its name, its numbered steps and the "Add Step"
// menu, and "Delete Action". Every edit is written through to the store at once; the store's
// new list comes back through setRecipe, which updates the rows in place so that a field being
// typed in keeps its focus.
class RecipeEditor : public SettingsSection
{
    Q_OBJECT

public:
    RecipeEditor(const ShelfRecipe &recipe, ShelfRecipeStore &store, FolderChooser *chooser,
                 QWidget *parent = nullptr);

    const ShelfRecipe &recipe() const { return m_recipe; }
    // Shows the recipe as the store now holds it.
    void setRecipe(const ShelfRecipe &recipe);
    void setScripts(const QStringList &scripts);

    QLineEdit *nameField() const { return m_name; }
    const QList<StepRow *> &stepRows() const { return m_steps; }
    AddStepMenu *addStepMenu() const { return m_addStep; }
    QPushButton *deleteButton() const { return m_delete; }

private:
    // Writes the recipe with the given name and steps (the current ones where none is given).
    void save(const std::optional<QString> &name, const std::optional<QList<ShelfRecipeStep>> &steps);
    // The recipe's steps with the one at `position` replaced.
    QList<ShelfRecipeStep> replacing(qsizetype position, const ShelfRecipeStep &step) const;
    void rebuildSteps();

    ShelfRecipe m_recipe;
    ShelfRecipeStore &m_store;
    FolderChooser *m_chooser;
    QStringList m_scripts;
    QLineEdit *m_name = nullptr;
    QList<StepRow *> m_steps;
    AddStepMenu *m_addStep = nullptr;
    QPushButton *m_delete = nullptr;
};
