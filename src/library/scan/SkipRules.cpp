#include "library/scan/SkipRules.h"

#include <QSet>
#include <QStringTokenizer>
#include <QTextBoundaryFinder>

namespace SkipRules {
namespace {

// Document extensions that are still indexed inside a project folder.
constexpr std::array<QStringView, 14> projectKeptDocumentExtensions = {
    u"pdf", u"doc",   u"docx",    u"xls", u"xlsx", u"ppt", u"pptx",
    u"key", u"pages", u"numbers", u"rtf", u"csv",  u"md",  u"epub",
};

// Pictures that a project keeps as source assets.
constexpr std::array<QStringView, 3> projectExcludedPictureExtensions = {u"svg", u"ico", u"icns"};

constexpr QStringView assetFolderSuffix = u"_files";

template <std::size_t N>
QSet<QStringView> makeSet(const std::array<QStringView, N> &names)
{
    return QSet<QStringView>(names.begin(), names.end());
}

// The views point at string literals, so the sets stay valid for the life of the process.
const QSet<QStringView> &directoryNameSet()
{
    static const QSet<QStringView> set = makeSet(directoryNames);
    return set;
}

const QSet<QStringView> &keptDocumentExtensionSet()
{
    static const QSet<QStringView> set = makeSet(projectKeptDocumentExtensions);
    return set;
}

bool contains(const auto &table, QStringView value)
{
    return std::find(table.begin(), table.end(), value) != table.end();
}

} // namespace

bool shouldSkipDirectory(QStringView name)
{
    return directoryNameSet().contains(name);
}

bool isProjectRoot(const ExistsTest &fileExists)
{
    for (QStringView marker : projectMarkers) {
        if (fileExists(marker.toString()))
            return true;
    }
    return false;
}

bool isSavedWebPageAssetFolder(const QString &name, const ExistsTest &siblingExists)
{
    // The suffix is counted in user-perceived characters: the name must have more of them
    // than "_files", and its last six must read "_files" in any case.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, name);
    graphemes.toEnd();
    qsizetype suffixStart = graphemes.position();
    for (qsizetype i = 0; i < assetFolderSuffix.size(); ++i) {
        suffixStart = graphemes.toPreviousBoundary();
        if (suffixStart <= 0)
            return false;
    }
    if (name.sliced(suffixStart).toLower() != assetFolderSuffix)
        return false;

    const QString base = name.first(suffixStart);
    if (siblingExists(base + QStringLiteral(".html")))
        return true;
    return siblingExists(base + QStringLiteral(".htm"));
}

bool keepsFileInsideProject(QStringView pathExtension, FileCategory category)
{
    const QString extension = pathExtension.toString().toLower();
    switch (category) {
    case FileCategory::images:
        return !contains(projectExcludedPictureExtensions, extension);
    case FileCategory::videos:
    case FileCategory::audio:
    case FileCategory::archives:
    case FileCategory::apps:
        return true;
    case FileCategory::documents:
    case FileCategory::home:
    case FileCategory::all:
    case FileCategory::recent:
        break;
    }
    return keptDocumentExtensionSet().contains(extension);
}

bool pathContainsSkippedSegment(QStringView path)
{
    for (QStringView segment : QStringTokenizer(path, u'/', Qt::SkipEmptyParts)) {
        if (directoryNameSet().contains(segment))
            return true;
    }
    return false;
}

} // namespace SkipRules
