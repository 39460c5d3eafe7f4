#pragma once

#include <QByteArrayList>
#include <QString>

#include <optional>

// The names of the extended attributes an entry carries, listed without following symbolic
// links. One call tells whether any of several attributes is worth reading.
namespace ExtendedAttributeNames {

// The attribute names of the entry at `path` (empty when it has none, or the file system keeps
// none); nothing when they cannot be listed.
std::optional<QByteArrayList> list(const QString &path);

} // namespace ExtendedAttributeNames
