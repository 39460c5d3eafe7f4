/*
 * Checks the small value types and records behind the file library: the category given to a file,
 * the names and titles of enumerations, the properties of file and folder records, and the message
 * after moving files to the trash. Records keep some enumerations as raw text, and the tests show
 * that an unknown text reads as a default instead of failing. The longest test takes rarely set
 * values through setting, storing, loading and clearing, and follows the record's revision along
 * the way.
 */
#include "domain/AccessState.h"
#include "domain/AvailabilityState.h"
#include "domain/FileCategory.h"
#include "domain/FileRecord.h"
#include "domain/FolderRoot.h"
#include "domain/SidebarTool.h"
#include "domain/SortOption.h"
#include "domain/TrashToast.h"
#include "domain/ViewMode.h"

#include <QTimeZone>
#include <functional>
#include <gtest/gtest.h>

using FileCategories::classify;

TEST(FileCategoryTest, ClassifiesByContentTypeThenExtension)
{
    // Source code extensions win over the type, since ts is also the extension of a video format.
    // Otherwise a known type wins over the extension, as image/png does over dat, and the
    // extension decides when there is no type. Extensions match in any case, and what nothing
    // recognises is a document.
    const struct
    {
        std::optional<QString> type;
        QString ext;
        FileCategory expected;
    } cases[] = {
        {QStringLiteral("video/mp2t"), QStringLiteral("ts"), FileCategory::documents}, // code before types
        {std::nullopt, QStringLiteral("TSX"), FileCategory::documents},
        {QStringLiteral("application/vnd.appimage"), QString(), FileCategory::apps},
        {std::nullopt, QStringLiteral("app"), FileCategory::apps},
        {std::nullopt, QStringLiteral("deb"), FileCategory::apps},
        {QStringLiteral("image/png"), QStringLiteral("dat"), FileCategory::images},
        {QStringLiteral("image/svg+xml"), QStringLiteral("svg"), FileCategory::images},
        {std::nullopt, QStringLiteral("HEIC"), FileCategory::images},
        {QStringLiteral("video/mp4"), QStringLiteral("mp4"), FileCategory::videos},
        {std::nullopt, QStringLiteral("mkv"), FileCategory::videos},
        {std::nullopt, QStringLiteral("webm"), FileCategory::documents}, // in no list
        {QStringLiteral("audio/flac"), QString(), FileCategory::audio},
        {std::nullopt, QStringLiteral("aiff"), FileCategory::audio},
        {QStringLiteral("application/zip"), QStringLiteral("zip"), FileCategory::archives},
        {QStringLiteral("application/x-compressed-tar"), QStringLiteral("gz"), FileCategory::archives},
        {QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document"),
         QStringLiteral("docx"), FileCategory::documents}, // a zip inside, still a document
        {QStringLiteral("application/vnd.oasis.opendocument.text"), QStringLiteral("odt"), FileCategory::documents},
        {QStringLiteral("application/epub+zip"), QStringLiteral("epub"), FileCategory::documents},
        {QStringLiteral("application/x-apple-diskimage"), QStringLiteral("dmg"), FileCategory::archives},
        {std::nullopt, QStringLiteral("pkg"), FileCategory::archives},
        {QStringLiteral("application/pdf"), QStringLiteral("pdf"), FileCategory::documents},
        {std::nullopt, QString(), FileCategory::documents},
        {QStringLiteral(""), QStringLiteral("txt"), FileCategory::documents},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(classify(c.type, c.ext), c.expected)
            << c.type.value_or(QStringLiteral("<none>")).toStdString() << " ." << c.ext.toStdString();
    }
}

TEST(FileCategoryTest, ScreenshotRules)
{
    using namespace FileCategories;
    // The one-word form matches in any case and anywhere in the name, while a lower-case "screen
    // shot" after another word doesn't.
    EXPECT_TRUE(looksLikeScreenshot(QStringLiteral("Screen Shot 2024-01-01.png")));
    EXPECT_TRUE(looksLikeScreenshot(QStringLiteral("my SCREENSHOT.png")));
    EXPECT_TRUE(looksLikeScreenshot(QStringLiteral("Demo Screen Recording.mov")));
    EXPECT_FALSE(looksLikeScreenshot(QStringLiteral("a screen shot.png")));
    // The category has the last word: a document is no screenshot even if both the flag and the
    // name say so. For an image either of the two is enough, so a false flag doesn't overrule the
    // name.
    EXPECT_FALSE(resolveScreenshot(true, QStringLiteral("Screenshot.pdf"), FileCategory::documents));
    EXPECT_TRUE(resolveScreenshot(false, QStringLiteral("Screenshot 1.png"), FileCategory::images));
    EXPECT_TRUE(resolveScreenshot(true, QStringLiteral("photo.png"), FileCategory::images));
    EXPECT_FALSE(resolveScreenshot(std::nullopt, QStringLiteral("photo.png"), FileCategory::images));
}

