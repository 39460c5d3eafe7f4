#pragma once

#include <QLineEdit>

// A one-line text field of the clipboard panel that keeps Escape to itself: the panel hides on
// an Escape that reaches it, and a shortcut of the window would take it first, so the field
// claims the key before either and reports it as escaped() instead.
class ClipTextField : public QLineEdit
{
    Q_OBJECT

public:
    explicit ClipTextField(QWidget *parent = nullptr);

Q_SIGNALS:
    void escaped();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};
