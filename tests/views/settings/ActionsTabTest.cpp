// The Actions tab over the real recipe store: the editors in the store's order, write-through
// editing that keeps the field being typed in, step rows and their numbers, the Add Step menu,
// new and deleted actions, and the Scripts folder.

#include "SettingsFixture.h"

#include "shelf/model/ExportPreset.h"
#include "support/QtPrinters.h"
#include "views/settings/AddStepMenu.h"
#include "views/settings/RecipeEditor.h"
#include "views/settings/ShelfActionsSettingsTab.h"
#include "views/settings/StepRow.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

// The recipe store, folder chooser and executors come from the settings fixture, and the tab only
// gets pointers to them. Tests therefore change the store on one side and check the tab on the
// other, or the reverse.
class ActionsTabTest : public SettingsFixture
{
protected:
    // Returns the tab once it is shown and its first listing of the Scripts folder is in. The spy
    // is set up before show(), so the signal can't slip by, and waiting on it runs the event loop
    // that delivers the listing.
    std::unique_ptr<ShelfActionsSettingsTab> openTab()
    {
        auto tab = std::make_unique<ShelfActionsSettingsTab>(&recipes, &settingsChooser, &executors.io());
        tab->resize(560, 900);
        QSignalSpy listed(tab.get(), &ShelfActionsSettingsTab::scriptsListed);
        tab->show();
        EXPECT_TRUE(listed.wait(5000)) << "the Scripts folder is listed when the tab shows";
        return tab;
    }

    // An empty list of recipes, stored.
    void removeExamples()
    {
        // Walks over a copy, because remove() changes the store's own list and would upset a loop
        // running over it.
        for (const ShelfRecipe &recipe : QList<ShelfRecipe>(recipes.recipes()))
            recipes.remove(recipe.id);
    }

    // Null if the menu has no such entry or the entry opens no submenu. The tests use the result
    // unchecked, so a wrong title ends in a crash.
    static QMenu *submenu(QMenu *menu, const QString &title)
    {
        QAction *action = entry(menu, title);
        return action ? action->menu() : nullptr;
    }

    // Each step row as "number title field-text".
    static QStringList rows(const RecipeEditor *editor)
    {
        QStringList texts;
        for (const StepRow *row : editor->stepRows())
            texts.append(row->numberLabel()->text() + QLatin1Char(' ') + row->titleLabel()->text()
                         + (row->field() ? QLatin1Char(' ') + row->field()->text() : QString()));
        return texts;
    }
};

} // namespace

TEST_F(ActionsTabTest, OneEditorPerRecipeAndNewActionsAtTheEnd)
{
    auto tab = openTab();
    ASSERT_EQ(tab->editors().size(), recipes.recipes().size());
    EXPECT_EQ(tab->editors().front()->headerLabel()->text(), recipes.recipes().front().name);

    // The recipes are removed behind the open tab's back, and its editors must go with them at
    // once, with no event loop turn in between.
    removeExamples();
    EXPECT_TRUE(tab->editors().isEmpty()) << "only the last section";
    EXPECT_EQ(tab->findChild<SettingsSection *>(QStringLiteral("newActionSection"))->footerLabel()->text(),
              QStringLiteral("Scripts in that folder can be used as a step. They receive the files' paths as arguments."));

    tab->newActionButton()->click();
    tab->newActionButton()->click();
    ASSERT_EQ(recipes.recipes().size(), 2);
    for (const ShelfRecipe &recipe : recipes.recipes()) {
        EXPECT_EQ(recipe.name, QStringLiteral("New Action"));
        EXPECT_EQ(recipe.symbol, QStringLiteral("bolt"));
        EXPECT_TRUE(recipe.steps.isEmpty());
    }
    // Both new actions have the same name and symbol, so their ids are all that tells them apart
    // when one is edited or deleted.
    EXPECT_NE(recipes.recipes().at(0).id, recipes.recipes().at(1).id);
    ASSERT_EQ(tab->editors().size(), 2);
    EXPECT_EQ(tab->editors().at(1)->recipe().id, recipes.recipes().at(1).id) << "the store's order";

    // Deleting asks nothing; its section goes at once.
    tab->editors().front()->deleteButton()->click();
    ASSERT_EQ(recipes.recipes().size(), 1);
    ASSERT_EQ(tab->editors().size(), 1);
    EXPECT_EQ(tab->editors().front()->recipe().id, recipes.recipes().front().id);
}

