#pragma once

#include <QCache>
#include <QFont>
#include <QList>
#include <QStaticText>
#include <QString>

// The texts of file tiles laid out once and kept: a text broken into at most a number of
// lines of a width, the last line elided when the text goes on, each line ready to draw.
// Kept under the text itself, the font, the width and the number of lines, so that another
// name, font or tile width lays out anew; the least recently used go first past a count.
class TileTextCache
{
public:
    static constexpr int limit = 4096;

    TileTextCache();

    // The lines of the text on at most maxLines lines of width; the last one elided when the
    // text does not fit.
    const QList<QStaticText> &lines(const QString &text, const QFont &font, qreal width, int maxLines);

    // The same lines as plain strings, as they are drawn.
    static QStringList layout(const QString &text, const QFont &font, qreal width, int maxLines);

private:
    struct Key
    {
        QString text;
        QFont font;
        qreal width = 0;
        int maxLines = 0;
        bool operator==(const Key &) const = default;
    };
    friend size_t qHash(const Key &key, size_t seed)
    {
        return qHashMulti(seed, key.text, key.font, key.width, key.maxLines);
    }

    QCache<Key, QList<QStaticText>> m_lines;
};
