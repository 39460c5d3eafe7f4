#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>

#include <optional>

class QWidget;

// Widens the window of a view when its details pane opens, by as much as fits before the right
// edge of the screen's work area (at most the pane's width), and gives exactly that width back
// when the pane closes. A full-screen or maximized window is left alone. The window only grows
// to the right: its position and height never change.
class WindowWidthKeeper : public QObject
{
    Q_OBJECT

public:
    // What the window looks like when a resize step runs.
    struct Window
    {
        QRect frame;               // the window's frame, decorations included
        std::optional<QRect> work; // the work area of its screen, when it has one
        bool fullScreenOrMaximized = false;
    };

    // The outcome of one step: how much to add to the window's width (negative to take it
    // back, 0 for nothing) and the width grown and not yet given back afterwards.
    struct Step
    {
        int widthChange = 0;
        int grewBy = 0;

        bool operator==(const Step &) const = default;
    };

    // One resize step after the pane opened (`paneOpen`) or closed.
    static Step step(bool paneOpen, int paneWidth, const Window &window, int grewBy);

    // Resizes the window that `view` sits in.
    explicit WindowWidthKeeper(QWidget *view);

    // Tells whether the pane shows now. A change queues a resize step for after the current
    // update; the same value again does nothing.
    void update(bool paneOpen, int paneWidth);

    bool wasOpen() const { return m_wasOpen; }
    int grewBy() const { return m_grewBy; }

Q_SIGNALS:
    // A resize step has run (whether or not it changed the window).
    void stepped();

private:
    void resizeStep(bool paneOpen, int paneWidth);

    QPointer<QWidget> m_view;
    bool m_wasOpen = false;
    int m_grewBy = 0;
};
