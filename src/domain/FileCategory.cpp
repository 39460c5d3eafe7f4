/*
 * Sorts files into categories and recognises screenshots by flag or name. The classification is a
 * chain of tests in which the first match wins, so the order of the tests decides every file that
 * fits several categories. Its result is what the screenshot check expects as its category, since
 * only images can pass there. The fixed category lists are built once and handed out by reference.
 */
#include "domain/FileCategory.h"

#include "platform/core/ContentTypes.h"

namespace {

// The comparison is case-sensitive, so the caller lowers the extension first and the candidates
// must be written in lower case.
bool isOneOf(const QString &ext, std::initializer_list<const char *> list)
{
    if (ext.isEmpty())
        return false;
    for (const char *candidate : list) {
        if (ext == QLatin1String(candidate))
            return true;
    }
    return false;
}

} // namespace

namespace FileCategories {

const QList<FileCategory> &libraryNavItems()
{
    static const QList<FileCategory> list{FileCategory::home, FileCategory::recent, FileCategory::all};
    return list;
}

const QList<FileCategory> &fileTypeItems()
{
    static const QList<FileCategory> list{FileCategory::images, FileCategory::documents, FileCategory::videos,
                                          FileCategory::audio, FileCategory::archives};
    return list;
}

const QList<FileCategory> &shelfCategories()
{
    static const QList<FileCategory> list{FileCategory::images, FileCategory::documents, FileCategory::videos,
                                          FileCategory::audio,  FileCategory::archives,  FileCategory::apps};
    return list;
}

FileCategory classify(const std::optional<QString> &contentType, const QString &pathExtension)
{
    const QString ext = pathExtension.toLower();
    const bool hasType = contentType.has_value() && !contentType->isEmpty();
    // A missing or empty type fails each test, which leaves the decision to the extension.
    const auto conforms = [&](bool (*test)(const QString &)) { return hasType && test(*contentType); };

    // This must precede the type tests: "ts" is also the extension of MPEG transport streams, so a
    // TypeScript source can carry a video type.
    if (isOneOf(ext, {"ts", "tsx", "mts", "cts"}))
        return FileCategory::documents;
    // Apps come before archives, so a "deb" file counts as an app even if its type is an archive
    // type.
    if (conforms(ContentTypes::isApplication))
        return FileCategory::apps;
    // Linux installer and app formats count with the "app" bundle extension.
    if (isOneOf(ext, {"app", "appimage", "deb", "rpm", "flatpak", "flatpakref", "snap"}))
        return FileCategory::apps;
    // Type and extension are tried together for each category. A "png" file with a video type is
    // therefore still an image.
    if (conforms(ContentTypes::conformsToImage))
        return FileCategory::images;
    if (isOneOf(ext, {"png", "jpg", "jpeg", "heic", "gif", "webp", "tif", "tiff"}))
        return FileCategory::images;
    if (conforms(ContentTypes::conformsToMovie))
        return FileCategory::videos;
    if (isOneOf(ext, {"mp4", "mov", "m4v", "avi", "mkv"}))
        return FileCategory::videos;
    if (conforms(ContentTypes::conformsToAudio))
        return FileCategory::audio;
    if (isOneOf(ext, {"mp3", "m4a", "wav", "aiff", "flac", "aac"}))
        return FileCategory::audio;
    if (conforms(ContentTypes::isArchive))
        return FileCategory::archives;
    if (isOneOf(ext, {"zip", "rar", "7z", "tar", "gz", "dmg", "pkg"}))
        return FileCategory::archives;
    // Whatever matched nothing, including a file with neither type nor extension, ends up here.
    return FileCategory::documents;
}

bool looksLikeScreenshot(const QString &displayName)
{
    const QString name = displayName.toLower();
    // "screen shot" counts only at the start, the other two anywhere: "My screenshot.png" matches,
    // "My screen shot.png" doesn't.
    return name.contains(QLatin1String("screenshot")) || name.startsWith(QLatin1String("screen shot"))
        || name.contains(QLatin1String("screen recording"));
}

bool resolveScreenshot(std::optional<bool> metadataFlag, const QString &displayName, FileCategory category)
{
    // A screen recording filed under videos stops here, although its name would match.
    if (category != FileCategory::images)
        return false;
    // A false flag is treated like a missing one, and the name still decides.
    if (metadataFlag.value_or(false))
        return true;
    return looksLikeScreenshot(displayName);
}

} // namespace FileCategories
