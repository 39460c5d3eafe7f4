/*
 * Builds the File, Edit, View and Window menus and turns their actions into requests. Most actions
 * emit a signal for the owner to connect, while the view modes and the details toggle go straight
 * to the library commands. Copy Path is the one action whose enabled state is managed here, from
 * the selection state. Object names given at creation serve as keys for looking an action up
 * later.
 */
#include "views/shell/LibraryMenus.h"

#include "app/LibraryCommands.h"
#include "app/SelectionState.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace {

// Returns the action so that the caller can connect it or adjust it further. The menu owns it, so
// nobody has to delete it.
QAction *addCommand(QMenu *menu, const QString &name, const QString &title, const QKeySequence &shortcut)
{
    QAction *action = menu->addAction(title);
    action->setObjectName(name);
    action->setShortcut(shortcut);
    return action;
}

} // namespace

// The bar is the parent, so this object is deleted with it and the references to the bar and the
// actions in its menus share that lifetime. The selection and the commands are only referenced and
// must outlive it.
LibraryMenus::LibraryMenus(const SelectionState &selection, LibraryCommands &commands, QMenuBar &bar)
    : QObject(&bar), m_selection(selection), m_commands(commands), m_bar(bar)
{
    QMenu *file = bar.addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("fileMenu"));
    connect(addCommand(file, QStringLiteral("addFolderAction"), QStringLiteral("Add Folder…"),
                       QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O)),
            &QAction::triggered, this, &LibraryMenus::addFolderRequested);
    file->addSeparator();
    QAction *settings = addCommand(file, QStringLiteral("settingsAction"), QStringLiteral("Settings…"),
                                   QKeySequence(Qt::CTRL | Qt::Key_Comma));
    // With the default role Qt guesses from the text and, on macOS, moves entries such as Settings
    // and Quit into the application menu. NoRole keeps them where they are added.
    settings->setMenuRole(QAction::NoRole);
    connect(settings, &QAction::triggered, this, &LibraryMenus::settingsRequested);
    file->addSeparator();
    QAction *quit =
        addCommand(file, QStringLiteral("quitAction"), QStringLiteral("Quit"), QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setMenuRole(QAction::NoRole);
    // Ctrl+Q quits from every window of the app while the library window is open: a shelf or
    // the clipboard panel in front included.
    quit->setShortcutContext(Qt::ApplicationShortcut);
    connect(quit, &QAction::triggered, this, &LibraryMenus::quitRequested);

    QMenu *edit = bar.addMenu(QStringLiteral("&Edit"));
    edit->setObjectName(QStringLiteral("editMenu"));
    connect(addCommand(edit, QStringLiteral("clipboardHistoryAction"), QStringLiteral("Clipboard History"),
                       QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V)),
            &QAction::triggered, this, &LibraryMenus::clipboardHistoryRequested);
    connect(addCommand(edit, QStringLiteral("addClipboardToShelfAction"), QStringLiteral("Add Clipboard to Shelf"),
                       QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_V)),
            &QAction::triggered, this, &LibraryMenus::addClipboardToShelfRequested);
    edit->addSeparator();
    QAction *copyPath = addCommand(edit, QStringLiteral("copyPathAction"), QStringLiteral("Copy Path"),
                                   QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_C));
    // Only the request goes out from here. The path itself is copied by whoever is connected to
    // the signal.
    connect(copyPath, &QAction::triggered, this, &LibraryMenus::copyPathRequested);
    // Copy Path follows the primary selection: enabled exactly while there is one.
    const auto followSelection = [this, copyPath] { copyPath->setEnabled(m_selection.selectedFileID().has_value()); };
    // The action is the context object, so the connection ends when the action is destroyed and
    // the handler never reaches a deleted one. Changes that leave the primary selection alone are
    // ignored.
    connect(&m_selection, &SelectionState::changed, copyPath, [followSelection](SelectionState::Changes what) {
        if (what & SelectionState::Change::primary)
            followSelection();
    });
    // The signal reports changes only, so the state at start-up has to be read once. Without this
    // the action would stay enabled with nothing selected.
    followSelection();
    edit->addSeparator();
    // Uses the platform's standard key for Find, unlike the fixed key combinations of the other
    // commands.
    connect(addCommand(edit, QStringLiteral("findAction"), QStringLiteral("Find"), QKeySequence(QKeySequence::Find)),
            &QAction::triggered, this, &LibraryMenus::findRequested);

    QMenu *view = bar.addMenu(QStringLiteral("&View"));
    view->setObjectName(QStringLiteral("viewMenu"));
    // Each of the two modes has its own command that sets it outright, so choosing the mode
    // already in use asks for the same mode again and does not switch to the other.
    connect(addCommand(view, QStringLiteral("gridAction"), QStringLiteral("Grid"), QKeySequence(Qt::CTRL | Qt::Key_1)),
            &QAction::triggered, this, [this] { m_commands.setViewMode(ViewMode::grid); });
    connect(addCommand(view, QStringLiteral("listAction"), QStringLiteral("List"), QKeySequence(Qt::CTRL | Qt::Key_2)),
            &QAction::triggered, this, [this] { m_commands.setViewMode(ViewMode::list); });
    // A toggle with one fixed title for both directions, so the text needs no update when the
    // details open or close.
    connect(addCommand(view, QStringLiteral("toggleDetailsAction"), QStringLiteral("Show or Hide Details"),
                       QKeySequence(Qt::CTRL | Qt::Key_I)),
            &QAction::triggered, this, [this] { m_commands.toggleInspector(); });
    connect(addCommand(view, QStringLiteral("refreshAction"), QStringLiteral("Refresh"),
                       QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R)),
            &QAction::triggered, this, &LibraryMenus::refreshRequested);

    QMenu *window = bar.addMenu(QStringLiteral("&Window"));
    window->setObjectName(QStringLiteral("windowMenu"));
    connect(addCommand(window, QStringLiteral("toggleShelvesAction"), QStringLiteral("Show or Hide Shelves"),
                       QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)),
            &QAction::triggered, this, &LibraryMenus::toggleShelvesRequested);
    connect(addCommand(window, QStringLiteral("newShelfAction"), QStringLiteral("New Shelf"),
                       QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_N)),
            &QAction::triggered, this, &LibraryMenus::newShelfRequested);
}

// Searches the bar's descendants by object name, which reaches the actions because they are
// children of the menus and the menus are children of the bar. For example, "quitAction" finds the
// Quit entry. An unknown name gives null, so callers must use the exact name set above.
QAction *LibraryMenus::action(const QString &name) const
{
    return m_bar.findChild<QAction *>(name);
}
