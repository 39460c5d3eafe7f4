#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <functional>

// Every write of the app's own files goes through here. The bytes go to a new file beside the
// target, created by this process alone, which is renamed over the target only when everything
// was written: a crash, a kill or a full disk leaves either the old file or the new one, never a
// mix. Whatever stands in the target's place (a symbolic link, a FIFO, a device) is replaced by
// the new regular file and never opened, so a link planted there can't make a write land in the
// file it points to.
namespace AtomicFile {

enum class Sync {
    toDisk, // the new file is flushed to the disk before it replaces the old one
    none,   // left to the system: for large files that a reader checks and can rebuild
};

// Writes the contents into the open new file; it may seek. False when something failed.
using Fill = std::function<bool(QFile &)>;

// Creates the parent folder (0700) when missing, then writes the bytes. The new file gets the
// mode of the regular file it replaces, else 0600. On failure returns false, leaves whatever
// was at the path untouched and, when given, sets *error to a description of what went wrong.
bool write(const QString &path, const QByteArray &bytes, QString *error = nullptr);

// As write(), with the contents written by `fill`.
bool writeWith(const QString &path, const Fill &fill, QString *error = nullptr, Sync sync = Sync::toDisk);

} // namespace AtomicFile
