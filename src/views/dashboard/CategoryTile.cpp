/*
 * Paints a clickable tile by hand and measures its own text to decide its height. countLineWrapsAt
 * settles whether the count line breaks, and both heightForWidth and paintEvent build on that
 * answer, so the height asked for matches the lines drawn. Hover events pass through setHovering
 * to an animation, whose value in m_hoverAmount drives the border's opacity and the shadow.
 * Measuring and painting repeat the same sum of paddings, gaps and font heights, so a change to
 * one has to be made in the other.
 */
#include "views/dashboard/CategoryTile.h"

#include "domain/ByteCountFormat.h"
#include "views/dashboard/HomeLabel.h"
#include "views/dashboard/HomePictures.h"
#include "views/design/Radius.h"
#include "views/design/Surface.h"
#include "views/design/SystemColor.h"
#include "views/design/TextStyle.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace {

constexpr int kTitleGap = 2;
constexpr qreal kRestingBorder = 0.45;
constexpr qreal kHoverBorder = 0.85;
constexpr qreal kHoverShadow = 0.06;
constexpr qreal kShadowBlur = 12;

QFont titleFont()
{
    return TextStyles::font(TextStyle::callout, QFont::DemiBold);
}

QFont countFont()
{
    return TextStyles::font(TextStyle::caption);
}

} // namespace

CategoryTile::CategoryTile(FileCategory category, qint64 count, qint64 byteSize, QWidget *parent)
    : QAbstractButton(parent), m_category(category), m_count(count), m_byteSize(byteSize)
{
    setObjectName(QStringLiteral("categoryTile-") + caseName(category));
    // Makes Qt send the HoverEnter and HoverLeave events that event() relies on.
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setText(title(category));
    setAccessibleName(title(category));
    setAccessibleDescription(countLine());
    setToolTip(title(category) + QStringLiteral(": ") + countLine());
    // The width may grow, while the height is held to what heightForWidth returns for it.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    m_fade = new QVariantAnimation(this);
    m_fade->setDuration(120);
    m_fade->setEasingCurve(QEasingCurve::OutCubic);
    // Each step stores the new amount first, because both updateShadow and the repaint read it.
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_hoverAmount = value.toReal();
        updateShadow();
        update();
    });
}

QString CategoryTile::countText() const
{
    return QLocale().toString(m_count) + QStringLiteral(" items");
}

QString CategoryTile::sizeText() const
{
    return ByteCountFormat::string(m_byteSize);
}

QString CategoryTile::countLine() const
{
    return countText() + QStringLiteral(" · ") + sizeText();
}

int CategoryTile::textWidthAt(int tileWidth) const
{
    // A tile 200 wide leaves 200 - 2 * 16 - 32 - 12 = 124 for the text.
    return tileWidth - 2 * kPaddingH - kSymbolFrame - kSpacing;
}

bool CategoryTile::countLineWrapsAt(int tileWidth) const
{
    return QFontMetrics(countFont()).horizontalAdvance(countLine()) > textWidthAt(tileWidth);
}

int CategoryTile::heightForWidth(int width) const
{
    const QFontMetrics title(titleFont());
    const QFontMetrics count(countFont());
    const int lines = countLineWrapsAt(width) ? 2 : 1;
    const int text = title.height() + kTitleGap + lines * count.height();
    return std::max(text, kSymbolFrame) + 2 * kPaddingV;
}

QSize CategoryTile::sizeHint() const
{
    // Leaves room for the whole count line, so at this width it doesn't wrap and the height is
    // that of a single line.
    const int width = 2 * kPaddingH + kSymbolFrame + kSpacing
        + std::max(QFontMetrics(titleFont()).horizontalAdvance(text()),
                   QFontMetrics(countFont()).horizontalAdvance(countLine()));
    return {width, heightForWidth(width)};
}

QSize CategoryTile::minimumSizeHint() const
{
    // Reserves room for the size text only; a longer title or item count is elided when painted at
    // this width.
    const int width = 2 * kPaddingH + kSymbolFrame + kSpacing + QFontMetrics(countFont()).horizontalAdvance(sizeText());
    return {std::min(width, sizeHint().width()), heightForWidth(width)};
}

bool CategoryTile::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::HoverEnter:
        setHovering(true);
        break;
    case QEvent::HoverLeave:
        setHovering(false);
        break;
    default:
        break;
    }
    return QAbstractButton::event(event);
}

