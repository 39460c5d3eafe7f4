#pragma once

#include <QWidget>

class QVariantAnimation;

// An indeterminate progress spinner: an arc turning round while the widget is shown. Its side
// is the small control size unless set otherwise.
class BusyIndicator : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kSmallSide = 16;

    explicit BusyIndicator(QWidget *parent = nullptr, int side = kSmallSide);

    QSize sizeHint() const override;
    bool isSpinning() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int m_side;
    qreal m_angle = 0;
    QVariantAnimation *m_turn = nullptr;
};
