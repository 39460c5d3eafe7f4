/*
 * Runs one renaming at a time: begin opens the field with a draft, and keys or a loss of focus
 * lead to finish, which hides it and emits one signal. m_open tells whether an outcome is still
 * owed.
 */
#include "shelf/views/ItemRenameField.h"

#include "shelf/model/ShelfItem.h"
#include "views/design/TextStyle.h"

#include <QKeyEvent>

ItemRenameField::ItemRenameField(QWidget *parent) : QLineEdit(parent)
{
    setObjectName(QStringLiteral("itemRenameField"));
    setPlaceholderText(QStringLiteral("Name"));
    setFont(TextStyles::font(TextStyle::caption));
    setAccessibleName(QStringLiteral("Name"));
    hide();
}

QString ItemRenameField::draftFor(const ShelfItem &item)
{
    const QString title = item.shownTitle();
    // Gives 0 when there is no slash. "notes.tar.gz" becomes "notes.tar", while "a.b/file" stays
    // whole because its dot at 1 lies before the component's start at 4.
    const qsizetype componentStart = title.lastIndexOf(QLatin1Char('/')) + 1;
    const qsizetype dot = title.lastIndexOf(QLatin1Char('.'));
    // A leading dot names a hidden file; it is no extension.
    if (dot <= componentStart)
        return title;
    return title.left(dot);
}

void ItemRenameField::begin(const QString &draft)
{
    m_open = true;
    setText(draft);
    show();
    raise();
    selectAll();
    setFocus(Qt::OtherFocusReason);
}

void ItemRenameField::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        finish(true);
        return;
    case Qt::Key_Escape:
        finish(false);
        return;
    default:
        QLineEdit::keyPressEvent(event);
    }
}

void ItemRenameField::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // A menu or a popup of the field itself takes the focus only for a moment.
    if (event->reason() != Qt::PopupFocusReason)
        finish(false);
}

void ItemRenameField::finish(bool submit)
{
    if (!m_open)
        return;
    // Cleared before hide(), because hiding a focused field takes its focus away and can call
    // finish again; that inner call then returns without a second signal.
    m_open = false;
    hide();
    // The text goes out as typed, even when empty; judging it is left to the receiver.
    if (submit)
        Q_EMIT submitted(text());
    else
        Q_EMIT cancelled();
}
