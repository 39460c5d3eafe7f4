/*
 * Breaks the label's text into lines itself and hands QLabel the result joined with newlines.
 * wrap() serves both showing and measuring, so the height given for a width comes from the same
 * line breaking as the lines shown. A new text, a resize or a font change leads to relayout(),
 * which replaces the stored lines and QLabel's text together.
 */
#include "views/common/LineLimitedLabel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QTextLayout>

// The limit is at least 1: wrap() knows the last line by maximumLines - 1, which a limit of 0
// would never match.
LineLimitedLabel::LineLimitedLabel(const QString &text, int maximumLines, QWidget *parent)
    : QLabel(parent), m_fullText(text), m_maximumLines(qMax(1, maximumLines))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // The text given to QLabel already has its line breaks, so QLabel must not add others.
    setWordWrap(false);
    relayout();
}

void LineLimitedLabel::setFullText(const QString &text)
{
    if (text == m_fullText)
        return;
    m_fullText = text;
    relayout();
    updateGeometry();
}

QStringList LineLimitedLabel::wrap(const QString &text, const QFont &font, int width, int maximumLines)
{
    QStringList lines;
    if (text.isEmpty())
        return lines;
    const QFontMetrics metrics(font);
    if (width <= 0)
        return {text};
    QTextLayout layout(text, font);
    QTextOption option;
    // A single word wider than the line is broken inside the word instead of running past the
    // edge.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // With a limit of 3, two lines are added as they were broken, then the third takes
        // everything from its start on. simplified() turns line breaks in that rest into spaces,
        // so it stays one line.
        if (lines.size() == maximumLines - 1) {
            // The last line allowed takes the rest, elided.
            const QString rest = text.mid(line.textStart()).simplified();
            lines.append(metrics.elidedText(rest, Qt::ElideRight, width));
            break;
        }
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

int LineLimitedLabel::heightForWidth(int width) const
{
    const int margins = contentsMargins().top() + contentsMargins().bottom();
    const int inner = width - contentsMargins().left() - contentsMargins().right();
    // An empty text wraps to no lines but still counts as one, so the label keeps a line's height.
    const int count = qMax(1, int(wrap(m_fullText, font(), inner, m_maximumLines).size()));
    // The last line needs the font's full height, which can exceed the line spacing.
    const QFontMetrics metrics = fontMetrics();
    // Three lines with a spacing of 15 and a font height of 17 take 2 * 15 + 17 + 1 = 48, plus the
    // margins.
    return (count - 1) * metrics.lineSpacing() + qMax(metrics.height(), metrics.lineSpacing()) + 1 + margins;
}

QSize LineLimitedLabel::sizeHint() const
{
    const int width =
        fontMetrics().horizontalAdvance(m_fullText) + contentsMargins().left() + contentsMargins().right() + 1;
    return {width, heightForWidth(width)};
}

QSize LineLimitedLabel::minimumSizeHint() const
{
    return {fontMetrics().averageCharWidth() * 4, fontMetrics().lineSpacing()};
}

void LineLimitedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    relayout();
}

void LineLimitedLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        relayout();
}

void LineLimitedLabel::relayout()
{
    // With no room inside the margins, the width of the whole text on one line is used instead.
    const int inner = contentsRect().width() > 0 ? contentsRect().width() : sizeHint().width();
    m_lines = wrap(m_fullText, font(), inner, m_maximumLines);
    QLabel::setText(m_lines.join(QLatin1Char('\n')));
}
