#include "clipboard/views/ClipTextField.h"

#include <QKeyEvent>

namespace {

bool isEscape(const QKeyEvent &event)
{
    return event.key() == Qt::Key_Escape && (event.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

} // namespace

ClipTextField::ClipTextField(QWidget *parent) : QLineEdit(parent)
{
}

bool ClipTextField::event(QEvent *event)
{
    // Accepting the override keeps any Escape shortcut of the window from firing, so the key
    // arrives here as a key press.
    if (event->type() == QEvent::ShortcutOverride && isEscape(*static_cast<QKeyEvent *>(event))) {
        event->accept();
        return true;
    }
    return QLineEdit::event(event);
}

void ClipTextField::keyPressEvent(QKeyEvent *event)
{
    if (isEscape(*event)) {
        event->accept();
        Q_EMIT escaped();
        return;
    }
    QLineEdit::keyPressEvent(event);
}
