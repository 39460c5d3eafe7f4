/*
 * Does the disk work of recipe runs and reports failures as one kind of error, which carries only
 * the last path component.
 */
#include "shelf/recipes/RecipeFiles.h"

#include "platform/core/PathRules.h"
#include "shelf/export/FileCopy.h"
#include "shelf/recipes/ShelfRecipeError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace RecipeFiles {

namespace {

[[noreturn]] void cannotWrite(const QString &path)
{
    throw ShelfRecipeError(ShelfRecipeError::Kind::cannotWrite, PathRules::lastComponent(path));
}

} // namespace

void makeFolder(const QString &folder)
{
    // The second test confirms that a folder really stands at the path afterwards.
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir())
        cannotWrite(folder);
}

void transfer(const QString &source, const QString &target, bool move)
{
    if (move) {
        // rename() would silently replace an existing file, so the target is checked first.
        // isSymLink() is needed too, because exists() follows links and is false for a dangling
        // one.
        const QFileInfo info(target);
        if (info.exists() || info.isSymLink()
            || std::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) != 0)
            cannotWrite(target);
        return;
    }
    // A result that tests true means that the copy failed.
    if (FileCopy::copyItem(source, target))
        cannotWrite(target);
}

void writeNew(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(bytes) != bytes.size() || !file.flush()) {
        file.remove();
        cannotWrite(path);
    }
}

} // namespace RecipeFiles
