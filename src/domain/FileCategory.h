#pragma once

#include "domain/CaseTable.h"

#include <QList>
#include <QString>
#include <optional>

// The category of a file, and the library's navigation entries (home, all, recent), in
// declaration order.
enum class FileCategory { home, all, recent, images, documents, videos, audio, archives, apps };

template <>
struct CaseTraits<FileCategory>
{
    static constexpr CaseTable<FileCategory, 9> table{{{
        {FileCategory::home, "home", u"Home", "house", Tint::accent},
        {FileCategory::all, "all", u"All Files", "square.grid.2x2", Tint::secondary},
        {FileCategory::recent, "recent", u"Recent", "clock", Tint::orange},
        {FileCategory::images, "images", u"Images", "photo", Tint::blue},
        {FileCategory::documents, "documents", u"Documents", "doc.text", Tint::green},
        {FileCategory::videos, "videos", u"Videos", "film", Tint::purple},
        {FileCategory::audio, "audio", u"Audio", "waveform", Tint::red},
        {FileCategory::archives, "archives", u"Archives", "doc.zipper", Tint::orange},
        {FileCategory::apps, "apps", u"Apps", "app", Tint::teal},
    }}};
};

namespace FileCategories {

// The sidebar's "Library" section.
const QList<FileCategory> &libraryNavItems();
// The sidebar's "File Types" section and the dashboard's type tiles.
const QList<FileCategory> &fileTypeItems();
// The categories with preview lists on the dashboard.
const QList<FileCategory> &shelfCategories();

// The category of a file from its MIME type (none when unknown) and its extension in any
// case. Never home, all or recent.
FileCategory classify(const std::optional<QString> &contentType, const QString &pathExtension);

// Whether a file name reads like a screen capture.
bool looksLikeScreenshot(const QString &displayName);

// Whether a file is kept as a screenshot: only images, by the metadata flag when it is true,
// else by the name.
bool resolveScreenshot(std::optional<bool> metadataFlag, const QString &displayName, FileCategory category);

} // namespace FileCategories
