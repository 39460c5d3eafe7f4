#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Extended attributes of a file, read without following symbolic links: a link's own
// attributes are read, never its target's.
namespace ExtendedAttributes {

// The value of attribute `name` (for example "user.xdg.origin.url") of the entry at `path`.
// Nothing when the entry has no such attribute, the value is empty, or it cannot be read.
std::optional<QByteArray> read(const QString &path, const QByteArray &name);

} // namespace ExtendedAttributes
