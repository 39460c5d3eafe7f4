/*
 * Builds a button from a globe, a host label and a summary line stacked in a vertical layout, and
 * paints its own card and focus ring behind them. Of the group only the host is kept; the count
 * and size go straight into the texts, so new figures need a new card. The layout answers the size
 * questions, and a palette change renders the globe again.
 */
#include "views/dashboard/DownloadSourceCard.h"

#include "domain/ByteCountFormat.h"
#include "views/design/Surface.h"
#include "views/design/Symbol.h"
#include "views/design/SystemColor.h"
#include "views/design/TextStyle.h"
#include "views/common/LineLimitedLabel.h"

#include <QEvent>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QVBoxLayout>

DownloadSourceCard::DownloadSourceCard(const DownloadSourceGroup &group, QWidget *parent)
    : QAbstractButton(parent), m_host(group.host)
{
    setObjectName(QStringLiteral("downloadSourceCard"));
    setCursor(Qt::PointingHandCursor);
    const QString summary = summaryText(group.count, group.byteSize);
    setAccessibleName(group.host + QStringLiteral(", ") + summary);
    // The tool tip gives the full host, which the label below limits to two lines.
    setToolTip(group.host);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(10);

    m_globe = new QLabel(this);
    m_globe->setObjectName(QStringLiteral("downloadSourceGlobe"));
    m_globe->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(m_globe);

    m_hostLabel = new LineLimitedLabel(group.host, 2, this);
    m_hostLabel->setObjectName(QStringLiteral("downloadSourceHost"));
    m_hostLabel->setFont(TextStyles::font(TextStyle::headline));
    // Plain text shows the host exactly as written, where automatic detection could take
    // characters such as < and > for markup.
    m_hostLabel->setTextFormat(Qt::PlainText);
    m_hostLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(m_hostLabel);

    auto *summaryLabel = new QLabel(summary, this);
    summaryLabel->setObjectName(QStringLiteral("downloadSourceSummary"));
    summaryLabel->setFont(TextStyles::font(TextStyle::caption));
    summaryLabel->setForegroundRole(QPalette::PlaceholderText);
    summaryLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(summaryLabel);
    layout->addStretch();

    // Needs m_globe, and gives it its first pixmap.
    updateSymbol();
}

QString DownloadSourceCard::summaryText(qint64 count, qint64 byteSize)
{
    return QLocale().toString(count) + QStringLiteral(" \u00B7 ") + ByteCountFormat::string(byteSize);
}

int DownloadSourceCard::heightForWidth(int width) const
{
    // The total includes the margins: at a width of 200 the rows are measured at 200 - 2 * 14 =
    // 172, and 28 is added to their height.
    return layout()->totalHeightForWidth(width);
}

QSize DownloadSourceCard::sizeHint() const
{
    return layout()->totalSizeHint();
}

void DownloadSourceCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Insets by half the border's width so that the line stays inside the widget; a card 200 by
    // 100 gets a box from 0.5 to 199.5 across and 0.5 to 99.5 down. The radius becomes 13.5 to
    // match.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setBrush(Surface::card(palette()));
    painter.setPen(QPen(Surface::withOpacity(Surface::hairline(palette()), kBorderOpacity), 1));
    painter.drawRoundedRect(box, kCornerRadius - 0.5, kCornerRadius - 0.5);
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        // Clears the card brush set above, so the ring is only an outline and doesn't fill over
        // the inner edge of the border.
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), kCornerRadius - 1, kCornerRadius - 1);
    }
}

void DownloadSourceCard::changeEvent(QEvent *event)
{
    // The globe's colour is fixed in its pixmap, so a new palette needs a new pixmap.
    if (event->type() == QEvent::PaletteChange)
        updateSymbol();
    QAbstractButton::changeEvent(event);
}

void DownloadSourceCard::updateSymbol()
{
    // Sizes the globe to one line of body text, so it follows the font and not a fixed number.
    const int side = QFontMetrics(TextStyles::font(TextStyle::body)).height();
    m_globe->setPixmap(
        Symbol::pixmap(QStringLiteral("globe"), side, SystemColors::color(SystemColor::blue, palette())));
}
