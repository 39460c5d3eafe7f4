#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

// The band over the clip list while the history records nothing: a pause symbol, "History is
// off" and the button "Turn On", on a light orange. The button sits at the end of the text's
// line when both fit on it; in a narrower list it gives way to a line of its own under the text,
// and the text itself wraps when even its own line is too short, so that both always show whole.
class HistoryOffBanner : public QWidget
{
    Q_OBJECT

public:
    explicit HistoryOffBanner(QWidget *parent = nullptr);

    // Whether the button sits on the text's line (else under the text).
    bool buttonBesideText() const { return besideText(width()); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // "Turn On" was pressed.
    void turnOn();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    bool besideText(int width) const;
    // The text's width at `width`, beside the symbol.
    int textWidth(int width) const;
    void place();
    void tintSymbol();

    QLabel *m_symbol;
    QLabel *m_text;
    QPushButton *m_button;
};
