/*
 * Draws each row by hand, including a push button that is only painted and has no widget behind
 * it. Painting and click handling both take the button's place from buttonRect(), so the clickable
 * area matches the drawn one as long as both pass the same row and font metrics. A hit is reported
 * by signal, and changing the list is left to the receiver.
 */
#include "views/settings/IgnoredAppDelegate.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

namespace {

const QString removeTitle = QStringLiteral("Remove");
constexpr int marginX = 10;
constexpr int iconSide = 16;

} // namespace

// For a row at (0, 0) of 300 × 30, with a title 50 wide and a font height of 17, the width is 74
// and the height min(26, 25) = 25. QRect::right() is 299, so x = 299 - 10 - 74 + 1 = 216, which
// leaves 10 pixels free on the right.
QRect IgnoredAppDelegate::buttonRect(const QRect &row, const QFontMetrics &metrics)
{
    const int width = metrics.horizontalAdvance(removeTitle) + 24;
    const int height = std::min(row.height() - 4, metrics.height() + 8);
    return QRect(row.right() - marginX - width + 1, row.center().y() - height / 2, width, height);
}

void IgnoredAppDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    painter->save();
    const QRect row = option.rect;
    int x = row.left() + marginX;
    const QVariant decoration = index.data(Qt::DecorationRole);
    if (decoration.canConvert<QIcon>()) {
        const QIcon icon = decoration.value<QIcon>();
        icon.paint(painter, QRect(x, row.center().y() - iconSide / 2, iconSide, iconSide));
    }
    // Advances even when there is no icon, so the names stay aligned across rows.
    x += iconSide + 8;
    const QRect button = buttonRect(row, option.fontMetrics);
    const QRect text(x, row.top(), button.left() - 8 - x, row.height());
    painter->setPen(option.palette.color(QPalette::Text));
    painter->setFont(option.font);
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                      option.fontMetrics.elidedText(index.data().toString(), Qt::ElideMiddle, text.width()));

    QStyleOptionButton push;
    push.rect = button;
    push.text = removeTitle;
    push.palette = option.palette;
    push.fontMetrics = option.fontMetrics;
    push.state = QStyle::State_Enabled | QStyle::State_Raised;
    // An option may come without a widget; the application's style then draws the button.
    QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_PushButton, &push, painter, option.widget);
    painter->restore();
}

QSize IgnoredAppDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return QSize(option.rect.width(), rowHeight);
}

bool IgnoredAppDelegate::editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                                     const QModelIndex &index)
{
    // Acts on release of the left button; returning false leaves other events to the view.
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton || !buttonRect(option.rect, option.fontMetrics).contains(mouse->position().toPoint()))
        return false;
    Q_EMIT removeRequested(index);
    return true;
}
