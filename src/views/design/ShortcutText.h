#pragma once

#include <QKeySequence>
#include <QString>

// Every key text shown to the user, in the desktop's own words ("Ctrl+Alt+C",
// "Ctrl+Backspace", "Meta+Alt+S", "Return").
QString shortcutText(const QKeySequence &sequence);
QString shortcutText(QKeyCombination combination);
// A run of keys under one set of modifiers, such as "Ctrl+1–9".
QString shortcutText(Qt::KeyboardModifiers modifiers, Qt::Key first, Qt::Key last);
