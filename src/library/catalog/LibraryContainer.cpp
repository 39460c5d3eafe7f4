/*
 * Opens the library's store on disk and falls back to one in memory when that fails with a
 * SqliteError. Both ways build on the same schema list, so callers work with either container and
 * tell them apart by whether a startup issue is set.
 */
#include "library/catalog/LibraryContainer.h"

#include "domain/FileRecord.h"
#include "domain/FolderRoot.h"
#include "domain/RootMembership.h"
#include "platform/core/Logging.h"
#include "platform/core/Paths.h"
#include "store/SqliteError.h"

QString LibraryContainer::startupWarning()
{
    return QStringLiteral("Kavvo couldn\u2019t open its local library and is running without saved data. Your original "
                          "files have not been changed. Free disk space or repair the app\u2019s data folder before "
                          "relying on this session.");
}

QList<const ModelSchema *> LibraryContainer::schemas()
{
    return {&FolderRoot::modelSchema(), &FileRecord::modelSchema(), &RootMembership::modelSchema()};
}

LibraryContainer LibraryContainer::open(const QString &dataFolder)
{
    const QString path = dataFolder + u'/' + fileName();
    try {
        // A folder that can't be made is thrown as a SqliteError so that it takes the same path as
        // a store that won't open: logged below, then replaced by the store in memory.
        if (!Paths::ensureDir(dataFolder))
            throw SqliteError(0, QStringLiteral("Couldn\u2019t create the data folder."));
        return {ModelContainer::onDisk(path, schemas()), std::nullopt};
    } catch (const SqliteError &error) {
        qCWarning(lcStore, "Couldn't open the library store at %s: %s", qUtf8Printable(path),
                  qUtf8Printable(error.message()));
    }
    return {inMemory(), startupWarning()};
}

std::unique_ptr<ModelContainer> LibraryContainer::inMemory()
{
    return ModelContainer::inMemory(schemas());
}
