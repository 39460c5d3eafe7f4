// The settings window over a real library view model: its six tabs, the Folders tab with its
// remove alert, the appearance of this window only, the default view, the Index tab with its
// confirmation, About, and screenshots of every tab in light and dark.

#include "SettingsFixture.h"

#include "support/Artifacts.h"
#include "support/EventLoopTurns.h"
#include "support/QtPrinters.h"
#include "views/common/MiddleElidedLabel.h"
#include "views/design/Surface.h"
#include "views/settings/AboutTab.h"
#include "views/settings/AppearanceTab.h"
#include "views/settings/FoldersTab.h"
#include "views/settings/IndexTab.h"
#include "views/settings/SettingsView.h"
#include "views/settings/SettingsWindow.h"

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The tests work on the window from outside: they find its parts by object name, accessible name
// or button text, act on them, and then look at the model, the stored defaults and the window
// again.
class SettingsWindowTest : public SettingsFixture
{
protected:
    // The window works on the fixture's model and services, so it has to go before them. A test
    // keeps the returned pointer in a local variable, which is destroyed before the fixture is.
    std::unique_ptr<SettingsWindow> openWindow()
    {
        auto window = std::make_unique<SettingsWindow>(*model, *model, services);
        window->show();
        return window;
    }

    // The texts of a widget's labels, in creation order, without empty ones.
    static QStringList labels(const QWidget *widget)
    {
        QStringList texts;
        for (const QLabel *label : widget->findChildren<QLabel *>())
            if (!label->text().isEmpty())
                texts.append(label->text());
        return texts;
    }

    // The search goes through nested widgets too, so for a whole tab the list includes the buttons
    // inside its rows. Comparing it with a complete list therefore also shows that no further push
    // button is there.
    static QStringList buttons(const QWidget *widget)
    {
        QStringList texts;
        for (const QPushButton *button : widget->findChildren<QPushButton *>())
            texts.append(button->text());
        return texts;
    }

    // Gives the rows that exist at the moment of the call. Rows come and go with the model's
    // folders, so a test asks again after a change instead of keeping an old list.
    static QList<QWidget *> folderRows(const FoldersTab *tab)
    {
        return tab->findChildren<QWidget *>(QStringLiteral("folderRow"));
    }
};

} // namespace

TEST_F(SettingsWindowTest, SixTabsInOrderAtAFixedSizeEachMadeWhenItFirstShows)
{
    auto window = openWindow();
    EXPECT_EQ(window->size(), QSize(560, 520));
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    SettingsView *view = window->view();
    QStringList titles;
    for (int i = 0; i < view->count(); ++i)
        titles.append(view->tabText(i));
    EXPECT_EQ(titles, (QStringList{"Folders", "Appearance", "Shelf", "Actions", "Index", "About"}));
    EXPECT_EQ(view->currentIndex(), 0);
    EXPECT_TRUE(view->isBuilt(SettingsTab::folders));
    for (const SettingsTab tab : {SettingsTab::appearance, SettingsTab::shelf, SettingsTab::actions,
                                  SettingsTab::index, SettingsTab::about})
        EXPECT_FALSE(view->isBuilt(tab)) << int(tab);

    // Actions comes after Shelf in the tab order. Shelf staying unbuilt shows that going to a tab
    // makes that one alone and not those passed on the way.
    view->showTab(SettingsTab::actions);
    EXPECT_TRUE(view->isBuilt(SettingsTab::actions));
    EXPECT_FALSE(view->isBuilt(SettingsTab::shelf));
}

