#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

// A page's message where there is nothing to show: a large symbol, a title, a description and
// at most one action button, centred.
class EmptyStateView : public QWidget
{
    Q_OBJECT

public:
    explicit EmptyStateView(QWidget *parent = nullptr);

    // Shows the symbol, texts and, when `actionTitle` is not empty, the action button.
    void setContent(const QString &symbol, const QString &title, const QString &description,
                    const QString &actionTitle = QString());

    QString title() const;
    QString description() const;
    // The action button, hidden when there is no action.
    QPushButton *actionButton() const { return m_action; }

Q_SIGNALS:
    void actionTriggered();

protected:
    void changeEvent(QEvent *event) override;

private:
    void paintSymbol();

    QString m_symbol;
    QLabel *m_symbolLabel = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_description = nullptr;
    QPushButton *m_action = nullptr;
};
