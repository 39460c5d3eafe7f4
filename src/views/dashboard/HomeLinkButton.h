#pragma once

#include <QPushButton>

// A button drawn as a link: accent-coloured text without a bezel ("View all").
class HomeLinkButton : public QPushButton
{
    Q_OBJECT

public:
    HomeLinkButton(const QString &title, QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};