void CategoryTile::setHovering(bool hovering)
{
    // A repeated state would otherwise restart the fade.
    if (m_hovering == hovering)
        return;
    m_hovering = hovering;
    m_fade->stop();
    // Starting from the current amount avoids a jump: a pointer that leaves at 0.4 fades the tile
    // from 0.4 to 0, not from 1.
    m_fade->setStartValue(m_hoverAmount);
    m_fade->setEndValue(hovering ? 1.0 : 0.0);
    m_fade->start();
}

void CategoryTile::updateShadow()
{
    // The shadow is drawn outside the tile, over the strip, only while it shows.
    if (m_hoverAmount <= 0) {
        // Setting null deletes the installed effect, so the next hover finds none and creates a
        // new one below.
        setGraphicsEffect(nullptr);
        return;
    }
    auto *shadow = qobject_cast<QGraphicsDropShadowEffect *>(graphicsEffect());
    if (!shadow) {
        shadow = new QGraphicsDropShadowEffect(this);
        shadow->setBlurRadius(kShadowBlur);
        shadow->setOffset(0, 1);
        setGraphicsEffect(shadow);
    }
    // Half way through the fade the alpha is 0.06 * 0.5 = 0.03.
    shadow->setColor(QColor::fromRgbF(0, 0, 0, kHoverShadow * m_hoverAmount));
}

void CategoryTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette &pal = palette();
    const QRectF card = rect();

    QPainterPath shape;
    shape.addRoundedRect(card, Radius::large, Radius::large);
    painter.fillPath(shape, Surface::card(pal));
    // Runs from 0.45 at rest to 0.85 under the pointer; half way it is 0.45 + 0.4 * 0.5 = 0.65.
    const qreal borderOpacity = kRestingBorder + (kHoverBorder - kRestingBorder) * m_hoverAmount;
    painter.setPen(QPen(Surface::withOpacity(Surface::hairline(pal), borderOpacity), 1.0));
    // A pen straddles its path, so the line of width 1 is inset by 0.5 to stay inside the tile,
    // and the radius shrinks by the same amount to follow the corner. The focus ring below does
    // this with width 2 and an inset of 1.
    painter.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), Radius::large - 0.5, Radius::large - 0.5);
    if (hasFocus()) {
        painter.setPen(QPen(Surface::withOpacity(pal.color(QPalette::Highlight), 0.8), 2.0));
        painter.drawRoundedRect(card.adjusted(1, 1, -1, -1), Radius::large - 1, Radius::large - 1);
    }

    const QRect inner = card.toRect().adjusted(kPaddingH, kPaddingV, -kPaddingH, -kPaddingV);
    const QFontMetrics titleMetrics(titleFont());
    const QFontMetrics countMetrics(countFont());
    const bool wraps = countLineWraps();
    const int textHeight = titleMetrics.height() + kTitleGap + (wraps ? 2 : 1) * countMetrics.height();
    const int midY = inner.center().y();

    const QColor tintColor = SystemColors::tint(tint(m_category), pal);
    const int side = kSymbolPoints;
    // The symbol sits (32 - 26) / 2 = 3 in from the left of its frame. When no pixmap comes back,
    // only the symbol is left out and the text keeps its place.
    if (const auto symbolPixmap = HomePictures::symbol(symbol(m_category), side, tintColor, this))
        painter.drawPixmap(QRect(inner.left() + (kSymbolFrame - side) / 2, midY - side / 2, side, side), *symbolPixmap);

    const int textLeft = inner.left() + kSymbolFrame + kSpacing;
    // QRect::right() is left + width - 1, hence the + 1. The result equals textWidthAt(width()),
    // 124 for a tile 200 wide, so the wrap decision was made for the space used here.
    const int textWidth = inner.right() - textLeft + 1;
    int y = midY - textHeight / 2;
    painter.setFont(titleFont());
    painter.setPen(pal.color(QPalette::WindowText));
    painter.drawText(QRect(textLeft, y, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(text(), Qt::ElideRight, textWidth));
    y += titleMetrics.height() + kTitleGap;
    painter.setFont(countFont());
    painter.setPen(HomeLabel::color(HomeLabel::Tone::secondary, pal));
    const QStringList lines = wraps ? QStringList{countText(), sizeText()} : QStringList{countLine()};
    for (const QString &line : lines) {
        painter.drawText(QRect(textLeft, y, textWidth, countMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         countMetrics.elidedText(line, Qt::ElideRight, textWidth));
        y += countMetrics.height();
    }
}