TEST_F(ActionsTabTest, EveryKeystrokeIsStoredAndTheFieldKeepsItsFocus)
{
    removeExamples();
    auto tab = openTab();
    tab->newActionButton()->click();
    // These pointers are compared again after typing. Each key changes the store, and the tab
    // hears of that; if it answered by building its editors anew, the field would lose focus and
    // cursor after the first letter.
    RecipeEditor *editor = tab->editors().front();
    QLineEdit *name = editor->nameField();
    name->setFocus();
    // With the old name selected, the first key replaces it, so the result is "Photos" alone, with
    // the cursor after its six letters.
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Photos"));
    EXPECT_EQ(recipes.recipes().front().name, QStringLiteral("Photos"));
    EXPECT_EQ(editor->headerLabel()->text(), QStringLiteral("Photos")) << "the header follows as the user types";
    EXPECT_EQ(tab->editors().front(), editor);
    EXPECT_EQ(editor->nameField(), name);
    EXPECT_EQ(tab->focusWidget(), name);
    EXPECT_EQ(name->cursorPosition(), 6);

    // Stored: a new store over the same settings reads it back.
    ShelfRecipeStore reread(settings);
    EXPECT_EQ(reread.recipes().front().name, QStringLiteral("Photos"));
    // An empty name is stored as it is.
    QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(name, Qt::Key_Backspace);
    EXPECT_EQ(recipes.recipes().front().name, QString());
}

TEST_F(ActionsTabTest, StepsAreNumberedEditedAndRemoved)
{
    removeExamples();
    auto tab = openTab();
    tab->newActionButton()->click();
    RecipeEditor *editor = tab->editors().front();
    QMenu *menu = editor->addStepMenu()->stepMenu();
    entry(menu, QStringLiteral("Rename"))->trigger();
    // The menu is asked for again after each added step and not kept from before, as a change to
    // the steps rebuilds it. The same goes for the other tests that add several.
    entry(editor->addStepMenu()->stepMenu(), QStringLiteral("Zip"))->trigger();
    EXPECT_EQ(rows(editor), (QStringList{"1 Rename to {name} {n}", "2 Zip as Shelf {date}"}));
    EXPECT_EQ(editor->stepRows().at(0)->field()->placeholderText(), QStringLiteral("{name} {n}"));
    EXPECT_EQ(editor->stepRows().at(0)->field()->toolTip(),
              QStringLiteral("{name} original name · {n} number · {date} today"));
    EXPECT_EQ(editor->stepRows().at(1)->field()->placeholderText(), QStringLiteral("Shelf {date}"));
    EXPECT_EQ(editor->stepRows().at(1)->removeButton()->accessibleName(), QStringLiteral("Remove step"));

    // Typing in the archive name stores each keystroke in that step only.
    QLineEdit *zipName = editor->stepRows().at(1)->field();
    zipName->setFocus();
    QTest::keyClicks(zipName, QStringLiteral(" v2"));
    EXPECT_EQ(recipes.recipes().front().steps,
              (QList<ShelfRecipeStep>{ShelfRecipeStep::rename(QStringLiteral("{name} {n}")),
                                      ShelfRecipeStep::zip(QStringLiteral("Shelf {date} v2"))}));
    EXPECT_EQ(editor->stepRows().at(1)->field(), zipName);
    EXPECT_EQ(tab->focusWidget(), zipName);

    entry(editor->addStepMenu()->stepMenu(), QStringLiteral("Copy to Clipboard"))->trigger();
    EXPECT_EQ(rows(editor), (QStringList{"1 Rename to {name} {n}", "2 Zip as Shelf {date} v2", "3 Copy"}));
    // Removing the middle of three steps moves the last one up, so "3 Copy" must become "2 Copy":
    // numbers follow the position and aren't kept with the step.
    editor->stepRows().at(1)->removeButton()->click();
    EXPECT_EQ(rows(editor), (QStringList{"1 Rename to {name} {n}", "2 Copy"}));
    EXPECT_EQ(recipes.recipes().front().steps.size(), 2);
}

