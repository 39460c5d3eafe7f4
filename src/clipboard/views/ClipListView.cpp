#include "clipboard/views/ClipListView.h"

#include "views/common/MotionSettings.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPersistentModelIndex>
#include <QScrollBar>

#include <cmath>

ClipListView::ClipListView(Clock &clock, QWidget *parent) : QListView(parent), m_scroll(clock, this)
{
    setObjectName(QStringLiteral("clipList"));
    setFocusPolicy(Qt::NoFocus);
    setSelectionMode(QAbstractItemView::NoSelection);
    setUniformItemSizes(true);
    setLayoutMode(QListView::SinglePass);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    // The list is padded 8 pixels on every side.
    setViewportMargins(8, 8, 8, 8);
}

void ClipListView::reveal(int row)
{
    if (row < 0 || !model() || row >= model()->rowCount())
        return;
    // Where the least scrolling puts the bar, reached from where it shows now; a reveal still
    // on its way lands first, so that a quick run of moves keeps up with the focus.
    m_scroll.finish();
    m_revealing = QPersistentModelIndex(model()->index(row, 0));
    QScrollBar *bar = verticalScrollBar();
    const int from = bar->value();
    scrollTo(model()->index(row, 0), QAbstractItemView::EnsureVisible);
    const int to = bar->value();
    if (to == from || MotionSettings::reduced())
        return;
    bar->setValue(from);
    m_scroll.start(MotionCurve::easeOut(revealDuration), [bar, from, to](qreal progress) {
        bar->setValue(from + int(std::lround((to - from) * progress)));
    });
}

void ClipListView::keepingShownRows(const std::function<void()> &change)
{
    // A reveal still scrolling stops where it is while the rows change, and then goes on to its
    // row wherever that went.
    const bool revealing = m_scroll.isRunning();
    m_scroll.stop();
    keepingRowsOnScreen(change);
    if (revealing && m_revealing.isValid())
        reveal(m_revealing.row());
}

void ClipListView::keepingRowsOnScreen(const std::function<void()> &change)
{
    QScrollBar *bar = verticalScrollBar();
    if (!model() || bar->value() == bar->minimum()) {
        change();
        return;
    }
    // The row at the top of the viewport, followed through the change, and how far up it is cut.
    executeDelayedItemsLayout();
    const QPersistentModelIndex top = indexAt(QPoint(0, 0));
    const int offset = visualRect(top).top();
    change();
    if (!top.isValid())
        return; // gone, or nothing was shown: the scroll position stays
    executeDelayedItemsLayout();
    bar->setValue(bar->value() + visualRect(top).top() - offset);
}

void ClipListView::mousePressEvent(QMouseEvent *event)
{
    m_doubleClicked = false;
    m_pressedRow = event->button() == Qt::LeftButton ? indexAt(event->position().toPoint()).row() : -1;
    m_pressPos = event->position().toPoint();
    event->accept();
}

void ClipListView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_pressedRow >= 0 && event->buttons().testFlag(Qt::LeftButton)
        && (event->position().toPoint() - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
        const int row = m_pressedRow;
        m_pressedRow = -1;
        Q_EMIT rowDragged(row);
        return;
    }
    QListView::mouseMoveEvent(event);
}

void ClipListView::mouseReleaseEvent(QMouseEvent *event)
{
    const int row = m_pressedRow;
    m_pressedRow = -1;
    event->accept();
    if (row < 0 || m_doubleClicked || event->button() != Qt::LeftButton)
        return;
    if (indexAt(event->position().toPoint()).row() == row)
        Q_EMIT rowClicked(row, event->modifiers());
}

void ClipListView::mouseDoubleClickEvent(QMouseEvent *event)
{
    m_pressedRow = -1;
    if (event->button() != Qt::LeftButton)
        return;
    const int row = indexAt(event->position().toPoint()).row();
    if (row >= 0) {
        m_doubleClicked = true;
        Q_EMIT rowDoubleClicked(row);
    }
    event->accept();
}

void ClipListView::contextMenuEvent(QContextMenuEvent *event)
{
    const int row = indexAt(event->pos()).row();
    if (row >= 0)
        Q_EMIT rowMenuRequested(row, event->globalPos());
    event->accept();
}
