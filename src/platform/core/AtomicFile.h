#pragma once

#include <QByteArray>
#include <QString>

// Whole-file writes of the app's own data: the bytes go to a temporary file beside the target,
// which replaces the target only when everything was written, so a crash or a full disk never
// leaves a half-written file behind.
namespace AtomicFile {

// Creates the parent folder (0700) when missing, then writes the bytes through QSaveFile.
// On failure returns false, leaves any existing file untouched and, when given, sets *error
// to a description of what went wrong.
bool write(const QString &path, const QByteArray &bytes, QString *error = nullptr);

} // namespace AtomicFile
