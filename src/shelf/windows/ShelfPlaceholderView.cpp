/*
 * Builds a simple card for one shelf and keeps its texts in step with the store. The constructor
 * lays out the widgets and connects the store's change signals to refresh(), which reads
 * everything again from the store instead of tracking single changes. The card itself is painted
 * behind the child widgets.
 */
#include "shelf/windows/ShelfPlaceholderView.h"

#include "shelf/model/ShelfStore.h"
#include "shelf/views/MultiFileDragHandle.h"
#include "shelf/windows/ShelfPanel.h"
#include "views/design/Symbol.h"
#include "views/design/TextStyle.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The dark card of every shelf panel, 92 % opaque.
const QColor kCardColor(30, 30, 32, 235);

} // namespace

ShelfPlaceholderView::ShelfPlaceholderView(ShelfStore &shelf, std::function<void()> close, QWidget *parent)
    : QWidget(parent), m_shelf(&shelf)
{
    setObjectName(QStringLiteral("shelfPlaceholderView"));
    m_name = new QLabel(this);
    m_name->setObjectName(QStringLiteral("shelfName"));
    m_name->setFont(TextStyles::font(TextStyle::headline));
    m_close = new QToolButton(this);
    m_close->setObjectName(QStringLiteral("closeShelfButton"));
    m_close->setAutoRaise(true);
    m_close->setIcon(QIcon(Symbol::pixmap(QStringLiteral("xmark"), 14, QColor(255, 255, 255, 200))));
    m_close->setToolTip(QStringLiteral("Close Shelf"));
    // The callback is moved into the connection and lives as long as it does. An empty one is
    // allowed: the button then does nothing.
    connect(m_close, &QToolButton::clicked, this, [close = std::move(close)] {
        if (close)
            close();
    });
    auto *header = new QHBoxLayout;
    // The stretch of 1 gives the name all spare width, which keeps the close button at the right
    // end.
    header->addWidget(m_name, 1);
    header->addWidget(m_close);

    m_count = new QLabel;
    m_count->setObjectName(QStringLiteral("shelfCount"));
    m_count->setAlignment(Qt::AlignCenter);
    m_count->setFont(TextStyles::font(TextStyle::title3));
    // The count is the shelf's pile: dragging it hands every file out at once.
    m_pile = new MultiFileDragHandle(m_count, this);
    m_pile->setObjectName(QStringLiteral("shelfPile"));
    m_notice = new QLabel(this);
    m_notice->setObjectName(QStringLiteral("shelfNotice"));
    m_notice->setAlignment(Qt::AlignCenter);
    m_notice->setFont(TextStyles::font(TextStyle::caption));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 8, 12);
    layout->addLayout(header);
    // This stretch and its equal below the notice share the free height, so the pile and notice
    // sit in the middle of the space under the header.
    layout->addStretch(1);
    layout->addWidget(m_pile);
    layout->addWidget(m_notice);
    layout->addStretch(1);

    // The four signals share one loop, so they must all have the same member pointer type; a
    // signal with other parameters needs its own connect().
    for (auto changed : {&ShelfStore::nameChanged, &ShelfStore::itemsChanged, &ShelfStore::noticeChanged,
                         &ShelfStore::resultsChanged})
        connect(&shelf, changed, this, &ShelfPlaceholderView::refresh);
    // The signals report later changes only, so the first texts are filled in here.
    refresh();
}

QString ShelfPlaceholderView::countText(qsizetype count)
{
    if (count == 0)
        return QStringLiteral("Empty");
    return count == 1 ? QStringLiteral("1 item") : QStringLiteral("%1 items").arg(count);
}

void ShelfPlaceholderView::refresh()
{
    // The QPointer is null once the store is destroyed; the card then keeps its last texts.
    if (!m_shelf)
        return;
    m_name->setText(m_shelf->displayName());
    m_count->setText(countText(m_shelf->items().size()));
    // The files must be set before the tooltip is chosen, since that reads them back from the
    // pile. An item count above zero can still come with no files to drag, and then no tooltip is
    // shown.
    m_pile->setUrls(m_shelf->dragURLs());
    m_pile->setToolTip(m_pile->urls().isEmpty() ? QString() : QStringLiteral("Drag to hand the files on"));
    m_notice->setText(m_shelf->notice().value_or(QString()));
}

void ShelfPlaceholderView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    // A one pixel pen is centred on its path, so the half pixel inset keeps the outline inside the
    // widget. At 200 by 232 the path runs from 0.5 to 199.5 across and from 0.5 to 231.5 down.
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), ShelfPanel::cornerRadius, ShelfPanel::cornerRadius);
    painter.fillPath(card, kCardColor);
    // The pen serves drawPath() alone, as fillPath() uses no pen. The outline comes after the fill
    // so that it lies on top of it.
    painter.setPen(QColor(255, 255, 255, 40));
    painter.drawPath(card);
}
