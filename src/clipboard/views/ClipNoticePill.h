#pragma once

#include <QWidget>

// The short notice flashed at the bottom of the clipboard panel ("Copied", "Pinned"): a check
// mark and the text in white, semibold, on an accent-coloured capsule. It lets the pointer
// through. It paints at the opacity it is given, which its view fades.
class ClipNoticePill : public QWidget
{
    Q_OBJECT

public:
    explicit ClipNoticePill(QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    qreal opacity() const { return m_opacity; }
    void setOpacity(qreal opacity);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    qreal m_opacity = 1;
};
