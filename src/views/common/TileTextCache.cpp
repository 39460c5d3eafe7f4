/*
 * Breaks a text into lines with QTextLayout and keeps them as prepared static texts. lines() looks
 * in the cache first and calls layout() on a miss. The reference it returns points into the cache,
 * so use it before asking for another text, which may push that entry out.
 */
#include "views/common/TileTextCache.h"

#include <QFontMetricsF>
#include <QTextLayout>

TileTextCache::TileTextCache() : m_lines(limit)
{ }

QStringList TileTextCache::layout(const QString &text, const QFont &font, qreal width, int maxLines)
{
    const QFontMetricsF metrics(font);
    if (maxLines <= 1)
        return {metrics.elidedText(text, Qt::ElideRight, width)};
    // Most names fit on one line as they are, with no need to break them.
    if (!text.contains(QChar::LineSeparator) && !text.contains(u'\n') && metrics.horizontalAdvance(text) <= width)
        return {text.trimmed()};

    QStringList lines;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (int line = 0; line < maxLines; ++line) {
        QTextLine textLine = layout.createLine();
        if (!textLine.isValid())
            break;
        textLine.setLineWidth(width);
        const int start = textLine.textStart();
        // The last allowed line takes all the remaining text and elides it. With two lines and 30
        // characters, a second line starting at 12 and holding 10 ends at 22, so everything from
        // 12 on is elided to the width.
        if (line == maxLines - 1 && start + textLine.textLength() < text.size()) {
            lines.append(metrics.elidedText(text.mid(start), Qt::ElideRight, width));
            break;
        }
        lines.append(text.mid(start, textLine.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

const QList<QStaticText> &TileTextCache::lines(const QString &text, const QFont &font, qreal width, int maxLines)
{
    Key key{text, font, width, maxLines};
    if (const QList<QStaticText> *kept = m_lines.object(key))
        return *kept;
    auto *made = new QList<QStaticText>;
    for (const QString &line : layout(text, font, width, maxLines)) {
        QStaticText staticText(line);
        staticText.setTextFormat(Qt::PlainText);
        staticText.prepare(QTransform(), font);
        made->append(staticText);
    }
    // Each entry costs 1, so the limit counts texts. The new entry is the most recently used and
    // survives its own insertion, which keeps the returned reference valid.
    m_lines.insert(std::move(key), made);
    return *made;
}
