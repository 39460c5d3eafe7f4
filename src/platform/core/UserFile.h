#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <memory>
#include <optional>

// Reading files that are not ours: the user's files, and the records other programs keep.
// Every such read goes through here. A path can name a FIFO, a device or a socket, or be
// swapped for one at any moment; opening one of those by path can block for good (a FIFO
// waits for a writer) or never end (a device). So the file is opened without blocking, the
// open descriptor is checked to be a regular file, and everything is read from that
// descriptor. Read-only: nothing here ever opens a file for writing.
namespace UserFile {

// The regular file at `path` (links followed), open for reading; null when it cannot be
// opened or is anything but a regular file. The QFile owns the descriptor.
std::unique_ptr<QFile> open(const QString &path);

// At most `maxBytes` bytes from the start of the regular file at `path` (all of it when
// `maxBytes` is negative); nothing when it cannot be opened or is not a regular file.
std::optional<QByteArray> read(const QString &path, qint64 maxBytes = -1);

} // namespace UserFile
