/*
 * Forwards each file action to the static functions of FileActionService through one shared
 * object, so code that holds a FileActions reference can be given another implementation.
 */
#include "app/FileActions.h"

#include "library/actions/FileActionService.h"

namespace {

class SystemFileActions final : public FileActions
{
public:
    void open(const QString &path) override { FileActionService::open(path); }
    void reveal(const QStringList &paths) override { FileActionService::reveal(paths); }
    std::optional<QString> moveToTrash(const QString &path, qint64 expectedSize, double expectedModifiedAt) override
    {
        return FileActionService::moveToTrash(path, expectedSize, expectedModifiedAt);
    }
    void putBack(const QString &trashedPath, const QString &formerPath) override
    {
        FileActionService::putBack(trashedPath, formerPath);
    }
};

} // namespace

FileActions &FileActions::system()
{
    // Made on the first call and shared by every later one; callers borrow it and must not delete
    // it.
    static SystemFileActions actions;
    return actions;
}
