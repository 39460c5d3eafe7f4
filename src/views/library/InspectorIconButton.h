#pragma once

#include <QPushButton>

class BusyIndicator;

// A button of the inspector's action row: a symbol, with its label as tool tip and accessible
// name. While busy it shows a small spinner in place of the symbol and cannot be pressed.
class InspectorIconButton : public QPushButton
{
    Q_OBJECT

public:
    static constexpr int kMinimumHeight = 30;
    static constexpr int kSymbolSide = 16;

    InspectorIconButton(const QString &symbol, const QString &label, QWidget *parent = nullptr);

    const QString &symbol() const { return m_symbol; }
    bool isBusy() const { return m_busy; }
    void setBusy(bool busy);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void updateLook();

    QString m_symbol;
    bool m_busy = false;
    BusyIndicator *m_spinner = nullptr;
};
