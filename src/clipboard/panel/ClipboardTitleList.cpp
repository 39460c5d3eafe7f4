/*
 * Shows the history's titles in a list view, inset on a rounded card that the widget paints
 * itself. The rows come from a ClipboardTitleModel, which follows the history.
 */
#include "clipboard/panel/ClipboardTitleList.h"

#include "clipboard/panel/ClipboardTitleModel.h"

#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

ClipboardTitleList::ClipboardTitleList(ClipboardHistory &history, QWidget *parent)
    : QWidget(parent), m_list(new QListView(this))
{
    m_list->setObjectName(QStringLiteral("clipboardTitles"));
    // setModel() takes no ownership, so the view is made the model's parent.
    m_list->setModel(new ClipboardTitleModel(history, m_list));
    // Every row is one line: the view need not measure thousands of them.
    m_list->setUniformItemSizes(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setTextElideMode(Qt::ElideRight);
    m_list->setAttribute(Qt::WA_MacShowFocusRect, false);
    auto *layout = new QVBoxLayout(this);
    // With a radius of 16, the insets are 8 at the sides and 16 above and below.
    layout->setContentsMargins(cornerRadius / 2, cornerRadius, cornerRadius / 2, cornerRadius);
    layout->addWidget(m_list);
}

void ClipboardTitleList::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.fillPath(card, palette().color(QPalette::Window));
}
