/*
 * Lays out a settings group as an optional header, a card of rows and an optional footnote. The
 * card is a plain widget that holds the rows; its rounded background, border and separator lines
 * are painted by the section underneath it, so whatever changes the rows also has to trigger a
 * repaint. The static helpers build detached rows and pages, which gain an owner only when added
 * to a section or a layout. Rows made here share the same margins, which the separator lines
 * follow too.
 */
#include "views/settings/SettingsSection.h"

#include "views/design/Radius.h"
#include "views/design/Spacing.h"
#include "views/design/Surface.h"
#include "views/design/Symbol.h"
#include "views/design/SystemColor.h"
#include "views/design/TextStyle.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int rowMarginX = 10;
constexpr int rowMarginY = 6;

// Secondary text in a smaller style, for headers and footnotes.
QLabel *secondaryLabel(const QString &text, TextStyle style, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Captions, used for footnotes, get normal weight; other styles, such as the header's, are
    // semi-bold.
    label->setFont(TextStyles::font(style, style == TextStyle::caption ? QFont::Normal : QFont::DemiBold));
    label->setForegroundRole(QPalette::PlaceholderText);
    label->setWordWrap(true);
    return label;
}

} // namespace

SettingsSection::SettingsSection(const QString &header, const QString &footer, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Spacing::xs + 2);
    // Without a header neither label nor icon exists, and both pointers must be treated as
    // possibly null.
    if (!header.isEmpty()) {
        auto *headerLine = new QHBoxLayout;
        headerLine->setContentsMargins(rowMarginX, 0, 0, 0);
        headerLine->setSpacing(Spacing::xs + 2);
        m_headerIcon = new QLabel(this);
        m_headerIcon->setObjectName(QStringLiteral("sectionHeaderIcon"));
        m_headerIcon->hide();
        m_header = secondaryLabel(header, TextStyle::subheadline, this);
        m_header->setObjectName(QStringLiteral("sectionHeader"));
        headerLine->addWidget(m_headerIcon);
        headerLine->addWidget(m_header, 1);
        layout->addLayout(headerLine);
    }
    m_card = new QWidget(this);
    m_card->setObjectName(QStringLiteral("sectionCard"));
    m_cardLayout = new QVBoxLayout(m_card);
    m_cardLayout->setContentsMargins(0, 2, 0, 2);
    // The one-pixel gap between rows is where paintEvent() draws the separator line.
    m_cardLayout->setSpacing(1);
    layout->addWidget(m_card);
    if (!footer.isEmpty()) {
        m_footer = secondaryLabel(footer, TextStyle::caption, this);
        m_footer->setObjectName(QStringLiteral("sectionFooter"));
        m_footer->setContentsMargins(rowMarginX, 0, rowMarginX, 0);
        layout->addWidget(m_footer);
    }
}

// Does nothing for a section without a header; an empty symbol hides the icon again.
void SettingsSection::setHeaderSymbol(const QString &symbol)
{
    if (!m_headerIcon)
        return;
    m_headerIcon->setPixmap(Symbol::pixmap(symbol, 14, palette().color(QPalette::PlaceholderText)));
    m_headerIcon->setVisible(!symbol.isEmpty());
}

// Takes ownership of the row and appends it at the bottom; m_rows keeps the same order as the
// layout.
void SettingsSection::addRow(QWidget *row)
{
    row->setParent(m_card);
    // A row with a layout is expected to bring its margins in that layout, as those from
    // layoutRow() do; a bare widget gets them here.
    if (row->layout() == nullptr)
        row->setContentsMargins(rowMarginX, rowMarginY, rowMarginX, rowMarginY);
    m_cardLayout->addWidget(row);
    m_rows.append(row);
    // Changing the parent hides a widget, so it is shown again. A row meant to start hidden must
    // therefore be hidden after it was added.
    row->show();
    update();
}

QLabel *SettingsSection::addValueRow(const QString &title, const QString &value)
{
    QLabel *label = nullptr;
    addRow(valueRow(title, value, &label));
    return label;
}

QCheckBox *SettingsSection::addSwitch(const QString &title)
{
    // The box lies in a row of its own, so that it keeps the form's margins from the card's edge.
    QHBoxLayout *line = nullptr;
    QWidget *row = layoutRow(&line);
    auto *box = new QCheckBox(title, row);
    box->setAccessibleName(title);
    line->addWidget(box);
    addRow(row);
    // Reaches only boxes already in the card, so it has to run again for each new one.
    outlineCheckBoxes();
    return box;
}

