// The tiles' texts: broken into lines of a width, the last line elided, and laid out anew for
// another text, font or width.

#include "views/common/TileTextCache.h"

#include <QFontMetricsF>
#include <QGuiApplication>

#include <gtest/gtest.h>

// Checks the breaking of texts into lines through the static layout(), then the cached lines() for
// changes of text, width and font. Widths are measured from the application's font, so the
// expected breaks do not depend on which font that is.
TEST(TileTextCache, TextsBreakIntoLinesAndTheLastIsElided)
{
    const QFont font = QGuiApplication::font();
    const QFontMetricsF metrics(font);
    const QString word = QStringLiteral("Quarterly");
    // Just wide enough for "Quarterly report", with 2 to spare, so the next word has to go to
    // another line.
    const qreal width = metrics.horizontalAdvance(word + QStringLiteral(" report")) + 2;
    const QString ellipsis(QChar(0x2026));

    struct Case
    {
        QString text;
        int maxLines;
        QStringList lines;
    };
    const Case cases[] = {
        {QStringLiteral("notes.txt"), 2, {QStringLiteral("notes.txt")}},
        {QStringLiteral("Quarterly report draft"), 2, {QStringLiteral("Quarterly report"), QStringLiteral("draft")}},
        {QStringLiteral("Quarterly report draft"),
         1,
         {metrics.elidedText(QStringLiteral("Quarterly report draft"), Qt::ElideRight, width)}},
        {QStringLiteral("Quarterly report draft for the board"),
         2,
         {QStringLiteral("Quarterly report"),
          metrics.elidedText(QStringLiteral("draft for the board"), Qt::ElideRight, width)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(TileTextCache::layout(c.text, font, width, c.maxLines), c.lines);
    }
    // The expected lines come from elidedText() too, so this confirms that something really was
    // cut.
    EXPECT_TRUE(TileTextCache::layout(cases[3].text, font, width, 2).last().endsWith(ellipsis));

    // What is kept answers for its own text, font and width only.
    TileTextCache cache;
    EXPECT_EQ(cache.lines(cases[1].text, font, width, 2).size(), 2);
    // At four times the width the text fits one line; the two lines kept for the narrower width
    // would be wrong here.
    EXPECT_EQ(cache.lines(cases[1].text, font, 4 * width, 2).size(), 1);
    EXPECT_EQ(cache.lines(cases[0].text, font, width, 2).first().text(), QStringLiteral("notes.txt"));
    QFont larger = font;
    larger.setPointSizeF(font.pointSizeF() * 3);
    EXPECT_EQ(cache.lines(cases[0].text, larger, width, 2).first().text(),
              TileTextCache::layout(cases[0].text, larger, width, 2).first());
}
