#pragma once

#include <QAbstractButton>

class QHBoxLayout;

// A button without chrome around a row of child widgets (labels, icons): its whole rectangle
// takes the click, and the children let the pointer through to it. Keyboard focus shows as
// a faint rounded highlight.
class HomePlainButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit HomePlainButton(QWidget *parent = nullptr);

    QHBoxLayout *row() const { return m_row; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void childEvent(QChildEvent *event) override;

private:
    QHBoxLayout *m_row;
};
