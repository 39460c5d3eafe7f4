/*
 * Formats key sequences in the platform's native wording, with the other overloads building on the
 * first.
 */
#include "views/design/ShortcutText.h"

QString shortcutText(const QKeySequence &sequence)
{
    return sequence.toString(QKeySequence::NativeText);
}

QString shortcutText(QKeyCombination combination)
{
    return shortcutText(QKeySequence(combination));
}

QString shortcutText(Qt::KeyboardModifiers modifiers, Qt::Key first, Qt::Key last)
{
    const QString from = shortcutText(QKeyCombination(modifiers, first));
    // Without modifiers, so they aren't repeated after the dash.
    const QString to = QKeySequence(last).toString(QKeySequence::NativeText);
    return from + QChar(0x2013) + to;
}
