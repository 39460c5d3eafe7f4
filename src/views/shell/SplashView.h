#pragma once

#include <QWidget>

// What a library window shows while its content loads: the app's symbol and name on the
// content surface, announced as one element.
class SplashView : public QWidget
{
    Q_OBJECT

public:
    explicit SplashView(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
