#pragma once

#include <QString>

class FileRecord;
class QMimeData;
class QWidget;

// Dragging one file out of the library to other applications: its URL, offered for copying
// only (file managers would move a file that allows it). A file that is gone gives no drag.
namespace FileDrag {

// The payload for the file at `path`: its file URL; null when no file is there.
QMimeData *mimeData(const QString &path);

// Drags the file out from `source` (a nested event loop until the drop); nothing when the
// file is gone.
void start(QWidget *source, const FileRecord &file);

} // namespace FileDrag