TEST(EnumerationsTest, CaseNamesAreExactAndTitlesAsShown)
{
    EXPECT_EQ(fromCaseName<FileCategory>(QStringLiteral("images")), FileCategory::images);
    EXPECT_EQ(fromCaseName<FileCategory>(QStringLiteral("Images")), std::nullopt);
    // The round trip runs over allCases, so a case added there is covered without a change here.
    for (FileCategory c : allCases<FileCategory>())
        EXPECT_EQ(fromCaseName<FileCategory>(caseName(c)), c);
    for (SortOption o : allCases<SortOption>())
        EXPECT_EQ(fromCaseName<SortOption>(caseName(o)), o);
    for (SidebarTool t : allCases<SidebarTool>())
        EXPECT_EQ(fromCaseName<SidebarTool>(caseName(t)), t);
    // A round trip would pass under any spelling, so these names are written out to fix the exact
    // text.
    EXPECT_EQ(fromCaseName<AvailabilityState>(QStringLiteral("cloudOnly")), AvailabilityState::cloudOnly);
    EXPECT_EQ(fromCaseName<AccessState>(QStringLiteral("needsReconnect")), AccessState::needsReconnect);
    EXPECT_EQ(fromCaseName<ViewMode>(QStringLiteral("Grid")), std::nullopt);

    EXPECT_EQ(title(SortOption::modifiedDescending), QStringLiteral("Date Modified \u25BE"));
    EXPECT_EQ(title(SortOption::nameAscending), QStringLiteral("Name A\u2013Z"));
    EXPECT_EQ(title(FileCategory::all), QStringLiteral("All Files"));
    EXPECT_EQ(symbol(SidebarTool::largeFiles), QStringLiteral("externaldrive"));
    // QList compares in order, so the order of the items is checked as well.
    EXPECT_EQ(FileCategories::libraryNavItems(),
              (QList<FileCategory>{FileCategory::home, FileCategory::recent, FileCategory::all}));
    EXPECT_EQ(SidebarTools::collections(), (QList<SidebarTool>{SidebarTool::screenshots, SidebarTool::downloadedFrom}));

    using AvailabilityStates::DownloadingStatus;
    // Of these four, only a true first argument together with notDownloaded gives cloudOnly. An
    // unknown status counts as available, and with false the status is ignored.
    EXPECT_EQ(AvailabilityStates::resolve(true, std::nullopt), AvailabilityState::available);
    EXPECT_EQ(AvailabilityStates::resolve(true, DownloadingStatus::notDownloaded), AvailabilityState::cloudOnly);
    EXPECT_EQ(AvailabilityStates::resolve(false, DownloadingStatus::notDownloaded), AvailabilityState::available);
    EXPECT_EQ(AvailabilityStates::resolve(true, DownloadingStatus::current), AvailabilityState::available);
}

TEST(FileRecordTest, TypedAccessorsAndComputedProperties)
{
    // No category is set here, and the record below still reads as documents.
    FileRecord::Values v;
    v.displayName = QStringLiteral("notes.txt");
    v.pathExtension = QStringLiteral("txt");
    v.contentTypeIdentifier = QStringLiteral("text/plain");
    v.modifiedAt = QDateTime(QDate(2025, 1, 5), QTime(10, 0), Qt::UTC);
    FileRecord record(v);

    EXPECT_EQ(record.category(), FileCategory::documents);
    record.setCategory(FileCategory::images);
    EXPECT_EQ(record.categoryRaw(), QStringLiteral("images"));
    // A raw text that names no case is accepted by the setter and replaced by a default on
    // reading: documents here, available for the availability below.
    record.setCategoryRaw(QStringLiteral("pictures"));
    EXPECT_EQ(record.category(), FileCategory::documents);
    record.setAvailabilityRaw(QStringLiteral("gone"));
    EXPECT_EQ(record.availability(), AvailabilityState::available);

    // Without a time of last use the modification time stands in for it.
    EXPECT_EQ(record.lastTouchedAt(), v.modifiedAt);
    const QDateTime older = v.modifiedAt.addDays(-3);
    // The time of last use wins even though it is three days older, so this is not the later of
    // the two.
    record.setLastUsedAt(older);
    EXPECT_EQ(record.lastTouchedAt(), older);

    // The label must come from the content type, not from the extension in capitals. Its exact
    // wording isn't checked.
    EXPECT_FALSE(record.kindLabel().isEmpty());
    EXPECT_NE(record.kindLabel(), QStringLiteral("TXT"));
    // A type name that isn't known reads as the generic binary type.
    record.setContentTypeIdentifier(QStringLiteral("no-such/type"));
    EXPECT_EQ(record.contentType(), QStringLiteral("application/octet-stream"));

    FolderRoot root(QByteArray(), QStringLiteral("Downloads"), QStringLiteral("/d"));
    EXPECT_EQ(root.accessState(), AccessState::available);
    EXPECT_EQ(root.lastScanGeneration(), 0);
    EXPECT_EQ(root.lastCompletedScanAt(), std::nullopt);
    // The same fallback as in file records: an unknown access state reads as available.
    root.setAccessStateRaw(QStringLiteral("???"));
    EXPECT_EQ(root.accessState(), AccessState::available);
}

