#pragma once

#include <QAbstractButton>

// A filter chip of the dashboard: a capsule with its title, filled with the accent colour and
// white text while chosen, on the card surface with a hairline border otherwise.
class HomeChipButton : public QAbstractButton
{
    Q_OBJECT

public:
    HomeChipButton(const QString &title, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr int kPaddingH = 11;
    static constexpr int kPaddingV = 5;

protected:
    void paintEvent(QPaintEvent *event) override;
};
