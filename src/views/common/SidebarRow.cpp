/*
 * Builds a button from labels in a horizontal layout and paints only the background and the focus
 * ring itself, beneath those children. The symbol's pixmap and the count's colour are computed
 * from the palette and stored in the labels, so they are made again when the palette changes. The
 * highlight is looked up at each paint and needs only a repaint.
 */
#include "views/common/SidebarRow.h"

#include "views/design/Radius.h"
#include "views/design/Surface.h"
#include "views/design/Symbol.h"
#include "views/design/SystemColor.h"
#include "views/design/TextStyle.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int symbolSide = 16;

} // namespace

SidebarRow::SidebarRow(const QString &title, const QString &symbol, Tint tint, QWidget *parent)
    : QAbstractButton(parent), m_symbol(symbol), m_tint(tint), m_icon(new QLabel(this)),
      m_title(new QLabel(title, this)), m_count(new QLabel(this)), m_layout(new QHBoxLayout(this))
{
    setText(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    m_layout->setContentsMargins(8, 4, 8, 4);
    m_layout->setSpacing(8);
    m_icon->setFixedSize(symbolSide, symbolSide);
    m_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_title->setTextFormat(Qt::PlainText);
    // An explicit minimum replaces the label's own, which is the full text width, so a long title
    // cannot keep the sidebar from getting narrower.
    m_title->setMinimumWidth(20);
    m_count->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_count->setFont(TextStyles::font(TextStyle::caption));
    m_count->hide();
    m_layout->addWidget(m_icon);
    m_layout->addWidget(m_title, 1);
    m_layout->addWidget(m_count);
    updateSymbol();
}

void SidebarRow::setCount(std::optional<qint64> count)
{
    // No count, zero and negative counts all hide the label.
    if (count && *count > 0) {
        m_count->setText(QLocale().toString(*count));
        m_count->show();
    } else {
        m_count->clear();
        m_count->hide();
    }
}

QString SidebarRow::countText() const
{
    // isHidden() tells whether the label itself was hidden, so the answer is right even before the
    // row is on screen, when isVisible() would be false.
    return m_count->isHidden() ? QString() : m_count->text();
}

void SidebarRow::setHighlight(Highlight highlight)
{
    if (highlight == m_highlight)
        return;
    m_highlight = highlight;
    update();
}

void SidebarRow::setTrailing(QWidget *widget)
{
    if (m_trailing == widget)
        return;
    // The row owns its trailing widget, and deleting it also takes it out of the layout. The check
    // above must come first, or passing the current widget again would delete it and then add it
    // back.
    delete m_trailing;
    m_trailing = widget;
    if (widget) {
        widget->setParent(this);
        m_layout->addWidget(widget, 0, Qt::AlignVCenter);
        widget->show();
    }
}

QSize SidebarRow::sizeHint() const
{
    // The vertical policy is Fixed, so this height is the row's height: 28, or more when the
    // contents need it.
    return QSize(160, std::max(28, m_layout->sizeHint().height()));
}

void SidebarRow::updateSymbol()
{
    m_icon->setPixmap(Symbol::pixmap(m_symbol, symbolSide, SystemColors::tint(m_tint, palette())));
    QPalette tertiary = m_count->palette();
    tertiary.setColor(QPalette::WindowText, Surface::withOpacity(palette().color(QPalette::WindowText), 0.4));
    m_count->setPalette(tertiary);
}

void SidebarRow::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    // updateSymbol() sets a palette on the count label only, which does not send this event to the
    // row again.
    if (event->type() == QEvent::PaletteChange)
        updateSymbol();
}

void SidebarRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill;
    if (m_highlight == Highlight::strong)
        fill = Surface::selectionStrong(palette());
    else if (m_highlight == Highlight::light)
        fill = Surface::selection(palette());
    // With no highlight the colour stays default constructed, which is invalid, and no background
    // is painted.
    if (fill.isValid()) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), Radius::small, Radius::small);
        painter.fillPath(path, fill);
    }
    if (hasFocus()) {
        painter.setPen(QPen(Surface::withOpacity(palette().color(QPalette::Highlight), 0.7), 1));
        // Moved in by half a pixel, the 1 wide line covers whole pixels and stays inside the row.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Radius::small, Radius::small);
    }
}
