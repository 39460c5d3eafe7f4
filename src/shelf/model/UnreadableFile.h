#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Keeping a file of the app's own data that could not be read, before a later write replaces
// it: the bytes go to "<file>.corrupt" beside it (replacing an older copy). When even the bytes
// could not be read, the file itself is moved there instead. Failures are logged, never thrown.
namespace UnreadableFile {

QString corruptPath(const QString &path);

// `bytes` are the file's contents when they could be read. Returns true when the file is kept.
bool setAside(const QString &path, const std::optional<QByteArray> &bytes, const QString &reason);

} // namespace UnreadableFile
