/*
 * A plain-text label that derives its text colour from the palette of its surroundings and can
 * paint itself elided. applyTone() writes the derived colour into the label's own palette, which
 * both QLabel's painting and the elided painting use. It runs on construction, on a change of
 * tone, palette or parent.
 */
#include "views/dashboard/HomeLabel.h"

#include "views/design/Surface.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPainter>

HomeLabel::HomeLabel(const QString &text, const QFont &font, Tone tone, QWidget *parent)
    : QLabel(text, parent), m_tone(tone)
{
    setFont(font);
    setTextFormat(Qt::PlainText);
    applyTone();
}

QColor HomeLabel::color(Tone tone, const QPalette &palette)
{
    const QColor text = palette.color(QPalette::WindowText);
    switch (tone) {
    case Tone::primary:
        return text;
    case Tone::secondary:
        return Surface::withOpacity(text, 0.6);
    case Tone::tertiary:
        return Surface::withOpacity(text, 0.38);
    case Tone::quaternary:
        return Surface::withOpacity(text, 0.22);
    case Tone::white:
        return Qt::white;
    }
    return text;
}

void HomeLabel::setTone(Tone tone)
{
    if (m_tone == tone)
        return;
    m_tone = tone;
    applyTone();
}

void HomeLabel::setElideMode(Qt::TextElideMode mode)
{
    m_elide = mode;
    setWordWrap(false);
    // The minimum size hint depends on the mode, so the layout has to ask for it again.
    updateGeometry();
    update();
}

QString HomeLabel::shownText() const
{
    if (m_elide == Qt::ElideNone)
        return text();
    return fontMetrics().elidedText(text(), m_elide, contentsRect().width());
}

// A layout may squeeze an eliding label below its text width, while sizeHint() still asks for the
// full text when there is room.
QSize HomeLabel::minimumSizeHint() const
{
    if (m_elide == Qt::ElideNone)
        return QLabel::minimumSizeHint();
    // Any width down to the ellipsis alone.
    const QSize hint = QLabel::minimumSizeHint();
    return {fontMetrics().horizontalAdvance(QStringLiteral("…")) + 2, hint.height()};
}

QSize HomeLabel::sizeHint() const
{
    return QLabel::sizeHint();
}

void HomeLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && !m_applying)
        applyTone();
}

bool HomeLabel::event(QEvent *event)
{
    const bool result = QLabel::event(event);
    // A new parent can bring a different palette, so the colour is derived again.
    if (event->type() == QEvent::ParentChange)
        applyTone();
    return result;
}

void HomeLabel::paintEvent(QPaintEvent *event)
{
    if (m_elide == Qt::ElideNone) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(contentsRect(), int(alignment()) | Qt::TextSingleLine, shownText());
}

void HomeLabel::applyTone()
{
    // The tone follows the palette the label inherits, not the one it set on itself.
    const QPalette inherited = parentWidget() ? parentWidget()->palette() : QGuiApplication::palette();
    QPalette own = palette();
    own.setColor(QPalette::WindowText, color(m_tone, inherited));
    // setPalette() delivers a PaletteChange to this label before it returns; the flag keeps
    // changeEvent() from calling back in here without end.
    m_applying = true;
    setPalette(own);
    m_applying = false;
}
