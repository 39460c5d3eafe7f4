/*
 * Runs a user's script from the scripts folder and turns its outcome into a notice or an
 * exception. The name is resolved to a file first, then the script runs with its two output
 * streams going to files in the run's folder. The first non-blank lines of those files supply the
 * message, and only then are the files cut to their tails. That order has to stay, since the cut
 * discards the beginning of a long output.
 */
#include "shelf/recipes/RecipeScript.h"

#include "domain/ShownText.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/Logging.h"
#include "platform/core/ScriptProcess.h"
#include "platform/core/UserFile.h"
#include "shelf/recipes/RecipeFiles.h"
#include "shelf/recipes/ShelfRecipeError.h"
#include "shelf/recipes/ShelfRecipeStore.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <memory>

namespace RecipeScript {

namespace {

// How much of an output file is read for its first line, and how much of its end is kept.
constexpr qint64 kReadBytes = 64 * 1024;
constexpr qint64 kKeptBytes = 64 * 1024;
// The longest first line passed on: it becomes a notice or an error message.
constexpr qsizetype kLineCharacters = 300;

// Cuts the file down to its last kKeptBytes (a script may write without end). What is kept
// replaces the file as a new one; a file that can't be read or replaced stays as it is.
void keepTail(const QString &path)
{
    const std::unique_ptr<QFile> file = UserFile::open(path);
    // A file of 100000 bytes is read from offset 34464, which leaves its last 65536. One of
    // exactly kKeptBytes is left alone.
    if (!file || file->size() <= kKeptBytes || !file->seek(file->size() - kKeptBytes))
        return;
    const QByteArray tail = file->read(kKeptBytes);
    file->close();
    AtomicFile::write(path, tail);
}

} // namespace

QString scriptPath(const QString &fileName)
{
    const auto notFound = [&fileName] { return ShelfRecipeError(ShelfRecipeError::Kind::scriptNotFound, fileName); };
    // Only a bare name is accepted, since a slash or ".." could lead out of the scripts folder. A
    // null character would end the path early in system calls.
    if (fileName.isEmpty() || fileName.contains(QLatin1Char('/')) || fileName == QLatin1String(".")
        || fileName == QLatin1String("..") || fileName.contains(QChar(0)))
        throw notFound();
    const QString folder = ShelfRecipeStore::scriptsFolder();
    if (!QFileInfo(folder).isDir())
        throw notFound();
    const QString path = folder + QLatin1Char('/') + fileName;
    const QFileInfo info(path);
    // isFile() follows links, so a link to a regular file would pass without the separate symlink
    // test.
    if (info.isSymLink() || !info.isFile())
        throw notFound();
    return info.absoluteFilePath();
}

std::optional<QString> firstLine(const QString &path)
{
    const std::optional<QByteArray> bytes = UserFile::read(path, kReadBytes);
    if (!bytes)
        return std::nullopt;
    // White space alone does not count as a line: "\n  \n\tDone \n" gives "Done". Output with
    // nothing but blank lines gives nullopt, like a file that can't be read.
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
        if (last > first) {
            if (last - first <= kLineCharacters)
                return line.mid(first, last - first);
            // One character is reserved for the ellipsis: a line of 400 is clipped to 299, so the
            // mark brings it to at most 300.
            return ShownText::clipped(QStringView(line).sliced(first, last - first), kLineCharacters - 1)
                + QChar(0x2026);
        }
    }
    return std::nullopt;
}

QString run(const QString &fileName, const QStringList &files, const QString &folder)
{
    // Resolved before anything is created, so a bad name leaves no folder behind.
    const QString script = scriptPath(fileName);
    RecipeFiles::makeFolder(folder);
    const QString out = folder + QStringLiteral("/stdout.txt");
    const QString err = folder + QStringLiteral("/stderr.txt");
    RecipeFiles::writeNew(out, QByteArray());
    RecipeFiles::writeNew(err, QByteArray());

    const ScriptProcess::Outcome outcome = ScriptProcess::run(script, files, folder, out, err);
    // The order sets the precedence: a failed start comes first, then a signal, and the exit
    // status counts only when neither applies.
    std::optional<QString> failure = outcome.notStarted;
    if (!failure && outcome.signalled)
        failure = QStringLiteral("The script was stopped by a signal.");
    else if (!failure && outcome.exitCode != 0)
        failure = QStringLiteral("The script exited with status %1.").arg(outcome.exitCode);

    const std::optional<QString> outLine = firstLine(out);
    const std::optional<QString> errLine = firstLine(err);
    keepTail(out);
    keepTail(err);
    if (failure) {
        // The script's own words win: status 2 with "no input" on stderr reports "no input", and
        // with a blank stderr "The script exited with status 2."
        const QString reason = errLine.value_or(*failure);
        qCWarning(lcRecipes, "Script %s failed: %s", qUtf8Printable(fileName), qUtf8Printable(reason));
        throw ShelfRecipeError(ShelfRecipeError::Kind::scriptFailed, fileName, reason);
    }
    // On success only stdout is used, as in "resize.sh: Done"; a line on stderr does not turn the
    // run into a failure.
    if (outLine)
        return fileName + QStringLiteral(": ") + *outLine;
    return QStringLiteral("Ran \u201C") + fileName + QStringLiteral("\u201D");
}

} // namespace RecipeScript
