#pragma once

#include <QHash>
#include <QSize>
#include <QString>
#include <QTextEdit>

#include <memory>

class QMimeData;

// A text or link clip's text in the preview pane, on its rounded well: wrapped at the well's
// width (inside a word too long for a line as well), as high as its lines, selectable with the
// mouse and the keyboard, and copied as it shows. It never scrolls by itself; the pane around it
// does.
//
// Showing a clip costs the same whatever its length: the well lays out one part of the text at
// a time, a part being what fills the room the pane shows twice over. The first part shows at
// once; `showMore` adds the next one whenever the reader comes within a view of the end of what
// is laid out, until `shownLimit` characters show, after which an ellipsis says the clip goes on.
class ClipTextWell : public QTextEdit
{
    Q_OBJECT

public:
    // Enough for any clip one reads in a pane this narrow.
    static constexpr qsizetype shownLimit = 20000;
    // However large the room, a part never holds more than this, so that laying it out stays
    // quick; nor less than the smallest, so that a pane not laid out yet still shows a few lines.
    static constexpr qsizetype largestPart = 3000;
    static constexpr qsizetype smallestPart = 400;
    // The padding of the text on its well.
    static constexpr int padding = 8;

    explicit ClipTextWell(QWidget *parent = nullptr);

    // Shows the start of `text` (kept as it is, shared), a part measured to `room`: the well's
    // width and the height the pane shows of it.
    void setClipText(const QString &text, QSize room);
    // What shows: the start of the clip's text, then an ellipsis when it is cut at the limit.
    QString text() const;
    // How many of the clip's characters are laid out.
    qsizetype shownLength() const { return m_shown; }
    // Whether every character that will ever show is laid out.
    bool showsAll() const { return m_shown >= m_end; }
    // The most characters and line breaks one part holds.
    qsizetype partCharacters() const { return m_partCharacters; }
    int partLines() const { return m_partLines; }

    // Adds the next part when `visibleBottom`, the lowest line of the well that the reader sees
    // (in the well's own coordinates), is within `viewHeight` of the end of what is laid out.
    // Returns whether it added one.
    bool showMore(int visibleBottom, int viewHeight);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Where a part that starts at `from` ends in `text`: after `characters` at most and after
    // its `lines`-th line break, never past `limit`; at a line's end when one is in its second
    // half (the next part then starts a paragraph of its own and is laid out alone), else after
    // a space near its end, and never inside what reads as one character.
    static qsizetype partEnd(const QString &text, qsizetype from, qsizetype characters, int lines, qsizetype limit);

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    QMimeData *createMimeDataFromSelection() const override;

private:
    void appendPart();
    void forgetMeasures();

    QString m_text;
    qsizetype m_shown = 0;
    // Where the shown text ends once all of it shows: the text's end, or the limit.
    qsizetype m_end = 0;
    qsizetype m_partCharacters = smallestPart;
    int m_partLines = 1;
    // Heights at widths other than the well's own, for the text shown now, and the copy of the
    // text they were measured on.
    mutable QHash<int, int> m_heights;
    mutable std::unique_ptr<QTextDocument> m_measure;
};
