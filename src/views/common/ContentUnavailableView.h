#pragma once

#include <QString>
#include <QWidget>

class QLabel;

// The standard "nothing to show" state of a page or pane: a large symbol, a title and an
// optional description, centred, in the secondary text colour.
class ContentUnavailableView : public QWidget
{
    Q_OBJECT

public:
    ContentUnavailableView(const QString &title, const QString &symbol, const QString &description = {},
                           QWidget *parent = nullptr);

    QString title() const;
    QString description() const;
    const QString &symbol() const { return m_symbol; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void updateSymbol();

    QString m_symbol;
    QLabel *m_symbolLabel = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_description = nullptr;
};
