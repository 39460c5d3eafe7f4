#pragma once

#include <QWidget>

// One line of text that, when it doesn't fit, drops characters from its middle, so a long file
// name keeps its start and its end. It asks for the width of the whole text and accepts less.
class MiddleElidedLabel : public QWidget
{
    Q_OBJECT

public:
    explicit MiddleElidedLabel(QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const { return m_text; }
    // The text as it shows at the current width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QString m_text;
};
