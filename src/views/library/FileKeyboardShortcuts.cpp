/*
 * Watches the application's events and turns key presses in one library window into library
 * commands. decide picks the action from the focus, the key and a snapshot made by stateOf, and
 * changes nothing; perform carries the action out. A key can arrive first as a shortcut override
 * and then as a press, and both go through decide, so one rule claims and acts. Left releases in
 * the window are only observed: they still reach their widgets and are reported to the library
 * after a delay.
 */
#include "views/library/FileKeyboardShortcuts.h"

#include "app/LibraryCommands.h"
#include "app/LibraryPage.h"
#include "app/LibraryQueries.h"
#include "app/LibraryState.h"
#include "platform/core/Clock.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequenceEdit>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTextEdit>
#include <QTreeView>

namespace {

// X11's Lock modifier bit in a key event's native modifier state.
constexpr quint32 kX11LockMask = 0x2;

// Whether the focused widget takes typed text, so that the keys belong to it.
bool takesText(const QWidget *widget)
{
    if (!widget)
        return false;
    // Judged by type alone, so a read-only text field counts as well.
    if (qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QTextEdit *>(widget)
        || qobject_cast<const QPlainTextEdit *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget)
        || qobject_cast<const QKeySequenceEdit *>(widget))
        return true;
    // A combo box with a fixed list leaves its keys to the shortcuts.
    if (const auto *combo = qobject_cast<const QComboBox *>(widget))
        return combo->isEditable();
    return false;
}

bool capsLockOn(const QKeyEvent &event)
{
    // The mask has this meaning only in X11's modifier state; on other platforms Caps Lock counts
    // as off.
    return QGuiApplication::platformName() == QLatin1String("xcb") && (event.nativeModifiers() & kX11LockMask);
}

// A list of rows: a click there is the list's own business.
bool isRowList(const QWidget *widget)
{
    // Goes up through the parents, because a click lands on a view's viewport or a widget inside
    // it, not on the view itself.
    for (; widget; widget = widget->parentWidget()) {
        if (qobject_cast<const QTableView *>(widget) || qobject_cast<const QTreeView *>(widget))
            return true;
    }
    return false;
}

bool modalOpen()
{
    // Popups count too, so an open menu keeps its keys.
    return QApplication::activeModalWidget() != nullptr || QApplication::activePopupWidget() != nullptr;
}

} // namespace

FileKeyboardShortcuts *FileKeyboardShortcuts::install(const LibraryState &state, LibraryCommands &commands,
                                                      const LibraryQueries &queries, QWidget *window)
{
    return install(state, commands, queries, window, state.clock());
}

