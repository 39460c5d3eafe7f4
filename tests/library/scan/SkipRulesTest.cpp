/*
 * Pins down the rules that keep a scan out of certain folders: names that are skipped, markers
 * that make a folder a project, asset folders of saved web pages, and the files still kept inside
 * a project. The rules are plain functions without shared state. Where a rule has to look at a
 * folder's contents, it gets RecordingExists in place of a disk, so the tests check both the
 * answer and which names were asked in which order.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "library/scan/SkipRules.h"

namespace {

// An existence test that answers from a list of names and records every name it is asked.
struct RecordingExists
{
    QStringList present;
    // Points to a list owned by the test, so the call operator can be const and copies of this
    // object still write to the same record.
    QStringList *asked;
    bool operator()(const QString &name) const
    {
        asked->append(name);
        return present.contains(name);
    }
};

} // namespace

TEST(SkipRules, SkipsEveryListedFolderNameExactly)
{
    for (QStringView name : SkipRules::directoryNames) {
        EXPECT_TRUE(SkipRules::shouldSkipDirectory(name)) << name.toString().toStdString();
        EXPECT_TRUE(SkipRules::pathContainsSkippedSegment(QStringLiteral("/home/u/Library/%1/x").arg(name)))
            << name.toString().toStdString();
        // Another capitalisation, or a longer name, is a different folder.
        EXPECT_FALSE(SkipRules::shouldSkipDirectory(name.toString().toUpper())) << name.toString().toStdString();
        // With "build" in the loop this asks for "builds". The check holds as long as no listed
        // name is another one plus "s", and the one above as long as each name has a lower-case
        // letter.
        EXPECT_FALSE(SkipRules::shouldSkipDirectory(name.toString() + QStringLiteral("s")));
    }
    // The loop runs over the very list it tests, so a name dropped from it would go unnoticed
    // there. The count has to change together with the list.
    EXPECT_EQ(SkipRules::directoryNames.size(), 24u);
    EXPECT_FALSE(SkipRules::shouldSkipDirectory(u"Node_Modules"));
    EXPECT_FALSE(SkipRules::shouldSkipDirectory(u"Build"));
    EXPECT_FALSE(SkipRules::shouldSkipDirectory(u"builds"));
    EXPECT_FALSE(SkipRules::shouldSkipDirectory(u""));
}

TEST(SkipRules, PathSegments)
{
    struct Case
    {
        const char *path;
        bool skipped;
    };
    // Whole segments are compared, so "my.git.notes" does not count as ".git". Repeated slashes
    // only give empty segments, which match nothing, and the last segment counts like the others,
    // even when it is the whole path.
    const Case cases[] = {
        {"/home/u/Downloads/site/node_modules/lib/index.js", true},
        {"/home/u/build/Library/photo.png", true}, // the library folder itself lies under build
        {"/home/u/Downloads/site/node_modules", true},
        {"node_modules", true},
        {"//home//u//.git//", true},
        {"/home/u/Build/photo.png", false},
        {"/home/u/notes/my.git.notes", false},
        {"/home/u/node_modules2/a", false},
        {"", false},
        {"/", false},
        {"////", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SkipRules::pathContainsSkippedSegment(QString::fromUtf8(c.path)), c.skipped) << c.path;
}

TEST(SkipRules, ProjectRootAsksMarkersInOrderAndStopsAtFirstHit)
{
    QStringList allMarkers;
    for (QStringView marker : SkipRules::projectMarkers)
        allMarkers.append(marker.toString());

    QStringList asked;
    // "Makefile" is the last marker, so the answer is yes only after the whole list was asked.
    EXPECT_TRUE(SkipRules::isProjectRoot(RecordingExists{{QStringLiteral("Makefile")}, &asked}));
    EXPECT_EQ(asked, allMarkers);

    asked.clear();
    EXPECT_TRUE(SkipRules::isProjectRoot(RecordingExists{{QStringLiteral("package.json")}, &asked}));
    EXPECT_EQ(asked, QStringList{QStringLiteral("package.json")});

    asked.clear();
    EXPECT_TRUE(
        SkipRules::isProjectRoot(RecordingExists{{QStringLiteral(".git"), QStringLiteral("Makefile")}, &asked}));
    // ".git" is the thirteenth marker: the hit itself is still recorded, and nothing after it is
    // asked even though "Makefile" is present too.
    EXPECT_EQ(asked, allMarkers.first(13));

    asked.clear();
    // "makefile" differs from the marker in its first letter only and does not count, so every
    // marker is asked in vain.
    EXPECT_FALSE(
        SkipRules::isProjectRoot(RecordingExists{{QStringLiteral("makefile"), QStringLiteral("README.md")}, &asked}));
    EXPECT_EQ(asked, allMarkers);
}

TEST(SkipRules, SavedWebPageAssetFolders)
{
    struct Case
    {
        QString name;
        QStringList siblings;
        bool assetFolder;
        QStringList asked;
    };
    const QString html = QStringLiteral("Recipe.html");
    const QString htm = QStringLiteral("Recipe.htm");
    // The name must end in "_files", in any capitalisation, with at least one character before it.
    // "Recipe_files" leaves "Recipe", and the rule asks for Recipe.html and, failing that,
    // Recipe.htm. A name without that form is turned down before anything is asked, as "_files"
    // shows although ".html" is there.
    const Case cases[] = {
        {QStringLiteral("Recipe_files"), {html}, true, {html}},
        {QStringLiteral("Recipe_files"), {htm}, true, {html, htm}},
        {QStringLiteral("Recipe_files"), {}, false, {html, htm}},
        {QStringLiteral("Recipe_FILES"), {}, false, {html, htm}}, // the base keeps its case
        {QStringLiteral("Recipe_FILES"), {htm}, true, {html, htm}},
        {QStringLiteral("_files"), {QStringLiteral(".html")}, false, {}},
        {QStringLiteral(""), {}, false, {}},
        {QStringLiteral("Recipe_files2"), {html}, false, {}},
        {QStringLiteral("Recipe files"), {html}, false, {}},
        {QStringLiteral("x_files"), {QStringLiteral("x.html")}, true, {QStringLiteral("x.html")}},
        // "é" written as e + combining accent is one character: seven characters in all.
        {QStringLiteral("e\u0301_files"), {QStringLiteral("e\u0301.html")}, true, {QStringLiteral("e\u0301.html")}},
        // The accent attaches to "_", so the last six characters are not "_files".
        {QStringLiteral("ab_\u0301files"), {}, false, {}},
    };
    for (const Case &c : cases) {
        QStringList asked;
        EXPECT_EQ(SkipRules::isSavedWebPageAssetFolder(c.name, RecordingExists{c.siblings, &asked}), c.assetFolder)
            << c.name.toStdString();
        EXPECT_EQ(asked, c.asked) << c.name.toStdString();
    }
}

TEST(SkipRules, FilesKeptInsideProjects)
{
    struct Case
    {
        const char *extension;
        FileCategory category;
        bool kept;
    };
    // The category decides how the extension is read. Images are kept unless the extension is svg,
    // ico or icns, so an empty one passes; documents are kept only if it is on a list, so an empty
    // one fails. The image exceptions do not reach other categories, as "svg" under videos shows,
    // and capitals make no difference.
    const Case cases[] = {
        {"PNG", FileCategory::images, true},     {"jpg", FileCategory::images, true},
        {"", FileCategory::images, true},        {"SVG", FileCategory::images, false},
        {"ico", FileCategory::images, false},    {"icns", FileCategory::images, false},
        {"mov", FileCategory::videos, true},     {"svg", FileCategory::videos, true},
        {"mp3", FileCategory::audio, true},      {"zip", FileCategory::archives, true},
        {"app", FileCategory::apps, true},       {"MD", FileCategory::documents, true},
        {"pdf", FileCategory::documents, true},  {"Numbers", FileCategory::documents, true},
        {"epub", FileCategory::documents, true}, {"txt", FileCategory::documents, false},
        {"c", FileCategory::documents, false},   {"json", FileCategory::documents, false},
        {"", FileCategory::documents, false},    {"pdf", FileCategory::home, true},
        {"txt", FileCategory::all, false},       {"txt", FileCategory::recent, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(SkipRules::keepsFileInsideProject(QString::fromUtf8(c.extension), c.category), c.kept)
            << c.extension << " " << caseName(c.category).toStdString();
    }
    // Goes through the document extensions in lower case, including those that the table above
    // leaves out.
    for (const char *extension :
         {"pdf", "doc", "docx", "xls", "xlsx", "ppt", "pptx", "key", "pages", "numbers", "rtf", "csv", "md", "epub"})
        EXPECT_TRUE(SkipRules::keepsFileInsideProject(QString::fromUtf8(extension), FileCategory::documents))
            << extension;
}