// The values that few records have (a download's origin and agent, recognised text, a time of
// last use): each reads back as given, an empty text stays apart from none, the others stay
// none, the stored form brings it back, and only a write that differs is a change.
TEST(FileRecordTest, RareValuesReadBackAndCountOnlyRealChanges)
{
    const QDateTime used(QDate(2024, 6, 1), QTime(8, 30), Qt::UTC);
    struct Case
    {
        // The key under which storedValue and loadStoredValue handle the case's value.
        FileRecord::Attribute attribute;
        std::function<void(FileRecord &, bool)> set; // the case's value when true, else none
        // True only if the record holds exactly the case's value, so it must be false again after
        // clearing.
        std::function<bool(const FileRecord &)> hasValue;
    };
    // The recognised text is an empty string on purpose: its check asks for a value that is there
    // and empty, which fails if empty is stored as none. The time of last use must also show
    // through lastTouchedAt.
    const Case cases[] = {
        {FileRecord::downloadSourceAttribute,
         [](FileRecord &r, bool on) {
             r.setDownloadSource(on ? std::optional(QStringLiteral("example.org")) : std::nullopt);
         },
         [](const FileRecord &r) { return r.downloadSource() == QStringLiteral("example.org"); }},
        {FileRecord::ocrTextAttribute,
         [](FileRecord &r, bool on) { r.setOcrText(on ? std::optional(QStringLiteral("")) : std::nullopt); },
         [](const FileRecord &r) { return r.ocrText().has_value() && r.ocrText()->isEmpty(); }},
        {FileRecord::lastUsedAtAttribute,
         [used](FileRecord &r, bool on) { r.setLastUsedAt(on ? std::optional(used) : std::nullopt); },
         [used](const FileRecord &r) { return r.lastUsedAt() == used && r.lastTouchedAt() == used; }},
        {FileRecord::downloadAgentAttribute,
         [](FileRecord &r, bool on) {
             r.setDownloadAgent(on ? std::optional(QStringLiteral("Firefox")) : std::nullopt);
         },
         [](const FileRecord &r) { return r.downloadAgent() == QStringLiteral("Firefox"); }},
    };
    // A record on which none of these values was ever set: the measure for what none looks like
    // when stored.
    const FileRecord plain(QUuid::createUuid());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.attribute);
        FileRecord record(QUuid::createUuid());
        // Changes are counted from here, since a new record's revision needn't be zero.
        const quint64 start = record.revision();
        c.set(record, false);
        EXPECT_EQ(record.revision(), start) << "none over none is no change";
        // The same value is written twice, and the revision may go up only once.
        c.set(record, true);
        c.set(record, true);
        EXPECT_EQ(record.revision(), start + 1);
        EXPECT_TRUE(c.hasValue(record));

        // All the attributes are loaded, not just the case's own, so loading a stored none must
        // also leave none and must not disturb the value that is set.
        FileRecord loaded(record.id());
        for (const Case &other : cases)
            loaded.loadStoredValue(other.attribute, record.storedValue(other.attribute));
        EXPECT_TRUE(c.hasValue(loaded));
        for (const Case &other : cases) {
            EXPECT_EQ(loaded.storedValue(other.attribute), record.storedValue(other.attribute));
            if (other.attribute != c.attribute) {
                // Setting one value must leave the stored form of the others as if nothing had
                // been set.
                EXPECT_EQ(record.storedValue(other.attribute), plain.storedValue(other.attribute));
            }
        }

        // Clearing is a real change too, the second one after the value itself.
        c.set(record, false);
        EXPECT_EQ(record.revision(), start + 2);
        EXPECT_FALSE(c.hasValue(record));
        EXPECT_EQ(record.storedValue(c.attribute), plain.storedValue(c.attribute));
        // None is stored as the variant's empty alternative, not as an empty text or an invalid
        // date.
        EXPECT_TRUE(std::holds_alternative<std::monostate>(record.storedValue(c.attribute)));
    }
}

TEST(TrashToastTest, MessageAndIdentity)
{
    // A single file is named in the message; without a name the count is given instead.
    const TrashToast one(1, QStringLiteral("Report.pdf"), true);
    EXPECT_EQ(one.message(), QStringLiteral("Moved \u201CReport.pdf\u201D to Trash"));
    const TrashToast many(3, std::nullopt, false);
    EXPECT_EQ(many.message(), QStringLiteral("Moved 3 items to Trash"));
    EXPECT_NE(TrashToast(3, std::nullopt, false), many); // fresh id each time
}
