/*
 * Builds the real menus on a plain QMainWindow's menu bar, over a library model with a fake folder
 * chooser, and drives them by triggering actions. Commands leave the menus in two ways: the view
 * commands change the model directly, while the others come out as signals of the menus, which a
 * spy counts. Going the other way, the model's selection decides whether Copy Path is enabled. The
 * tests look actions up by object name, so renaming one breaks them even when its visible text
 * stays the same.
 */
#include <gtest/gtest.h>

#include "app/LibraryViewModel.h"
#include "support/FakeFolderChooser.h"
#include "views/design/ShortcutText.h"
#include "views/shell/LibraryMenus.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>

namespace {

// Opens the selection setter, which the file views drive in the real window.
class SelectableLibrary : public LibraryViewModel
{
public:
    using LibraryViewModel::LibraryViewModel;
    using LibraryViewModel::setSelectedFileID;
};

class LibraryMenusTest : public ::testing::Test
{
protected:
    // Runs after the members are constructed, so the library already exists when the chooser is
    // put into the environment.
    void SetUp() override { environment.folderChooser = &chooser; }

    // "Menu: Title (Shortcut)" for every command, in menu order.
    QStringList commands() const
    {
        QStringList all;
        for (QAction *menuAction : window.menuBar()->actions()) {
            // A top-level action without a menu would be a null dereference here, so the bar must
            // hold menus only.
            for (QAction *action : menuAction->menu()->actions()) {
                if (action->isSeparator())
                    continue;
                all.append(menuAction->text() + QStringLiteral(": ") + action->text() + QStringLiteral(" (")
                           + shortcutText(action->shortcut()) + QLatin1Char(')'));
            }
        }
        return all;
    }

    // Declaration order matters: the library takes the environment, and the menus take the library
    // and the window's bar. Destruction runs backwards, so the menus go first.
    FakeFolderChooser chooser;
    LibraryEnvironment environment;
    SelectableLibrary library{environment};
    QMainWindow window;
    LibraryMenus menus{library.selection(), library, *window.menuBar()};
};

TEST_F(LibraryMenusTest, MenusHoldTheCommandsWithTheirShortcutsAndNoNewWindow)
{
    // One list comparison covers titles, grouping, order and shortcuts, so moving a command fails
    // as surely as renaming it.
    EXPECT_EQ(commands(),
              (QStringList{
                  QStringLiteral("&File: Add Folder… (Ctrl+Shift+O)"),
                  QStringLiteral("&File: Settings… (Ctrl+,)"),
                  QStringLiteral("&File: Quit (Ctrl+Q)"),
                  QStringLiteral("&Edit: Clipboard History (Ctrl+Shift+V)"),
                  QStringLiteral("&Edit: Add Clipboard to Shelf (Ctrl+Alt+V)"),
                  QStringLiteral("&Edit: Copy Path (Ctrl+Alt+C)"),
                  QStringLiteral("&Edit: Find (Ctrl+F)"),
                  QStringLiteral("&View: Grid (Ctrl+1)"),
                  QStringLiteral("&View: List (Ctrl+2)"),
                  QStringLiteral("&View: Show or Hide Details (Ctrl+I)"),
                  QStringLiteral("&View: Refresh (Ctrl+Shift+R)"),
                  QStringLiteral("&Window: Show or Hide Shelves (Ctrl+Shift+S)"),
                  QStringLiteral("&Window: New Shelf (Ctrl+Alt+N)"),
              }));
    // findChildren searches at any depth, so this also reaches actions owned by the menus under
    // the bar.
    for (QAction *action : window.menuBar()->findChildren<QAction *>()) {
        EXPECT_FALSE(action->text().contains(QStringLiteral("New Window"))) << action->text().toStdString();
        EXPECT_FALSE(action->isCheckable()) << action->text().toStdString();
    }
}

TEST_F(LibraryMenusTest, CopyPathFollowsThePrimarySelection)
{
    QAction *copyPath = menus.action(QStringLiteral("copyPathAction"));
    ASSERT_NE(copyPath, nullptr);
    EXPECT_FALSE(copyPath->isEnabled());
    // A random ID will do: the action depends on there being a selection, not on a file with that
    // ID.
    library.setSelectedFileID(QUuid::createUuid());
    EXPECT_TRUE(copyPath->isEnabled());
    library.setSelectedFileID(std::nullopt);
    EXPECT_FALSE(copyPath->isEnabled());
}

TEST_F(LibraryMenusTest, ViewCommandsSetTheModelAndGridTwiceChangesNothing)
{
    // List, grid, grid gives two changes: the second grid finds the mode already set and must not
    // signal again.
    QSignalSpy modes(&library, &LibraryViewModel::viewModeChanged);
    menus.action(QStringLiteral("listAction"))->trigger();
    EXPECT_EQ(library.viewMode(), ViewMode::list);
    menus.action(QStringLiteral("gridAction"))->trigger();
    menus.action(QStringLiteral("gridAction"))->trigger();
    EXPECT_EQ(library.viewMode(), ViewMode::grid);
    EXPECT_EQ(modes.size(), 2);

    // Reads the starting value first, so the test holds whichever way the details begin.
    const bool shown = library.showInspector();
    menus.action(QStringLiteral("toggleDetailsAction"))->trigger();
    EXPECT_EQ(library.showInspector(), !shown);
}

TEST_F(LibraryMenusTest, OtherCommandsArePassedOn)
{
    // Pairs an action's name with the signal it must emit. The member pointers work because these
    // signals take no arguments.
    const struct
    {
        const char *action;
        void (LibraryMenus::*signal)();
    } cases[] = {
        {"addFolderAction", &LibraryMenus::addFolderRequested},
        {"settingsAction", &LibraryMenus::settingsRequested},
        {"quitAction", &LibraryMenus::quitRequested},
        {"clipboardHistoryAction", &LibraryMenus::clipboardHistoryRequested},
        {"addClipboardToShelfAction", &LibraryMenus::addClipboardToShelfRequested},
        {"findAction", &LibraryMenus::findRequested},
        {"refreshAction", &LibraryMenus::refreshRequested},
        {"toggleShelvesAction", &LibraryMenus::toggleShelvesRequested},
        {"newShelfAction", &LibraryMenus::newShelfRequested},
    };
    for (const auto &[name, signal] : cases) {
        // A new spy for each row starts at zero, so a count of 1 belongs to this action alone.
        QSignalSpy spy(&menus, signal);
        menus.action(QLatin1String(name))->trigger();
        EXPECT_EQ(spy.size(), 1) << name;
    }
}

TEST_F(LibraryMenusTest, CtrlQQuitsFromAnotherWindowOfTheAppToo)
{
    window.show();
    QWidget panel;
    panel.show();
    panel.activateWindow();
    // Shortcuts are matched against the active window, so the key press is only meaningful once
    // the panel is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
    QSignalSpy quit(&menus, &LibraryMenus::quitRequested);
    // The panel is no child of the menus' window. A shortcut limited to its own window would stay
    // silent here; Quit has to reach across the application.
    QTest::keyClick(&panel, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quit.size(), 1);
}

} // namespace