FileKeyboardShortcuts *FileKeyboardShortcuts::install(const LibraryState &state, LibraryCommands &commands,
                                                      const LibraryQueries &queries, QWidget *window, Clock &clock)
{
    if (!window)
        return nullptr;
    // One filter per window: a second call gets the first one back, and its other arguments go
    // unused.
    if (auto *existing = window->findChild<FileKeyboardShortcuts *>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    auto *filter = new FileKeyboardShortcuts(state, commands, queries, window, clock);
    // On the application the filter sees events for other windows as well, hence the window tests
    // in decide and mouseReleased.
    qApp->installEventFilter(filter);
    return filter;
}

void FileKeyboardShortcuts::remove(QWidget *window)
{
    // Deleting the filter also takes it off the application. With none installed the pointer is
    // null and nothing happens.
    if (window)
        delete window->findChild<FileKeyboardShortcuts *>(QString(), Qt::FindDirectChildrenOnly);
}

// The window is the parent, so it owns the filter, and install and remove find it among the
// window's children.
FileKeyboardShortcuts::FileKeyboardShortcuts(const LibraryState &state, LibraryCommands &commands,
                                             const LibraryQueries &queries, QWidget *window, Clock &clock)
    : QObject(window), m_state(&state), m_commands(commands), m_queries(queries), m_window(window), m_clock(clock)
{
    setObjectName(QStringLiteral("fileKeyboardShortcuts"));
}

LibraryKeys::State FileKeyboardShortcuts::stateOf(const LibraryState &library, const LibraryQueries &queries)
{
    LibraryKeys::State state;
    state.showsFileBrowser = LibraryPage::showsFileBrowser(library.navigation(), library.results());
    state.canUndoTrash = library.canUndoTrash();
    state.hasSelectedFiles = !queries.selectedFiles().isEmpty();
    state.isSelectionMode = library.selection().isSelectionMode();
    state.selectedCount = library.selection().selectedFileIDs().size();
    state.hasPrimary = library.selection().selectedFileID().has_value();
    return state;
}

void FileKeyboardShortcuts::perform(const LibraryState &state, LibraryCommands &library, LibraryKeys::Action action)
{
    using LibraryKeys::Action;
    switch (action) {
    case Action::none:
        break;
    case Action::selectAll:
        library.selectAll();
        break;
    case Action::undoTrash:
        library.undoTrash();
        break;
    case Action::openSelected:
        library.openSelected();
        break;
    case Action::trashSelected:
        library.requestTrashSelected();
        break;
    case Action::endSelectionMode:
        library.endSelectionMode();
        break;
    case Action::keepPrimaryOnly:
        // Selecting the primary file alone drops the others; without one, this is the same call as
        // clearSelection below.
        library.select(state.selection().selectedFileID());
        break;
    case Action::clearSelection:
        library.select(std::nullopt);
        break;
    }
}

bool FileKeyboardShortcuts::isOwnWindowActive() const
{
    // activeWindow is null while another program is in front, so a null m_window would match it
    // without the first test.
    return m_window && QApplication::activeWindow() == m_window;
}

LibraryKeys::Action FileKeyboardShortcuts::decide(QObject *watched, const QKeyEvent &event) const
{
    // Qt also delivers a key to the native QWindow, which is no widget; the cast keeps that
    // delivery from acting too.
    const auto *target = qobject_cast<const QWidget *>(watched);
    LibraryKeys::Focus focus;
    focus.inLibraryWindow = target && target->window() == m_window && isOwnWindowActive();
    if (!focus.inLibraryWindow)
        return LibraryKeys::Action::none;
    // Asks the focused widget, not the watched one: a key that a text field ignores is offered to
    // its parents and seen here again for each.
    focus.editingText = takesText(QApplication::focusWidget());
    focus.modalOpen = modalOpen();
    // Typing elsewhere costs no look at the model.
    if (focus.editingText || focus.modalOpen || !LibraryKeys::concerns(event.key()))
        return LibraryKeys::Action::none;
    return LibraryKeys::decide(event.key(), event.modifiers(), capsLockOn(event), focus, stateOf(*m_state, m_queries));
}

void FileKeyboardShortcuts::mouseReleased(QObject *watched, const QMouseEvent &event)
{
    const auto *target = qobject_cast<const QWidget *>(watched);
    if (event.button() != Qt::LeftButton || !target || target->window() != m_window || modalOpen())
        return;
    const quint64 timestamp = event.timestamp();
    const QPointF position = event.globalPosition();
    // A release that a widget ignores is offered to its parents and seen again. The repeats share
    // time and position, so one click is reported once.
    if (timestamp == m_lastReleaseTimestamp && position == m_lastReleasePosition)
        return;
    m_lastReleaseTimestamp = timestamp;
    m_lastReleasePosition = position;

    // Qt sends the release to the widget that was pressed, even if the pointer has left it, so the
    // widget now under the pointer is looked up. Where there is none, the receiver counts.
    const QWidget *hit = m_window->childAt(m_window->mapFromGlobal(position.toPoint()));
    if (isRowList(hit ? hit : target))
        return;
    // Read now, so the report carries the time of the release and not that of the delayed call.
    const double stamp = m_clock.uptime();
    // A library gone meanwhile gets no call; a window gone meanwhile still passes the click on.
    m_clock.callAfter(mouseUpDelay, nullptr, [state = m_state, commands = &m_commands, stamp] {
        if (state)
            commands->clickEnded(stamp);
    });
}

bool FileKeyboardShortcuts::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_state || !m_window)
        return false;
    switch (event->type()) {
    case QEvent::ShortcutOverride: {
        // Claiming the key here keeps a menu shortcut from taking it; the press follows.
        if (decide(watched, *static_cast<QKeyEvent *>(event)) == LibraryKeys::Action::none)
            return false;
        event->accept();
        return true;
    }
    case QEvent::KeyPress: {
        // Decided anew, as the state may have changed since the override.
        const LibraryKeys::Action action = decide(watched, *static_cast<QKeyEvent *>(event));
        if (action == LibraryKeys::Action::none)
            return false;
        perform(*m_state, m_commands, action);
        // Ends the delivery, so the focused widget doesn't act on the same key.
        return true;
    }
    case QEvent::MouseButtonRelease:
        mouseReleased(watched, *static_cast<QMouseEvent *>(event));
        // The widget gets its release after this filter, and the delayed report leaves room for
        // the commands it issues.
        return false;
    default:
        return false;
    }
}