TEST_F(ActionsTabTest, TheAddStepMenuOffersLimitedResizesFormatsAndScripts)
{
    removeExamples();
    auto tab = openTab();
    tab->newActionButton()->click();
    RecipeEditor *editor = tab->editors().front();
    QMenu *menu = editor->addStepMenu()->stepMenu();
    // The empty title in the list is the separator between the steps that take a choice or a value
    // and the last two.
    EXPECT_EQ(titles(menu), (QStringList{"Resize", "Convert", "Rename", "Zip", "Save to Folder…", "Run Script", "",
                                         "Copy to Clipboard", "Show in Folder"}));

    QStringList resizes;
    for (const ExportPreset &preset : {ExportPreset::email(), ExportPreset::web(), ExportPreset::small()})
        resizes.append(preset.name + QStringLiteral(" — ") + preset.detail);
    EXPECT_EQ(titles(submenu(menu, QStringLiteral("Resize"))), resizes) << "only presets with a pixel limit";
    EXPECT_TRUE(titles(submenu(menu, QStringLiteral("Resize"))).front().startsWith(QStringLiteral("Email — ")));
    EXPECT_EQ(titles(submenu(menu, QStringLiteral("Convert"))), (QStringList{"JPEG", "PNG", "HEIC"}));
    EXPECT_EQ(titles(submenu(menu, QStringLiteral("Run Script"))), QStringList{"No scripts yet"});
    // With no scripts the submenu still has one entry, which says so and can't be chosen; that
    // keeps the user from adding a script step without a script.
    EXPECT_FALSE(submenu(menu, QStringLiteral("Run Script"))->actions().front()->isEnabled());

    // Entry 1 is the web preset, as the list above is in the order email, web, small. The step
    // stores the preset's id, and the row shows its name.
    submenu(menu, QStringLiteral("Resize"))->actions().at(1)->trigger();
    entry(submenu(editor->addStepMenu()->stepMenu(), QStringLiteral("Convert")), QStringLiteral("PNG"))->trigger();
    entry(editor->addStepMenu()->stepMenu(), QStringLiteral("Show in Folder"))->trigger();
    EXPECT_EQ(recipes.recipes().front().steps,
              (QList<ShelfRecipeStep>{ShelfRecipeStep::resize(ExportPreset::web().id),
                                      ShelfRecipeStep::convert(ShelfImageFormat::png),
                                      ShelfRecipeStep::revealInFinder()}));
    EXPECT_EQ(rows(editor), (QStringList{"1 Resize for Web", "2 Convert to PNG", "3 Show in Folder"}));

    // Scripts, listed off the GUI thread when the tab shows; hidden files and folders aren't.
    const QString scripts = ShelfRecipeStore::scriptsFolder();
    // Made only now, after the tab had listed the folder as empty, so the new scripts can't be
    // known without another listing. They are created as b then a and must come out sorted.
    ASSERT_TRUE(QDir().mkpath(scripts + QStringLiteral("/folder")));
    for (const QString &file : {QStringLiteral("b.sh"), QStringLiteral("a.py"), QStringLiteral(".hidden")}) {
        QFile script(scripts + QLatin1Char('/') + file);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    }
    // Hiding and showing the tab is what makes it list the folder again. This needs a spy of its
    // own, as the one in openTab() is gone.
    QSignalSpy listed(tab.get(), &ShelfActionsSettingsTab::scriptsListed);
    tab->hide();
    tab->show();
    ASSERT_TRUE(listed.wait(5000));
    QMenu *run = submenu(editor->addStepMenu()->stepMenu(), QStringLiteral("Run Script"));
    EXPECT_EQ(titles(run), (QStringList{"a.py", "b.sh"}));
    entry(run, QStringLiteral("b.sh"))->trigger();
    EXPECT_EQ(recipes.recipes().front().steps.last(), ShelfRecipeStep::runScript(QStringLiteral("b.sh")));
    // Adding the script step has changed the recipe and with it the menu. The listing has to carry
    // over, because nothing reads the folder again in between.
    EXPECT_EQ(titles(submenu(tab->editors().front()->addStepMenu()->stepMenu(), QStringLiteral("Run Script"))),
              (QStringList{"a.py", "b.sh"})) << "the rebuilt menu keeps the listing";
}

