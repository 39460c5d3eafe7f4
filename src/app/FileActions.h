#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <optional>

// What the library window does to files on disk, as the view model sees it. The system
// implementation is SystemFileActions; failures throw FileActionService's errors.
class FileActions
{
public:
    virtual ~FileActions() = default;

    // Opens the file with its default application.
    virtual void open(const QString &path) = 0;
    // Shows the files that still exist in the file manager.
    virtual void reveal(const QStringList &paths) = 0;
    // Moves the file to the Trash when it still has the indexed size and date; returns where
    // it lies in the Trash.
    virtual std::optional<QString> moveToTrash(const QString &path, qint64 expectedSize, double expectedModifiedAt) = 0;
    // Puts a trashed file back at its former path.
    virtual void putBack(const QString &trashedPath, const QString &formerPath) = 0;
};
