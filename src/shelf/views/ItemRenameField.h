#pragma once

#include <QLineEdit>

struct ShelfItem;

// The one-line field in which a shelf item is renamed on its tile. Return submits the text;
// Escape and the loss of focus (a click elsewhere) cancel. Each closing is reported once.
class ItemRenameField : public QLineEdit
{
    Q_OBJECT

public:
    explicit ItemRenameField(QWidget *parent = nullptr);

    // The text the field opens with: the item's title as far as it is shown, without its
    // extension (the part after the last dot of its last path component, and that dot); a
    // title without one stays whole.
    static QString draftFor(const ShelfItem &item);

    // Opens the field with `draft`, selected and focused.
    void begin(const QString &draft);

Q_SIGNALS:
    void submitted(const QString &name);
    void cancelled();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void finish(bool submit);

    bool m_open = false;
};