void SettingsSection::outlineCheckBoxes()
{
    // The style outlines an unchecked box in a shade darker than the window, which all but
    // vanishes on a dark card: there the edge is drawn from a mid grey instead.
    QPalette boxPalette = palette();
    if (Surface::isDark(boxPalette))
        boxPalette.setColor(QPalette::Window, QColor(0x8e, 0x8e, 0x93));
    for (QCheckBox *box : m_card->findChildren<QCheckBox *>())
        box->setPalette(boxPalette);
}

void SettingsSection::changeEvent(QEvent *event)
{
    // The box palettes are set explicitly and would otherwise keep the outline of the former
    // colour scheme.
    if (event->type() == QEvent::PaletteChange)
        outlineCheckBoxes();
    QWidget::changeEvent(event);
}

// Keeps the first `first` rows and removes the rest from the end: with 4 rows and first = 1, rows
// 3, 2 and 1 go. 0 empties the card.
void SettingsSection::removeRows(int first)
{
    // A row may go while one of its buttons reports a click: it leaves the card now and is
    // deleted once that is over.
    while (m_rows.size() > first) {
        QWidget *row = m_rows.takeLast();
        row->hide();
        row->setParent(nullptr);
        row->deleteLater();
    }
    update();
}

QWidget *SettingsSection::valueRow(const QString &title, const QString &value, QLabel **valueLabel)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(rowMarginX, rowMarginY, rowMarginX, rowMarginY);
    auto *titleLabel = new QLabel(title, row);
    titleLabel->setObjectName(QStringLiteral("rowTitle"));
    auto *valueText = new QLabel(value, row);
    valueText->setObjectName(QStringLiteral("rowValue"));
    valueText->setForegroundRole(QPalette::PlaceholderText);
    valueText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    valueText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(titleLabel);
    layout->addStretch(1);
    layout->addWidget(valueText);
    row->setAccessibleName(title);
    // Callers that never change the value may pass null.
    if (valueLabel)
        *valueLabel = valueText;
    return row;
}

// Writes through `layout` unconditionally, so it must not be null. The layout belongs to the
// returned row.
QWidget *SettingsSection::layoutRow(QHBoxLayout **layout)
{
    auto *row = new QWidget;
    *layout = new QHBoxLayout(row);
    (*layout)->setContentsMargins(rowMarginX, rowMarginY, rowMarginX, rowMarginY);
    return row;
}

void SettingsSection::markDestructive(QAbstractButton *button)
{
    QPalette red = button->palette();
    // Only the text colour changes, with the red chosen to suit the button's current palette.
    red.setColor(QPalette::ButtonText, SystemColors::color(SystemColor::red, button->palette()));
    button->setPalette(red);
}

QScrollArea *SettingsSection::page(const QList<QWidget *> &sections, const QString &objectName)
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(objectName);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, so with the horizontal bar off only vertical
    // scrolling remains.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(Spacing::xl, Spacing::l, Spacing::xl, Spacing::l);
    layout->setSpacing(Spacing::l + 2);
    for (QWidget *section : sections)
        layout->addWidget(section);
    // Takes up spare height at the bottom, so short pages keep their sections at the top.
    layout->addStretch(1);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

void SettingsSection::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the one-pixel pen on whole pixels: a card from 0 to 300 is
    // outlined at 0.5 and 299.5, filling the first and last pixel columns.
    const QRectF card = QRectF(m_card->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(card, Radius::medium, Radius::medium);
    painter.fillPath(path, Surface::card(palette()));
    painter.setPen(QPen(Surface::hairline(palette()), 1));
    painter.drawPath(path);
    // Hairlines between visible rows, inset like the rows' text.
    QWidget *previous = nullptr;
    for (QWidget *row : m_rows) {
        // Asks whether the row itself was hidden; skipping it leaves a single line between its
        // visible neighbours.
        if (row->isHidden())
            continue;
        // The line goes above each visible row but the first. With the card at y 20 and the row at
        // 33, it lies at 52.5, the middle of the gap pixel above the row.
        if (previous) {
            const qreal y = m_card->y() + row->y() - 0.5;
            painter.drawLine(QPointF(card.left() + rowMarginX, y), QPointF(card.right() - rowMarginX, y));
        }
        previous = row;
    }
}