TEST_F(SettingsWindowTest, FolderRowsShowPathLastScanAndReconnect)
{
    auto window = openWindow();
    auto *tab = window->view()->content<FoldersTab>(SettingsTab::folders);
    ASSERT_NE(tab, nullptr);
    EXPECT_TRUE(folderRows(tab).isEmpty());
    EXPECT_EQ(buttons(tab), QStringList{"Add Folder…"}) << "no folders: only Add Folder…";

    // Three folders for the three kinds of row: one scanned and reachable, one that needs
    // reconnecting, and one whose stored state is a word the program doesn't know. They are added
    // after the tab was opened, so the rows must follow the model's reload.
    auto scanned = addRoot(QStringLiteral("/home/me/Documents"), {SeedFile(QStringLiteral("a.txt"))});
    scanned->setLastCompletedScanAt(seedBase());
    auto lost = addRoot(QStringLiteral("/media/usb/Photos"), {});
    lost->setAccessState(AccessState::needsReconnect);
    auto odd = addRoot(QStringLiteral("/home/me/Odd"), {});
    // The raw setter puts in a text that has no AccessState value, as a store could hold it. Such
    // a row has to look like an ordinary one, without the reconnect label or button.
    odd->setAccessStateRaw(QStringLiteral("somethingElse"));
    reload();

    const QList<QWidget *> rows = folderRows(tab);
    ASSERT_EQ(rows.size(), 3);
    QStringList shown;
    for (QWidget *row : rows)
        shown.append(row->accessibleName());
    // The expected order is read from the model and not written out, so this check holds whatever
    // order the model sorts its folders in.
    QStringList names;
    for (const auto &root : model->roots())
        names.append(root->displayName());
    EXPECT_EQ(shown, names) << "the model's order";

    const auto rowOf = [&](const QString &name) {
        for (QWidget *row : rows)
            if (row->accessibleName() == name)
                return row;
        // The cast gives both returns of the lambda the type QWidget *. A bare nullptr has a type
        // of its own, and the return type could not be deduced.
        return static_cast<QWidget *>(nullptr);
    };
    QWidget *documents = rowOf(QStringLiteral("Documents"));
    EXPECT_EQ(documents->findChild<MiddleElidedLabel *>(QStringLiteral("folderPath"))->text(),
              QStringLiteral("/home/me/Documents"));
    auto *lastScan = documents->findChild<QLabel *>(QStringLiteral("folderLastScan"));
    ASSERT_NE(lastScan, nullptr);
    // Just the beginning is compared: the date comes from seedBase(), and whatever the label shows
    // after it is left open.
    EXPECT_TRUE(lastScan->text().startsWith(QStringLiteral("Last scan Jan 1, 2026"))) << qPrintable(lastScan->text());
    EXPECT_EQ(buttons(documents), QStringList{"Remove…"});

    QWidget *photos = rowOf(QStringLiteral("Photos"));
    EXPECT_EQ(photos->findChild<QLabel *>(QStringLiteral("folderLastScan")), nullptr) << "never scanned";
    EXPECT_NE(photos->findChild<QLabel *>(QStringLiteral("folderNeedsReconnect")), nullptr);
    // A folder that needs reconnecting has its extra button before Remove…; the order in the list
    // is the order in which findChildren meets them.
    EXPECT_EQ(buttons(photos), (QStringList{"Reconnect", "Remove…"}));

    QWidget *oddRow = rowOf(QStringLiteral("Odd"));
    EXPECT_EQ(oddRow->findChild<QLabel *>(QStringLiteral("folderNeedsReconnect")), nullptr)
        << "an unknown state needs no reconnecting";
    EXPECT_EQ(buttons(oddRow), QStringList{"Remove…"});

    // Reconnect and Add Folder… ask for a folder without proposing Downloads.
    photos->findChild<QPushButton *>(QStringLiteral("reconnectButton"))->click();
    // Both requests arrive at chooser, not at the settingsChooser that the services hold. The
    // event loop is run before counting, since asking may begin in a later turn than the click.
    tab->findChild<QPushButton *>(QStringLiteral("addFolderButton"))->click();
    EXPECT_TRUE(runDueTurns());
    ASSERT_EQ(chooser.requests().size(), 2);
    // An empty startFolder means that no folder is proposed. The watched folders of the shelf tab
    // differ here: their request starts at Downloads.
    for (const FolderChooser::Request &request : chooser.requests())
        EXPECT_EQ(request.startFolder, std::nullopt);
}

