/*
 * Derives from a clip's stored fields the title that is shown for it and the key that identifies
 * its content. Both depend on the clip's kind, and the key leaves the custom title out, so
 * renaming a clip doesn't change its identity.
 */
#include "clipboard/engine/Clip.h"

#include "clipboard/engine/ClipText.h"

namespace {

// The last component of a path, as a file manager names it: "/a/b/" gives "b", "/" gives "/".
QString lastPathComponent(const QString &path)
{
    if (path == QLatin1String("/"))
        return path;
    QString clean = path;
    // Stops at one character, so "//" ends as "/" and gives an empty name, which displayTitle()
    // passes over.
    while (clean.size() > 1 && clean.endsWith(QLatin1Char('/')))
        clean.chop(1);
    return clean.mid(clean.lastIndexOf(QLatin1Char('/')) + 1);
}

std::optional<QString> firstLineOf(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    QString line = ClipText::firstLine(*text);
    if (line.isEmpty())
        return std::nullopt;
    return line;
}

} // namespace

QString Clip::displayTitle() const
{
    // A title of nothing but blanks counts as none.
    if (title) {
        const QString trimmedTitle = ClipText::trimmed(*title);
        if (!trimmedTitle.isEmpty())
            return trimmedTitle;
    }
    const std::optional<QString> line = firstLineOf(text);
    // A file clip skips its text here, so that its file name comes first; the text is its last
    // resort below.
    if (kind != ClipKind::file && line)
        return ClipText::leftCharacters(*line, maxTitleLength);
    if (kind == ClipKind::image)
        return QStringLiteral("Image");
    if (filePaths && !filePaths->isEmpty()) {
        // Several files are titled by the first one.
        const QString name = lastPathComponent(filePaths->first());
        if (!name.isEmpty())
            return name;
    }
    return line ? ClipText::leftCharacters(*line, maxTitleLength) : QString();
}

std::optional<QString> Clip::contentKey() const
{
    switch (kind) {
    case ClipKind::text:
        return text ? std::optional(QStringLiteral("text:") + *text) : std::nullopt;
    case ClipKind::link:
        return text ? std::optional(QStringLiteral("link:") + *text) : std::nullopt;
    case ClipKind::image:
        return imageHash ? std::optional(QStringLiteral("image:") + *imageHash) : std::nullopt;
    case ClipKind::file:
        // The order of the paths counts: /a and /b give "file:/a" and "/b" on two lines, which
        // differs from /b and /a.
        return filePaths ? std::optional(QStringLiteral("file:") + filePaths->join(QLatin1Char('\n'))) : std::nullopt;
    }
    return std::nullopt;
}
