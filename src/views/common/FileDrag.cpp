/*
 * Wraps a file's path as a local URL and runs a copy-only drag with it, stopping before a drag
 * object is made when there is no payload.
 */
#include "views/common/FileDrag.h"

#include "domain/FileRecord.h"
#include "platform/desktop/FileIcons.h"

#include <QDrag>
#include <QFileInfo>
#include <QIcon>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace FileDrag {

QMimeData *mimeData(const QString &path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return nullptr;
    auto *data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(path)});
    return data;
}

void start(QWidget *source, const FileRecord &file)
{
    QMimeData *data = mimeData(file.normalizedPath());
    if (!data)
        return;
    // The drag takes ownership of the payload and Qt deletes the drag when it is over.
    auto *drag = new QDrag(source);
    drag->setMimeData(data);
    drag->setPixmap(FileIcons::icon(file.contentType()).pixmap(48, 48));
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}

} // namespace FileDrag
