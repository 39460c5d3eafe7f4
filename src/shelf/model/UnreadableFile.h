#pragma once

#include <QByteArray>
#include <QFileInfo>
#include <QString>

#include <optional>

// Keeping a file of the app's own data that could not be read, before a later write replaces
// it: the bytes go to "<file>.corrupt" beside it (replacing an older copy). When even the bytes
// could not be read (a FIFO or device in its place among them), the file itself is renamed
// there instead, never copied. Failures are logged, never thrown.
namespace UnreadableFile {

QString corruptPath(const QString &path);

// Why the file could not be opened for reading, for the log: not a regular file (a FIFO, a
// device or a socket), or not openable.
QString reason(const QFileInfo &info);

// `bytes` are the file's contents when they could be read. Returns true when the file is kept.
bool setAside(const QString &path, const std::optional<QByteArray> &bytes, const QString &reason);

} // namespace UnreadableFile
