#include "shelf/recipes/RecipeScript.h"

#include "platform/core/Logging.h"
#include "platform/core/UserFile.h"
#include "shelf/recipes/RecipeFiles.h"
#include "shelf/recipes/ShelfRecipeError.h"
#include "shelf/recipes/ShelfRecipeStore.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

namespace RecipeScript {

QString scriptPath(const QString &fileName)
{
    const auto notFound = [&fileName] { return ShelfRecipeError(ShelfRecipeError::Kind::scriptNotFound, fileName); };
    if (fileName.isEmpty() || fileName.contains(QLatin1Char('/')) || fileName == QLatin1String(".")
        || fileName == QLatin1String("..") || fileName.contains(QChar(0)))
        throw notFound();
    const QString folder = ShelfRecipeStore::scriptsFolder();
    if (!QFileInfo(folder).isDir())
        throw notFound();
    const QString path = folder + QLatin1Char('/') + fileName;
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isFile())
        throw notFound();
    return info.absoluteFilePath();
}

std::optional<QString> firstLine(const QString &path)
{
    const std::optional<QByteArray> bytes = UserFile::read(path);
    if (!bytes)
        return std::nullopt;
    static const QRegularExpression breaks(QStringLiteral("\\r\\n|[\\n\\r\\x{0B}\\x{0C}\\x{85}\\x{2028}\\x{2029}]"));
    const QStringList lines = QString::fromUtf8(*bytes).split(breaks);
    for (const QString &line : lines) {
        qsizetype first = 0;
        qsizetype last = line.size();
        const auto isBlank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
        while (first < last && isBlank(line.at(first)))
            ++first;
        while (last > first && isBlank(line.at(last - 1)))
            --last;
        if (last > first)
            return line.mid(first, last - first);
    }
    return std::nullopt;
}

QString run(const QString &fileName, const QStringList &files, const QString &folder)
{
    const QString script = scriptPath(fileName);
    RecipeFiles::makeFolder(folder);
    const QString out = folder + QStringLiteral("/stdout.txt");
    const QString err = folder + QStringLiteral("/stderr.txt");
    RecipeFiles::writeNew(out, QByteArray());
    RecipeFiles::writeNew(err, QByteArray());

    QProcess process;
    process.setProgram(script);
    process.setArguments(files);
    process.setWorkingDirectory(folder);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(out, QIODevice::Append);
    process.setStandardErrorFile(err, QIODevice::Append);
    process.start();
    const bool started = process.waitForStarted(-1);
    if (started)
        process.waitForFinished(-1);

    std::optional<QString> failure;
    if (!started || process.error() == QProcess::FailedToStart)
        failure = process.errorString();
    else if (process.exitStatus() == QProcess::CrashExit)
        failure = QStringLiteral("The script was stopped by a signal.");
    else if (process.exitCode() != 0)
        failure = QStringLiteral("The script exited with status %1.").arg(process.exitCode());

    if (failure) {
        const QString reason = firstLine(err).value_or(*failure);
        qCWarning(lcRecipes, "Script %s failed: %s", qUtf8Printable(fileName), qUtf8Printable(reason));
        throw ShelfRecipeError(ShelfRecipeError::Kind::scriptFailed, fileName, reason);
    }
    if (const std::optional<QString> line = firstLine(out))
        return fileName + QStringLiteral(": ") + *line;
    return QStringLiteral("Ran \u201C") + fileName + QStringLiteral("\u201D");
}

} // namespace RecipeScript
