#pragma once

#include <QString>

// Path text rules shared by the scanner, the models and the views. They work on the text
// only and never touch the file system.
namespace PathRules {

// The text after the last "." of the last path component, as a file manager names a file's
// type: "archive.tar.gz" → "gz". A component that starts with its only dot (".bashrc"), ends
// with a dot ("name.") or has none ("noext") has no extension: the result is empty.
// A trailing "/" is ignored. Case is kept.
QString pathExtension(const QString &pathOrName);

// The last component of a path, ignoring trailing "/": "/a/b/" → "b". "/" stays "/".
QString lastComponent(const QString &path);

} // namespace PathRules
