#include "clipboard/views/ClipTextWell.h"

#include "views/design/Radius.h"
#include "views/design/Surface.h"

#include <QFontMetrics>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// The least line breaks a part holds, however low the room.
constexpr int fewestPartLines = 8;

// `at`, or the start of the character the eye reads as one (a pair of surrogates, a letter with
// its marks, an emoji sequence) that `at` falls inside.
qsizetype characterStart(const QString &text, qsizetype at)
{
    if (at <= 0 || at >= text.size())
        return std::clamp<qsizetype>(at, 0, text.size());
    // A window around `at` is enough: a character that reads as one is far shorter.
    const qsizetype start = std::max<qsizetype>(0, at - 32);
    const qsizetype end = std::min<qsizetype>(text.size(), at + 32);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.constData() + start, end - start);
    finder.setPosition(at - start);
    qsizetype found = at;
    if (!finder.isAtBoundary())
        found = start + std::max<qsizetype>(0, finder.toPreviousBoundary());
    if (found > 0 && found < text.size() && text.at(found).isLowSurrogate() && text.at(found - 1).isHighSurrogate())
        --found;
    return found;
}

} // namespace

ClipTextWell::ClipTextWell(QWidget *parent) : QTextEdit(parent)
{
    setObjectName(QStringLiteral("clipText"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Focused by a click into it, to select with the keys, never on the way through with Tab.
    setFocusPolicy(Qt::ClickFocus);
    setAcceptRichText(false);
    setUndoRedoEnabled(false);
    setLineWrapMode(QTextEdit::WidgetWidth);
    // A line wider than the well (a long link, an encoded key) breaks where it must.
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document()->setDocumentMargin(padding);
    // The well is painted under the text; the pane's tint shows around it.
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ClipTextWell::setClipText(const QString &text, QSize room)
{
    m_text = text;
    m_shown = 0;
    m_end = m_text.size() > shownLimit ? characterStart(m_text, shownLimit) : m_text.size();
    const QFontMetrics metrics(font());
    const int viewLines = std::max(1, room.height() / std::max(1, metrics.lineSpacing()));
    const int perLine = std::max(1, (room.width() - 2 * padding) / std::max(1, metrics.averageCharWidth()));
    m_partLines = std::max(fewestPartLines, 2 * (viewLines + 1));
    m_partCharacters = std::clamp(qsizetype(m_partLines) * perLine, smallestPart, largestPart);
    clear();
    // Laid out at the width it will show at, once.
    if (room.width() > 0)
        document()->setTextWidth(room.width());
    appendPart();
}

QString ClipTextWell::text() const
{
    QString shown = m_text.left(m_shown);
    if (showsAll() && m_end < m_text.size())
        shown += QStringLiteral("…");
    return shown;
}

bool ClipTextWell::showMore(int visibleBottom, int viewHeight)
{
    if (showsAll())
        return false;
    const qreal laidOut = document()->size().height();
    if (visibleBottom + viewHeight < laidOut)
        return false;
    appendPart();
    return true;
}

int ClipTextWell::heightForWidth(int width) const
{
    // The frame is none: the text is as wide as the well.
    width = std::max(width, 2 * padding + 1);
    const QTextDocument *shown = document();
    if (shown->textWidth() == qreal(width))
        return int(std::ceil(shown->size().height()));
    // Another width, which a layout weighs before it gives the well its own: measured on a copy
    // of the text, once, so that the text shown stays laid out at the well's width.
    if (const auto known = m_heights.constFind(width); known != m_heights.cend())
        return *known;
    if (!m_measure)
        m_measure.reset(shown->clone());
    m_measure->setTextWidth(width);
    const int height = int(std::ceil(m_measure->size().height()));
    m_heights.insert(width, height);
    return height;
}

QSize ClipTextWell::sizeHint() const
{
    // At the width the text is laid out at, so that asking lays nothing out again.
    const qreal laidOutWidth = document()->textWidth();
    const int width = laidOutWidth > 0 ? int(laidOutWidth) : this->width();
    return {width, heightForWidth(width)};
}

QSize ClipTextWell::minimumSizeHint() const
{
    return {2 * padding, 2 * padding + fontMetrics().lineSpacing()};
}

qsizetype ClipTextWell::partEnd(const QString &text, qsizetype from, qsizetype characters, int lines, qsizetype limit)
{
    limit = std::min(limit, text.size());
    const qsizetype hardEnd = std::min(limit, from + std::max<qsizetype>(1, characters));
    qsizetype lastBreak = -1;
    int breaks = 0;
    for (qsizetype i = from; i < hardEnd; ++i) {
        if (text.at(i) != u'\n')
            continue;
        lastBreak = i;
        if (++breaks >= lines)
            return i + 1;
    }
    if (hardEnd == limit)
        return limit;
    qsizetype end = hardEnd;
    if (lastBreak >= from + (hardEnd - from) / 2) {
        end = lastBreak + 1;
    } else {
        for (qsizetype i = hardEnd; i > from + 3 * (hardEnd - from) / 4; --i) {
            if (text.at(i - 1).isSpace()) {
                end = i;
                break;
            }
        }
    }
    // A line's end written as a return and a new line stays one.
    if (end < text.size() && text.at(end - 1) == u'\r' && text.at(end) == u'\n')
        ++end;
    const qsizetype whole = characterStart(text, end);
    return whole > from ? whole : end;
}

void ClipTextWell::appendPart()
{
    const qsizetype end = partEnd(m_text, m_shown, m_partCharacters, m_partLines, m_end);
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(m_text.mid(m_shown, end - m_shown));
    m_shown = end;
    if (showsAll() && m_end < m_text.size())
        cursor.insertText(QStringLiteral("…"));
    forgetMeasures();
    updateGeometry();
}

void ClipTextWell::forgetMeasures()
{
    m_heights.clear();
    m_measure.reset();
}

void ClipTextWell::changeEvent(QEvent *event)
{
    QTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        forgetMeasures();
}

void ClipTextWell::paintEvent(QPaintEvent *event)
{
    {
        QPainter painter(viewport());
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(viewport()->rect()), Radius::small, Radius::small);
        painter.fillPath(shape, Surface::well(palette()));
    }
    QTextEdit::paintEvent(event);
}

void ClipTextWell::wheelEvent(QWheelEvent *event)
{
    // The well never scrolls or zooms: the pane around it scrolls.
    event->ignore();
}

QMimeData *ClipTextWell::createMimeDataFromSelection() const
{
    // The characters as the clip has them (a no-break space stays one), lines ending in new lines.
    QString selected = textCursor().selection().toRawText();
    selected.replace(QChar::ParagraphSeparator, u'\n');
    auto *data = new QMimeData;
    data->setText(selected);
    return data;
}