TEST_F(SettingsWindowTest, RemovingAFolderAsksFirstAndOnlyRemoveRemoves)
{
    auto kept = addRoot(QStringLiteral("/home/me/Kept"), {SeedFile(QStringLiteral("k.txt"))});
    auto gone = addRoot(QStringLiteral("/home/me/Gone"), {SeedFile(QStringLiteral("g.txt"))});
    reload();
    auto window = openWindow();
    auto *tab = window->view()->content<FoldersTab>(SettingsTab::folders);
    // Looks the row up afresh at each call, so the button belongs to a row that exists now, even
    // if the rows were made again after an earlier alert.
    const auto removeButtonOf = [&](const QString &name) {
        for (QWidget *row : folderRows(tab))
            if (row->accessibleName() == name)
                return row->findChild<QPushButton *>(QStringLiteral("removeFolderButton"));
        return static_cast<QPushButton *>(nullptr);
    };

    // Cancel, then closing the alert without a button: nothing goes.
    for (const bool cancelButton : {true, false}) {
        // Two rounds over the same folder: the first presses Cancel, the second calls reject(),
        // which is what closing the dialog or pressing Escape leads to. The second round also
        // shows that the alert can be opened again after a cancelled one.
        removeButtonOf(QStringLiteral("Gone"))->click();
        QMessageBox *alert = tab->removeAlert();
        ASSERT_NE(alert, nullptr);
        EXPECT_TRUE(alert->isVisible());
        EXPECT_EQ(alert->text(), QStringLiteral("Remove this folder from Kavvo?"));
        EXPECT_EQ(alert->informativeText(), QStringLiteral("Your files will stay where they are."));
        // The folder in question is remembered while the alert is open and forgotten as soon as it
        // is answered, whichever way. A root left pending would be there for a later answer to act
        // on.
        EXPECT_EQ(tab->rootPendingRemoval(), gone);
        if (cancelButton)
            alertButton(alert, QStringLiteral("Cancel"))->click();
        else
            alert->reject();
        EXPECT_EQ(tab->rootPendingRemoval(), nullptr);
        // Due turns are run before counting, so a removal that was merely queued by the dismissed
        // alert would still be caught.
        EXPECT_TRUE(runDueTurns());
        EXPECT_EQ(model->roots().size(), 2);
    }

    removeButtonOf(QStringLiteral("Gone"))->click();
    ASSERT_NE(tab->removeAlert(), nullptr);
    alertButton(tab->removeAlert(), QStringLiteral("Remove"))->click();
    EXPECT_EQ(tab->rootPendingRemoval(), nullptr);
    // The removal finishes in later turns of the event loop, so the test waits for the model to
    // lose the folder and then, separately, for the tab to drop its row.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->roots().size() == 1; }));
    EXPECT_EQ(model->roots().front(), kept);
    ASSERT_TRUE(QTest::qWaitFor([&] { return folderRows(tab).size() == 1; }));
    EXPECT_EQ(folderRows(tab).front()->accessibleName(), QStringLiteral("Kept"));
}

TEST_F(SettingsWindowTest, TheStoredAppearanceColoursThisWindowOnly)
{
    // A second window as a control: it must keep its colours through each change below. The
    // desktop's darkness is measured and not assumed, so the test holds on a light or a dark
    // desktop.
    QWidget other;
    other.show();
    const bool desktopDark = Surface::isDark(other.palette());
    auto window = openWindow();
    auto *tab = window->view()->content<AppearanceTab>(SettingsTab::appearance);
    EXPECT_EQ(tab->appearancePicker()->currentText(), QStringLiteral("System"));

    struct Case
    {
        QString stored;
        std::optional<bool> dark; // none: as the desktop
    };
    for (const Case &each : {Case{"dark", true}, Case{"light", false}, Case{"sepia", std::nullopt},
                             Case{"system", std::nullopt}}) {
        // Written straight to the defaults, not through the picker, so the open window has to
        // notice the change itself. The order matters: "sepia" follows "light", so on a dark
        // desktop a window that just ignored the unknown value would stay light and fail.
        defaults.setString(QStringLiteral("appearance"), each.stored);
        // For "dark" the case's own value is expected; for "sepia" and "system" the case has none,
        // and value_or falls back to what the desktop showed at the start.
        EXPECT_EQ(Surface::isDark(window->palette()), each.dark.value_or(desktopDark)) << qPrintable(each.stored);
        EXPECT_EQ(Surface::isDark(other.palette()), desktopDark) << "other windows keep the desktop's colours";
    }
    EXPECT_EQ(tab->appearancePicker()->currentText(), QStringLiteral("System")) << "an unknown value shows as System";

    // The other direction: index 2 is Dark, and choosing it must both store the word "dark" and
    // recolour the open window.
    choose(tab->appearancePicker(), 2);
    EXPECT_EQ(defaults.stringValue(QStringLiteral("appearance")), QStringLiteral("dark"));
    EXPECT_TRUE(Surface::isDark(window->palette()));
}

TEST_F(SettingsWindowTest, TheDefaultViewActsOnlyWhenChosen)
{
    // Stored before the window is made, so the picker starts on List while the model is still on
    // grid. The setting and the current view may differ until the user chooses something.
    defaults.setString(QStringLiteral("defaultViewMode"), QStringLiteral("list"));
    auto window = openWindow();
    auto *tab = window->view()->content<AppearanceTab>(SettingsTab::appearance);
    EXPECT_EQ(tab->defaultViewPicker()->currentText(), QStringLiteral("List"));
    EXPECT_EQ(model->viewMode(), ViewMode::grid) << "opening the tab changes nothing";

    // Made after the tab was opened, so it counts the two choices below and nothing from the
    // opening. Exactly 2 also means that a choice doesn't report its change twice.
    QSignalSpy changes(model.get(), &LibraryViewModel::viewModeChanged);
    // The picker already stands on List, so setting index 1 changes nothing in it. The view
    // changes through the activated signal alone, which is why a tab that listened for a changed
    // index would fail here.
    choose(tab->defaultViewPicker(), 1);
    EXPECT_EQ(model->viewMode(), ViewMode::list);
    choose(tab->defaultViewPicker(), 0);
    EXPECT_EQ(model->viewMode(), ViewMode::grid);
    EXPECT_EQ(changes.size(), 2);
    EXPECT_EQ(defaults.stringValue(QStringLiteral("defaultViewMode")), QStringLiteral("grid"));
}

