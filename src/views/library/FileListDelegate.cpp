/*
 * Measures and paints file table cells. Cells outside the name column go through the base class,
 * with colours and eliding set in initStyleOption. A name cell is painted in two passes: the style
 * draws the bare background, then paintName puts icon, name and cloud symbol on top, dimmed or run
 * through the trash drop. cloudSymbolRect fixes the place of the symbol, and paintName ends the
 * text in front of it, so the two must share the same margins.
 */
#include "views/library/FileListDelegate.h"

#include "views/design/Symbol.h"
#include "views/design/SystemColor.h"
#include "views/library/FileListModel.h"
#include "views/library/TrashDropAnimation.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace {

QColor secondaryText(const QPalette &palette)
{
    return SystemColors::tint(Tint::secondary, palette);
}

} // namespace

void FileListDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.column() == FileListModel::nameColumn)
        return;
    // Set after the base class has filled the option, which may itself write this colour from the
    // model's data.
    option->palette.setColor(QPalette::Text, secondaryText(option->palette));
    if (index.column() == FileListModel::locationColumn)
        option->textElideMode = Qt::ElideMiddle;
}

QSize FileListDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Leaves at least 3 pixels above and below the icon: a 20-pixel hint becomes 26.
    size.setHeight(std::max(size.height(), iconSide + 6));
    return size;
}

QPixmap FileListDelegate::cloudSymbol(const QColor &tint) const
{
    // Keyed by the tint, as selected and unselected rows need different ones; a new palette colour
    // adds an entry.
    auto found = m_cloudSymbols.find(tint.rgba());
    if (found == m_cloudSymbols.end())
        found = m_cloudSymbols.insert(tint.rgba(), Symbol::pixmap(QStringLiteral("icloud"), 14, tint));
    return *found;
}

QRect FileListDelegate::cloudSymbolRect(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (index.column() != FileListModel::nameColumn || !index.data(FileListModel::cloudOnlyRole).toBool())
        return {};
    // In a cell 300 wide starting at 0, the text starts at 4 + 20 + 8 = 32 and has 295 - 32 - 8 -
    // 14 = 241 pixels. A name 100 wide puts the symbol at 140; one 400 wide is capped at 241, so
    // the symbol lies at 281 and still fits.
    const QRect cell = option.rect.adjusted(4, 0, -4, 0);
    const int textLeft = cell.left() + iconSide + spacing;
    const int available = cell.right() - textLeft - spacing - 14;
    const QString name = index.data(Qt::DisplayRole).toString();
    const int nameWidth = std::min(available, option.fontMetrics.horizontalAdvance(name));
    return QRect(textLeft + nameWidth + spacing, cell.center().y() - 6, 14, 14);
}

void FileListDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (index.column() != FileListModel::nameColumn) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The row's selection background, without text or icon.
    QStyleOptionViewItem background = option;
    // Must come before the clearing below, since it fills in the text and icon.
    initStyleOption(&background, index);
    background.text.clear();
    background.icon = QIcon();
    background.features &= ~QStyleOptionViewItem::HasDecoration;
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

    // Multiplies the opacity the painter already has. The painter is a parameter because the drop
    // effect takes this as a callback.
    const auto paintCell = [&](QPainter &target) {
        target.save();
        if (index.data(FileListModel::dimmedRole).toBool())
            target.setOpacity(target.opacity() * FileListModel::dimmedOpacity);
        paintName(target, option, index);
        target.restore();
    };
    const TrashDropEffect::Frame frame =
        m_trash ? m_trash->frameFor(index.data(FileListModel::fileIDRole).toUuid()) : TrashDropEffect::Frame{};
    // A default frame means no drop is playing, so the cell is painted directly.
    if (frame == TrashDropEffect::Frame{})
        paintCell(*painter);
    else
        TrashDropEffect::paint(*painter, option.rect, frame, paintCell);
}

void FileListDelegate::paintName(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const QRect cell = option.rect.adjusted(4, 0, -4, 0);
    const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
    icon.paint(&painter, QRect(cell.left(), cell.center().y() - iconSide / 2 + 1, iconSide, iconSide));

    const QRect cloud = cloudSymbolRect(option, index);
    const int textLeft = cell.left() + iconSide + spacing;
    const int textRight = cloud.isEmpty() ? cell.right() : cloud.left() - spacing;
    // QRect::right() is inclusive, hence the + 1; a column too narrow for text gives width 0
    // instead of a negative one.
    const QRect textRect(textLeft, cell.top(), std::max(0, textRight - textLeft + 1), cell.height());
    const QString name =
        option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, textRect.width());
    painter.setFont(option.font);
    painter.setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, name);
    if (!cloud.isEmpty()) {
        const QColor tint = selected ? option.palette.color(QPalette::HighlightedText) : secondaryText(option.palette);
        painter.drawPixmap(cloud.topLeft(), cloudSymbol(tint));
    }
}

bool FileListDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                 const QModelIndex &index)
{
    // The name cell has no help; its cloud symbol none either, as files on this system are
    // never a cloud drive's placeholders.
    if (event->type() == QEvent::ToolTip && index.column() == FileListModel::nameColumn) {
        // Removes a tip still showing from another cell, such as a location's path.
        QToolTip::hideText();
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}
