/*
 * Edits one recipe without changing its own copy: each edit builds a whole new recipe and hands it
 * to the store, and m_recipe moves on only when setRecipe() is called. The step rows in m_steps
 * run parallel to m_recipe.steps, and the handlers rely on this to turn a row into a step index.
 * Step rows are either updated in place or all rebuilt, depending on whether the sequence of step
 * kinds is unchanged.
 */
#include "views/settings/RecipeEditor.h"

#include "shelf/recipes/ShelfRecipeStore.h"
#include "views/settings/AddStepMenu.h"
#include "views/settings/StepRow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// An empty name becomes a blank, because the section creates its header label and icon only for a
// non-empty header, and setRecipe() needs the label later.
RecipeEditor::RecipeEditor(const ShelfRecipe &recipe, ShelfRecipeStore &store, FolderChooser *chooser,
                           QWidget *parent)
    : SettingsSection(recipe.name.isEmpty() ? QStringLiteral(" ") : recipe.name, {}, parent), m_recipe(recipe),
      m_store(store), m_chooser(chooser)
{
    setObjectName(QStringLiteral("recipeEditor"));
    setHeaderSymbol(recipe.symbol);
    QHBoxLayout *line = nullptr;
    QWidget *nameRow = SettingsSection::layoutRow(&line);
    auto *title = new QLabel(QStringLiteral("Name"), nameRow);
    m_name = new QLineEdit(recipe.name, nameRow);
    m_name->setObjectName(QStringLiteral("recipeNameField"));
    m_name->setAccessibleName(QStringLiteral("Name"));
    title->setBuddy(m_name);
    line->addWidget(title);
    line->addWidget(m_name, 1);
    // textEdited fires for the user's typing but not for setText(), so setRecipe() can fill the
    // field without causing another save.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString &name) { save(name, std::nullopt); });
    addRow(nameRow);
    rebuildSteps();
}

void RecipeEditor::setRecipe(const ShelfRecipe &recipe)
{
    const ShelfRecipe previous = std::exchange(m_recipe, recipe);
    headerLabel()->setText(recipe.name.isEmpty() ? QStringLiteral(" ") : recipe.name);
    // Setting the same text again would move the cursor to the end while the user types.
    if (m_name->text() != recipe.name)
        m_name->setText(recipe.name);
    if (previous.symbol != recipe.symbol)
        setHeaderSymbol(recipe.symbol);
    // Steps of the same kinds in the same places are updated in place; anything else is shown
    // afresh.
    bool sameKinds = previous.steps.size() == recipe.steps.size();
    // Changing a value inside step 2 keeps the rows; swapping two steps of different kinds, or
    // adding one, forces a rebuild.
    for (qsizetype i = 0; sameKinds && i < recipe.steps.size(); ++i)
        sameKinds = previous.steps.at(i).kind == recipe.steps.at(i).kind;
    if (!sameKinds) {
        rebuildSteps();
        return;
    }
    for (qsizetype i = 0; i < m_steps.size(); ++i)
        m_steps.at(i)->setStep(recipe.steps.at(i), int(i + 1));
}

void RecipeEditor::setScripts(const QStringList &scripts)
{
    // Kept as well as passed on, because each rebuild makes a new menu that needs the list again.
    m_scripts = scripts;
    if (m_addStep)
        m_addStep->setScripts(scripts);
}

void RecipeEditor::rebuildSteps()
{
    // Row 0 is the name field, which must survive so that it keeps its text and focus.
    removeRows(1);
    m_steps.clear();
    for (qsizetype i = 0; i < m_recipe.steps.size(); ++i) {
        auto *row = new StepRow(m_recipe.steps.at(i), int(i + 1));
        connect(row, &StepRow::changed, this, [this, row](const ShelfRecipeStep &step) {
            // The index is looked up when the signal arrives, not captured. A row already replaced
            // but not yet deleted gives -1, and its signal is ignored.
            const qsizetype position = m_steps.indexOf(row);
            if (position >= 0)
                save(std::nullopt, replacing(position, step));
        });
        connect(row, &StepRow::removeRequested, this, [this, row] {
            const qsizetype position = m_steps.indexOf(row);
            if (position < 0)
                return;
            QList<ShelfRecipeStep> steps = m_recipe.steps;
            steps.removeAt(position);
            save(std::nullopt, steps);
        });
        m_steps.append(row);
        addRow(row);
    }

    QHBoxLayout *line = nullptr;
    QWidget *actions = SettingsSection::layoutRow(&line);
    // The menu and the delete button are new after each rebuild, so pointers to them must not be
    // kept across one.
    m_addStep = new AddStepMenu(m_chooser, actions);
    m_addStep->setScripts(m_scripts);
    connect(m_addStep, &AddStepMenu::add, this, [this](const ShelfRecipeStep &step) {
        QList<ShelfRecipeStep> steps = m_recipe.steps;
        steps.append(step);
        save(std::nullopt, steps);
    });
    m_delete = new QPushButton(QStringLiteral("Delete Action"), actions);
    m_delete->setObjectName(QStringLiteral("deleteActionButton"));
    m_delete->setFlat(true);
    markDestructive(m_delete);
    connect(m_delete, &QPushButton::clicked, this, [this] { m_store.remove(m_recipe.id); });
    line->addWidget(m_addStep);
    line->addStretch(1);
    line->addWidget(m_delete);
    addRow(actions);
}

// An absent value keeps the current one, but an empty name counts as given: clearing the field
// saves an empty name.
void RecipeEditor::save(const std::optional<QString> &name, const std::optional<QList<ShelfRecipeStep>> &steps)
{
    ShelfRecipe recipe;
    recipe.id = m_recipe.id;
    recipe.name = name.value_or(m_recipe.name);
    recipe.symbol = m_recipe.symbol;
    recipe.steps = steps.value_or(m_recipe.steps);
    m_store.update(recipe);
}

// Works on a copy; the position must be a valid index into the current steps.
QList<ShelfRecipeStep> RecipeEditor::replacing(qsizetype position, const ShelfRecipeStep &step) const
{
    QList<ShelfRecipeStep> steps = m_recipe.steps;
    steps[position] = step;
    return steps;
}