TEST_F(SettingsWindowTest, IndexShowsTheLibrarysTotalNotTheShownList)
{
    // 1,200 text files and one image make 1,201, enough to show the thousands separator. The
    // single image gives a category whose list is far shorter than the total.
    QList<SeedFile> seeds;
    for (int i = 0; i < 1'200; ++i)
        seeds.append(SeedFile(QStringLiteral("doc%1.txt").arg(i)));
    seeds.append(SeedFile(QStringLiteral("one.png"), 1'000, 1, FileCategory::images));
    addRoot(QStringLiteral("/home/me/Big"), seeds);
    auto window = openWindow();
    auto *tab = window->view()->content<IndexTab>(SettingsTab::index);
    // The files are in the store by now, but the model has not been reloaded since they were
    // added, so the total is still 0. The reload below must update the tab that is already open.
    EXPECT_EQ(tab->indexedFilesValue()->text(), QStringLiteral("0")) << "an empty library";
    reload();
    EXPECT_EQ(tab->indexedFilesValue()->text(), QStringLiteral("1,201"));
    model->selectCategory(FileCategory::images);
    // The narrower list arrives later, so the test waits until it is down to the one image.
    // Checking the total earlier could pass merely because nothing had changed yet.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->files().size() == 1; }));
    EXPECT_EQ(tab->indexedFilesValue()->text(), QStringLiteral("1,201")) << "a narrower list changes nothing";

    // isVisibleTo asks whether the row would show if the tab did. isVisible would also depend on
    // which tab is in front.
    EXPECT_FALSE(tab->statusRow()->isVisibleTo(tab));
    model->setIsIndexing(true);
    EXPECT_TRUE(tab->statusRow()->isVisibleTo(tab));
    // While the model indexes without a message, the row has a text of its own; the message set
    // next replaces it. The row goes away again when indexing ends.
    EXPECT_EQ(tab->statusValue()->text(), QStringLiteral("Scanning…"));
    model->setIndexingMessage(QStringLiteral("Scanning · 12 files found"));
    EXPECT_EQ(tab->statusValue()->text(), QStringLiteral("Scanning · 12 files found"));
    model->setIsIndexing(false);
    EXPECT_FALSE(tab->statusRow()->isVisibleTo(tab));
}

TEST_F(SettingsWindowTest, RefreshRescansAndClearingCachesAsksFirst)
{
    // The folder is not on disk: a rescan finds that it needs reconnecting.
    auto root = addRoot(QStringLiteral("/nowhere/Missing"), {SeedFile(QStringLiteral("m.txt"))});
    reload();
    auto window = openWindow();
    auto *tab = window->view()->content<IndexTab>(SettingsTab::index);
    EXPECT_EQ(buttons(tab), (QStringList{"Refresh all folders", "Clear recognized text and caches…"}));
    tab->findChild<QPushButton *>(QStringLiteral("refreshButton"))->click();
    // Clicking Refresh starts work that ends in later turns. The changed access state is the proof
    // that the folder was really looked at, since nothing in the test sets it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return root->accessState() == AccessState::needsReconnect; }));

    auto *clear = tab->findChild<QPushButton *>(QStringLiteral("clearCachesButton"));
    clear->click();
    QMessageBox *confirmation = tab->clearConfirmation();
    ASSERT_NE(confirmation, nullptr);
    EXPECT_EQ(confirmation->text(), QStringLiteral("Clear derived caches?"));
    EXPECT_EQ(confirmation->informativeText(),
              QStringLiteral("Original files and the saved file list stay intact. Recognized text and preview caches "
                             "are cleared, then Kavvo rebuilds them from your folders."));
    alertButton(confirmation, QStringLiteral("Cancel"))->click();
    EXPECT_TRUE(runDueTurns());
    // Clearing announces itself through the status message, as the last step shows, so a message
    // that is still missing after the due turns means that Cancel started nothing.
    EXPECT_EQ(model->statusMessage(), std::nullopt);

    // The second click asks again, and its confirmation is fetched anew: the pointer from the
    // first round belongs to a box that was already answered.
    clear->click();
    alertButton(tab->clearConfirmation(), QStringLiteral("Clear and rebuild"))->click();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return model->statusMessage() == QStringLiteral("Derived content cleared. Rebuilding the index…"); }));
}

