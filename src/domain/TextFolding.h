#pragma once

#include <QString>

// Text folded for matching that ignores case and accents: "Résumé" matches "resume" and
// "STRASSE" matches "Straße". The locale is not used (only the Turkish dotted i would differ).
namespace TextFolding {

// Canonical decomposition, nonspacing marks (Mn) removed, full Unicode case folding
// ("ß" → "ss"), then canonical composition.
QString fold(const QString &text);

// Whether the folded haystack contains the folded needle; an empty needle is always found.
bool contains(const QString &haystack, const QString &needle);

} // namespace TextFolding
