#pragma once

#include <QWidget>

// A horizontal hairline between rows of a dashboard card.
class HomeDivider : public QWidget
{
    Q_OBJECT

public:
    explicit HomeDivider(QWidget *parent = nullptr);

    QSize sizeHint() const override { return {1, 1}; }

protected:
    void paintEvent(QPaintEvent *event) override;
};
