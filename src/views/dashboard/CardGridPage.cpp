/*
 * Builds a scrolling page whose single column holds header rows, the empty state, the card grid
 * and a final stretch. The constructor makes everything but the headers and cards; a subclass
 * inserts headers above the empty state and passes its cards to setCards, which shows either the
 * grid or the empty state. Neither is hidden before that, so a subclass has to call setCards once
 * even when it has no cards.
 */
#include "views/dashboard/CardGridPage.h"

#include "views/dashboard/AdaptiveGridLayout.h"
#include "views/design/Surface.h"
#include "views/common/ContentUnavailableView.h"

#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

CardGridPage::CardGridPage(const Names &names, const EmptyState &empty, const Metrics &metrics, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(names.page);
    setAccessibleName(names.accessible);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(names.scroll);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    // The page lays itself out to the width it gets; a horizontal bar shows only where it can't.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(m_scroll);

    m_content = new QWidget;
    m_content->setObjectName(names.content);
    m_stack = new QVBoxLayout(m_content);
    m_stack->setContentsMargins(metrics.margin, metrics.margin, metrics.margin, metrics.margin);
    m_stack->setSpacing(metrics.spacing);

    m_empty = new ContentUnavailableView(empty.title, empty.symbol, empty.description, m_content);
    m_empty->setObjectName(names.empty);
    m_empty->setMinimumHeight(empty.minimumHeight);
    m_stack->addWidget(m_empty);

    m_grid = new QWidget(m_content);
    m_grid->setObjectName(names.grid);
    m_gridLayout = new AdaptiveGridLayout(metrics.minimumItemWidth, metrics.maximumItemWidth, metrics.columnSpacing,
                                          metrics.rowSpacing, metrics.itemAlignment, m_grid);
    m_stack->addWidget(m_grid);
    m_stack->addStretch();
    // The scroll area takes ownership of m_content here. setWidget also turns on the widget's
    // background fill, so the fill has to be switched off after this call, not before it.
    m_scroll->setWidget(m_content);
    // The page paints its own background under the scrolled content.
    m_content->setAutoFillBackground(false);
}

void CardGridPage::addHeader(QWidget *row)
{
    // The counter is the insertion index: the first header goes to 0, the second to 1, and the
    // empty state, grid and stretch move down.
    m_stack->insertWidget(m_headerRows++, row);
}

void CardGridPage::addHeader(QLayout *row)
{
    m_stack->insertLayout(m_headerRows++, row);
}

void CardGridPage::setCards(const QList<QWidget *> &cards)
{
    // takeAt hands over the layout item but leaves its widget a child of the grid, so the widget
    // is hidden at once and the item deleted here. The cards passed in must be new ones: any still
    // in the layout would be deleted too.
    while (QLayoutItem *item = m_gridLayout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    for (QWidget *card : cards)
        m_gridLayout->addWidget(card);
    m_empty->setVisible(cards.isEmpty());
    m_grid->setVisible(!cards.isEmpty());
}

void CardGridPage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Surface::content(palette()));
}
