#pragma once

#include "views/common/ClockAnimation.h"

#include <QListView>
#include <QPersistentModelIndex>
#include <QPoint>

#include <functional>

class Clock;

// The clipboard panel's list of clips: the rows of a ClipListModel, painted by the delegate,
// with the pointer reported as row gestures rather than acted on: a click (at release, with
// its modifiers), a double click, a drag leaving the row and a context-menu request. It never
// takes the keyboard focus: the search field keeps it. A row revealed scrolls into view easing
// out over a short moment on the clock it is given (at once with reduced motion).
class ClipListView : public QListView
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds revealDuration{120};

    explicit ClipListView(Clock &clock, QWidget *parent = nullptr);

    // Scrolls the least that shows the row whole.
    void reveal(int row);
    // Whether a reveal is still scrolling.
    bool isScrolling() const { return m_scroll.isRunning(); }
    // Runs `change`, which changes the model's rows, keeping the rows on screen where they are:
    // rows that come or go above them move the scroll position by their height. A list at its
    // top stays there, so that a clip that arrives on top shows.
    void keepingShownRows(const std::function<void()> &change);

Q_SIGNALS:
    void rowClicked(int row, Qt::KeyboardModifiers modifiers);
    void rowDoubleClicked(int row);
    void rowDragged(int row);
    void rowMenuRequested(int row, const QPoint &globalPos);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void keepingRowsOnScreen(const std::function<void()> &change);

    int m_pressedRow = -1;
    QPoint m_pressPos;
    bool m_doubleClicked = false;
    ClockAnimation m_scroll;
    QPersistentModelIndex m_revealing; // the row of the last reveal
};
