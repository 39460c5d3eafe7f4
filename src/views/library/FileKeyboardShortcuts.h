#pragma once

#include "views/library/LibraryKeys.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <chrono>

class LibraryCommands;
class LibraryQueries;
class LibraryState;
class QKeyEvent;
class QMouseEvent;
class QWidget;
class Clock;

// The file shortcuts of one library window and its mouse-up rule. Installed once per window
// (install), it watches the application's input and acts only on events of its own window
// while that window is the active one:
// - keys: Ctrl+A, Ctrl+Z, Ctrl+O, Ctrl+Down, Return, keypad Enter, Ctrl+Backspace,
//   Ctrl+Delete and Escape, as LibraryKeys decides; a handled key is consumed (and wins over
//   menu shortcuts), any other goes on. Nothing is handled while a text field is being edited
//   or a modal dialog is open.
// - left-button releases: unless over a row-based list (a table or tree view), the release is
//   stamped with the clock and, 50 ms later, the library is told that a click ended then; a click
//   on empty space so clears the selection, while a click on a file, which records its own time
//   when it is handled, keeps it. Releases are never consumed.
class FileKeyboardShortcuts : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds mouseUpDelay{50};

    // Gives `window` its shortcuts, once: a second call for the same window returns the filter
    // already there. The window owns it. The key rule reads `state` and `queries`; the actions go
    // to `commands`, the same library's. `clock` stamps mouse releases; it must be the clock of
    // the library's click rule (the state's own by default).
    static FileKeyboardShortcuts *install(const LibraryState &state, LibraryCommands &commands,
                                          const LibraryQueries &queries, QWidget *window);
    static FileKeyboardShortcuts *install(const LibraryState &state, LibraryCommands &commands,
                                          const LibraryQueries &queries, QWidget *window, Clock &clock);
    // Takes the window's shortcuts away.
    static void remove(QWidget *window);

    // What the library holds that the key rule reads.
    static LibraryKeys::State stateOf(const LibraryState &state, const LibraryQueries &queries);
    // Carries out a decided action.
    static void perform(const LibraryState &state, LibraryCommands &commands, LibraryKeys::Action action);

    QWidget *window() const { return m_window; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    FileKeyboardShortcuts(const LibraryState &state, LibraryCommands &commands, const LibraryQueries &queries,
                          QWidget *window, Clock &clock);

    LibraryKeys::Action decide(QObject *watched, const QKeyEvent &event) const;
    void mouseReleased(QObject *watched, const QMouseEvent &event);
    bool isOwnWindowActive() const;

    // The library's state, commands and queries go together: while the state lives, so do they.
    QPointer<const LibraryState> m_state;
    LibraryCommands &m_commands;
    const LibraryQueries &m_queries;
    QPointer<QWidget> m_window;
    Clock &m_clock;
    // The last release acted on: a release that reaches the parents of its widget is seen again.
    quint64 m_lastReleaseTimestamp = 0;
    QPointF m_lastReleasePosition;
};
