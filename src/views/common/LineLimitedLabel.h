#pragma once

#include <QLabel>

// A wrapping label that shows at most a given number of lines of its text: the last line
// shown ends in an ellipsis when more would follow. It takes the height of the lines it
// shows at its width.
class LineLimitedLabel : public QLabel
{
    Q_OBJECT

public:
    LineLimitedLabel(const QString &text, int maximumLines, QWidget *parent = nullptr);

    void setFullText(const QString &text);
    const QString &fullText() const { return m_fullText; }
    int maximumLines() const { return m_maximumLines; }
    // The lines shown at the current width.
    QStringList shownLines() const { return m_lines; }

    // The lines of `text` wrapped at `width` in `font`, at most `maximumLines`, the last one
    // elided when text is left over.
    static QStringList wrap(const QString &text, const QFont &font, int width, int maximumLines);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void relayout();

    QString m_fullText;
    int m_maximumLines;
    QStringList m_lines;
};
