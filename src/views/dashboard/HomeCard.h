#pragma once

#include <QWidget>

class QVBoxLayout;

// The card of every dashboard section: 16 pixels of padding around a vertical stack of the
// given spacing, on the card surface with a rounded, faint border that doesn't react to hover.
class HomeCard : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kPadding = 16;

    explicit HomeCard(int spacing, QWidget *parent = nullptr);

    QVBoxLayout *stack() const { return m_stack; }

private:
    QVBoxLayout *m_stack;
};