TEST_F(SettingsWindowTest, AboutFallsBackToTheFirstVersionAndBuild)
{
    struct Case
    {
        QString given, version, build;
    };
    // Without a version the two texts differ, "0.1.0" and "1". With one given, the build text is
    // that same version and not a number taken out of it.
    for (const Case &each : {Case{"", "0.1.0", "1"}, Case{"2.4.1", "2.4.1", "2.4.1"}}) {
        EXPECT_EQ(AboutTab::versionText(each.given), each.version);
        EXPECT_EQ(AboutTab::buildText(each.given), each.build);
    }
    auto window = openWindow();
    QWidget *about = window->view()->content(SettingsTab::about);
    EXPECT_TRUE(labels(about).contains(QStringLiteral("Kavvo indexes only folders you choose. Files never leave your computer.")));
    // The expected text goes through versionText as well, because the test program may have no
    // version set; the label then has to show the fallback.
    EXPECT_EQ(about->findChild<QLabel *>(QStringLiteral("versionValue"))->text(),
              AboutTab::versionText(QCoreApplication::applicationVersion()));
}

TEST_F(SettingsWindowTest, ScreenshotsOfEveryTabInLightAndDark)
{
    // Without a folder to write to, the test is skipped and not passed, so a run shows that no
    // pictures were made.
    if (qEnvironmentVariableIsEmpty("KAVVO_TEST_ARTIFACTS"))
        GTEST_SKIP() << "screenshots only when KAVVO_TEST_ARTIFACTS names a folder";
    // From here to the opening of the window the stores are filled so that the tabs have something
    // to show: a scanned folder, one with a long name that needs reconnecting, ignored
    // applications, a watched folder and a recipe with several steps.
    auto documents = addRoot(QStringLiteral("/home/me/Documents"), {SeedFile(QStringLiteral("a.txt"))});
    documents->setLastCompletedScanAt(seedBase());
    addRoot(QStringLiteral("/media/usb/Photos from the holiday in a long folder name"), {})
        ->setAccessState(AccessState::needsReconnect);
    reload();
    history.insertIgnoredBundleID(QStringLiteral("org.keepassxc.KeePassXC"));
    history.insertIgnoredBundleID(QStringLiteral("com.example.Vault"));
    QTemporaryDir downloads;
    watchedFolders.add(downloads.path());
    // One of the two ignored ids gets a name and the other has none, so the picture shows both
    // kinds of row.
    apps.names.insert(QStringLiteral("org.keepassxc.KeePassXC"), QStringLiteral("KeePassXC"));
    // A copy is changed and handed back through update(). front() needs a store that already has a
    // recipe, which it must have in a fresh home.
    ShelfRecipe recipe = recipes.recipes().front();
    recipe.steps.append(ShelfRecipeStep::rename(QStringLiteral("{name}-small")));
    recipe.steps.append(ShelfRecipeStep::copyToClipboard());
    recipes.update(recipe);
    auto window = openWindow();
    for (const QString &appearance : {QStringLiteral("light"), QStringLiteral("dark")}) {
        // The open window recolours itself when the stored value changes, so one window serves
        // both rounds.
        defaults.setString(QStringLiteral("appearance"), appearance);
        for (int i = 0; i < window->view()->count(); ++i) {
            window->view()->setCurrentIndex(i);
            // Lets the tab just selected be laid out and painted before its picture is taken.
            QApplication::processEvents();
            // For the first tab in light this gives "settings-1-light-folders". The leading number
            // keeps the pictures in tab order when sorted by name.
            const QString name = QStringLiteral("settings-%1-%2-").arg(i + 1).arg(appearance)
                + window->view()->tabText(i).toLower();
            saveArtifact(*window, name);
            // The long tabs once more at their end.
            if (auto *page = window->view()->currentWidget()->findChild<QScrollArea *>();
                page && page->verticalScrollBar()->maximum() > 0) {
                // Reached if the page has a scroll area whose content is longer than its view.
                // With a maximum of 0 everything fits, and the first picture already shows it.
                page->verticalScrollBar()->setValue(page->verticalScrollBar()->maximum());
                QApplication::processEvents();
                saveArtifact(*window, name + QStringLiteral("-end"));
                // Back to the top, because the same page is pictured again in the dark round and
                // its first picture must show the beginning.
                page->verticalScrollBar()->setValue(0);
            }
        }
    }
}
