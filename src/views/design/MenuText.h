#pragma once

#include <QString>

// A name a person typed (a tag, a shelf, a recipe, an application, a file), made safe to show as
// the text of a menu row or button: every "&" is doubled, so it reads literally instead of
// marking the next letter as a shortcut.
QString menuText(const QString &name);