TEST_F(ActionsTabTest, SaveToFolderAddsTheChosenFolderOrNothing)
{
    removeExamples();
    auto tab = openTab();
    tab->newActionButton()->click();
    QTemporaryDir target;
    QDir(target.path()).mkdir(QStringLiteral("Exports"));

    settingsChooser.setAnswer(std::nullopt);
    // Runs the coroutine to its end. To show that nothing was added, the test must know the choice
    // is over; looking at the steps too early would pass for the wrong reason.
    QCoro::waitFor(tab->editors().front()->addStepMenu()->chooseFolder());
    EXPECT_TRUE(recipes.recipes().front().steps.isEmpty()) << "a cancelled choice adds nothing";

    settingsChooser.setAnswer(target.path() + QStringLiteral("/Exports"));
    // Going through the menu leaves no task to wait for, so here the test watches the store until
    // the step turns up.
    entry(tab->editors().front()->addStepMenu()->stepMenu(), QStringLiteral("Save to Folder…"))->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recipes.recipes().front().steps.isEmpty(); }));
    const ShelfRecipeStep step = recipes.recipes().front().steps.front();
    EXPECT_EQ(step.kind, ShelfRecipeStep::Kind::saveToFolder);
    // The row shows just the folder's last name, "Exports", while the bookmark carries what is
    // needed to find the folder again, so it must not be empty.
    EXPECT_EQ(step.displayName, QStringLiteral("Exports"));
    EXPECT_FALSE(step.bookmark.isEmpty());
    EXPECT_EQ(settingsChooser.requests().back().prompt, QStringLiteral("Use Folder"));
    EXPECT_EQ(rows(tab->editors().front()), QStringList{"1 Save to Exports"});
}

TEST_F(ActionsTabTest, OpenScriptsFolderMakesIt)
{
    auto tab = openTab();
    // The tab has listed the folder by now, so this also checks that looking for scripts doesn't
    // create it; only the button does.
    EXPECT_FALSE(QDir(ShelfRecipeStore::scriptsFolder()).exists());
    tab->scriptsFolderButton()->click();
    EXPECT_TRUE(QDir(ShelfRecipeStore::scriptsFolder()).exists());
}

TEST_F(ActionsTabTest, ALongListGetsItsEditorsOverTurnsInTheStoresOrder)
{
    QList<ShelfRecipe> many;
    // One more than three full turns, so the last turn has a single editor to add. With n per turn
    // the tab goes through n, 2n and 3n to 3n + 1.
    for (int i = 0; i < 3 * ShelfActionsSettingsTab::editorsPerTurn + 1; ++i) {
        ShelfRecipe recipe;
        recipe.name = QStringLiteral("Action %1").arg(i);
        recipe.symbol = QStringLiteral("bolt");
        many.append(recipe);
    }
    recipes.setRecipes(many);
    // Never shown: the first editors come from the constructor itself, and the rest need the event
    // loop, which doesn't run before the wait below.
    ShelfActionsSettingsTab tab(&recipes, &settingsChooser, &executors.io());
    EXPECT_EQ(tab.editors().size(), ShelfActionsSettingsTab::editorsPerTurn) << "the first ones at once";
    // An edit while the rest are still to come.
    ShelfRecipe renamed = many.at(1);
    renamed.name = QStringLiteral("Renamed");
    recipes.update(renamed);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab.editors().size() == many.size(); }));
    QStringList names;
    for (const RecipeEditor *editor : tab.editors())
        names.append(editor->headerLabel()->text());
    // Expected names are taken from the store, as the local list still has the old name at index
    // 1.
    QStringList expected;
    for (const ShelfRecipe &recipe : recipes.recipes())
        expected.append(recipe.name);
    EXPECT_EQ(names, expected);
    EXPECT_EQ(names.at(1), QStringLiteral("Renamed"));
}
