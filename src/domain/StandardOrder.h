#pragma once

#include <QCollatorSortKey>
#include <QString>
#include <QStringView>

// The localized order of names that a file manager shows: the default locale's collation,
// digits compared by value ("file2" < "file10"), case ignored. It is a total order: texts that
// collate alike but differ are ordered case-sensitively, then by code point, so only identical
// texts compare equal. Each thread keeps its own collators, rebuilt when QLocale's default
// changes. Used for sorting in memory and as the sqlite collation of name sorts.
namespace StandardOrder {

// Negative, zero or positive as a sorts before, equal to or after b.
int compare(const QString &a, const QString &b);
// The same on borrowed text (no copies), for callers that hold raw UTF-16.
int compare(QStringView a, QStringView b);

bool lessThan(const QString &a, const QString &b);

// A key for sorting many texts: keys that differ order their texts as compare() does; texts
// whose keys are equal still need compare() to break the tie.
QCollatorSortKey sortKey(const QString &text);

} // namespace StandardOrder
