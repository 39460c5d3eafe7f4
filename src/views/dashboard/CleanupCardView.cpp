/*
 * Builds a button out of child labels in a vertical layout: a title row with a symbol, the size,
 * the count and an optional detail. The layout supplies the size hint and the height for a width,
 * CardChrome paints the card, and paintEvent adds only a focus ring. The texts are set once in the
 * constructor, so a changed card needs a new view; the symbol alone is rendered again, when the
 * palette changes.
 */
#include "views/dashboard/CleanupCardView.h"

#include "views/design/CardChrome.h"
#include "views/design/Radius.h"
#include "views/design/Spacing.h"
#include "views/design/Symbol.h"
#include "views/design/TextStyle.h"
#include "views/common/LineLimitedLabel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QVBoxLayout>

namespace {

QLabel *textLabel(const QString &text, const QString &name, const QFont &font, bool secondary, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setFont(font);
    if (secondary)
        label->setForegroundRole(QPalette::PlaceholderText);
    // Hides the label from the mouse, so that presses and hovering over the text belong to the
    // button.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

CleanupCardView::CleanupCardView(const CleanupCard &card, bool showsDetail, QWidget *parent)
    : QAbstractButton(parent), m_card(card)
{
    setObjectName(QStringLiteral("cleanupCard"));
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(accessibleText(card));
    setToolTip(card.detail);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(Spacing::l, Spacing::l, Spacing::l, Spacing::l);
    layout->setSpacing(Spacing::xs);

    // The title with its symbol before it.
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    m_symbol = new QLabel(this);
    m_symbol->setObjectName(QStringLiteral("cleanupCardSymbol"));
    m_symbol->setAttribute(Qt::WA_TransparentForMouseEvents);
    titleRow->addWidget(m_symbol);
    // The stretch of 1 gives the title the rest of the row and keeps the symbol beside it at the
    // left.
    titleRow->addWidget(
        textLabel(card.title, QStringLiteral("cleanupCardTitle"), TextStyles::font(TextStyle::callout), true, this), 1);
    layout->addLayout(titleRow);

    layout->addWidget(textLabel(card.sizeLabel(), QStringLiteral("cleanupCardSize"),
                                TextStyles::font(TextStyle::title2, QFont::DemiBold), false, this));
    layout->addWidget(textLabel(countText(card.count), QStringLiteral("cleanupCardCount"),
                                TextStyles::font(TextStyle::caption), true, this));

    // Without the detail m_detail stays null; the tool tip set above still carries the text.
    if (showsDetail) {
        layout->addSpacing(Spacing::xs);
        m_detail = new LineLimitedLabel(card.detail, 2, this);
        m_detail->setObjectName(QStringLiteral("cleanupCardDetail"));
        m_detail->setFont(TextStyles::font(TextStyle::caption));
        m_detail->setForegroundRole(QPalette::PlaceholderText);
        m_detail->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(m_detail);
    }
    // Takes up spare height, so the rows stay together at the top when the card is made taller
    // than it needs.
    layout->addStretch();

    m_chrome = new CardChrome(this, true);
    // Renders the symbol for the first time, so m_symbol has to exist by now.
    updateColours();
}

QString CleanupCardView::countText(qint64 count)
{
    if (count == 1)
        return QStringLiteral("1 file");
    return QLocale().toString(count) + QStringLiteral(" files");
}

QString CleanupCardView::accessibleText(const CleanupCard &card)
{
    return card.title + QStringLiteral(", ") + card.sizeLabel() + QStringLiteral(", ") + QString::number(card.count)
        + QStringLiteral(" files");
}

bool CleanupCardView::hasHeightForWidth() const
{
    return true;
}

int CleanupCardView::heightForWidth(int width) const
{
    // Takes the full card width: the layout measures its rows at width - 2 * Spacing::l and adds
    // the top and bottom margins to the result.
    return layout()->totalHeightForWidth(width);
}

QSize CleanupCardView::sizeHint() const
{
    return layout()->totalSizeHint();
}

void CleanupCardView::paintEvent(QPaintEvent *)
{
    // The chrome paints the card; only the keyboard focus is drawn here.
    if (!hasFocus())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(palette().color(QPalette::Highlight), 2);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The pen of width 2 reaches 1 to each side of its path, so the inset of 1 keeps the ring
    // inside the card.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), Radius::large - 1, Radius::large - 1);
}

void CleanupCardView::changeEvent(QEvent *event)
{
    // The labels take their colour from the palette when they paint, but the symbol's colour is
    // fixed in its pixmap, which has to be made again.
    if (event->type() == QEvent::PaletteChange)
        updateColours();
    QAbstractButton::changeEvent(event);
}

void CleanupCardView::updateColours()
{
    // The side is the line height of the title's font, so the symbol and the title match in
    // height.
    const int side = QFontMetrics(TextStyles::font(TextStyle::callout)).height();
    m_symbol->setPixmap(Symbol::pixmap(m_card.symbol, side, palette().color(QPalette::PlaceholderText)));
}
