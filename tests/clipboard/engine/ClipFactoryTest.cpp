/*
 * Checks how copied candidates become a clip, which texts count as web links, and which clips a
 * search finds. The ClipFactory functions used here are called without a history or storage, so a
 * test passes values in and compares what comes back. Most tests run a table of cases and print
 * the case's name or text on failure. Drafts go through draftOf(), which fixes the source
 * application and the time, so that these can be compared exactly.
 */
#include <gtest/gtest.h>

#include "clipboard/engine/ClipFactory.h"
#include "support/QtPrinters.h"

namespace {

// A fixed time lets the copy and expiry times be compared for equality, without a tolerance.
const QDateTime kNow = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);

// Empty when no candidate qualifies, so a caller that dereferences the result directly must pass
// one that does.
std::optional<ClipFactory::Draft> draftOf(const QList<ClipCandidate> &candidates)
{
    return ClipFactory::draft(candidates, QString("org.example.App"), QString("App"), kNow);
}

// Fills in nothing but the text: the kind keeps its default, which is text, and detections, source
// and tags stay empty until a test sets them, as no classifier runs here.
Clip clipWith(const QString &text)
{
    Clip clip;
    clip.text = text;
    return clip;
}

} // namespace

TEST(ClipFactory, DraftPriorityAndSkips)
{
    // Not a decodable picture, yet enough for an image draft: making one does not depend on
    // decoding the data.
    const QByteArray png("\x89PNG fake bytes");
    const QUrl link("https://example.com/");
    // The second path also checks the clean-up of dots: /tmp/./x/../b.txt has to come out as
    // /tmp/b.txt.
    const QList<QUrl> twoFiles{QUrl::fromLocalFile("/tmp/a.txt"), QUrl::fromLocalFile("/tmp/./x/../b.txt")};
    const QList<QUrl> twoMore{QUrl::fromLocalFile("/tmp/c"), QUrl::fromLocalFile("/tmp/d")};

    struct Case
    {
        const char *name;
        QList<ClipCandidate> candidates;
        // No value means that no draft is expected at all.
        std::optional<ClipKind> kind;
        QString text;
    } const cases[] = {
        {"files beat text",
         {ClipCandidate::fromText("hi"), ClipCandidate::fromFiles(twoFiles)},
         ClipKind::file,
         "/tmp/a.txt\n/tmp/b.txt"},
        {"all files in candidate order",
         {ClipCandidate::fromFiles(twoFiles), ClipCandidate::fromText("x"), ClipCandidate::fromFiles(twoMore)},
         ClipKind::file,
         "/tmp/a.txt\n/tmp/b.txt\n/tmp/c\n/tmp/d"},
        {"link beats image",
         {ClipCandidate::fromImage(png), ClipCandidate::fromLink(link)},
         ClipKind::link,
         "https://example.com/"},
        {"image beats text", {ClipCandidate::fromText("hi"), ClipCandidate::fromImage(png)}, ClipKind::image, {}},
        {"empty image skipped", {ClipCandidate::fromImage({}), ClipCandidate::fromText("hi")}, ClipKind::text, "hi"},
        {"blank text skipped",
         {ClipCandidate::fromText(" \n\t"), ClipCandidate::fromText(" kept ")},
         ClipKind::text,
         " kept "},
        {"web text becomes link",
         {ClipCandidate::fromText("  https://example.com/a?b=1  \n")},
         ClipKind::link,
         "https://example.com/a?b=1"},
        {"nothing qualifies", {ClipCandidate::fromImage({}), ClipCandidate::fromText("   ")}, std::nullopt, {}},
        {"no candidates", {}, std::nullopt, {}},
    };
    for (const Case &c : cases) {
        const std::optional<ClipFactory::Draft> draft = draftOf(c.candidates);
        // Has to be an ASSERT: the lines below dereference both values, and after it a missing
        // draft also means a missing kind.
        ASSERT_EQ(draft.has_value(), c.kind.has_value()) << c.name;
        if (!draft)
            continue;
        EXPECT_EQ(draft->clip.kind, *c.kind) << c.name;
        // An image draft may have no text, which counts as empty here and matches the empty text
        // in its row.
        EXPECT_EQ(draft->clip.text.value_or(QString()), c.text) << c.name;
        // Picture data comes with an image draft and with no other kind, even when an image
        // candidate lost to a link.
        EXPECT_EQ(draft->png.has_value(), *c.kind == ClipKind::image) << c.name;
        EXPECT_EQ(draft->clip.copiedAt, kNow) << c.name;
        EXPECT_EQ(draft->clip.sourceBundleID, QString("org.example.App")) << c.name;
    }
}

// Looks at the fields that differ from kind to kind, which the table above leaves out.
TEST(ClipFactory, BuildsEachKindCompletely)
{
    const QByteArray png("\x89PNG fake bytes");
    const ClipFactory::Draft image = *draftOf({ClipCandidate::fromImage(png)});
    EXPECT_EQ(image.png, png);
    EXPECT_EQ(image.clip.imageHash->size(), 64);
    EXPECT_EQ(image.clip.characterCount, 0);
    EXPECT_TRUE(image.clip.detections.isEmpty());
    EXPECT_FALSE(image.clip.imageFileName) << "the history names the file when it writes it";

    const ClipFactory::Draft files = *draftOf({ClipCandidate::fromFiles({QUrl::fromLocalFile("/tmp/x/../a")})});
    EXPECT_EQ(files.clip.filePaths, QStringList{"/tmp/a"});
    ASSERT_TRUE(files.clip.fileBookmarks);
    EXPECT_EQ(files.clip.fileBookmarks->size(), 1);
    // Counted on the cleaned path: "/tmp/a" has 6 characters, whereas the path as given had more.
    EXPECT_EQ(files.clip.characterCount, 6);

    const ClipFactory::Draft code = *draftOf({ClipCandidate::fromText("123456")});
    EXPECT_EQ(code.clip.detections, QList<ClipDetection>{ClipDetection::oneTimeCode("123456")});
    // A one-time code expires 120 seconds after it was copied; the email below is also detected
    // but gets no expiry.
    EXPECT_EQ(code.clip.expiresAt, kNow.addSecs(120));

    const ClipFactory::Draft email = *draftOf({ClipCandidate::fromText("a@example.com")});
    EXPECT_FALSE(email.clip.expiresAt);

    // Two emoji joined by a zero-width joiner count as one, then the space, "o" and "k" make 4.
    // Counting UTF-16 units would give 8.
    const ClipFactory::Draft emoji = *draftOf({ClipCandidate::fromText("\U0001F469\u200D\U0001F4BB ok")});
    EXPECT_EQ(emoji.clip.characterCount, 4) << "one cluster for the joined emoji";
}

TEST(ClipFactory, WebLinks)
{
    struct Case
    {
        const char *text;
        bool isLink;
    } const cases[] = {
        {" https://example.com/path ", true},
        {"HTTP://Example.com", true},
        {"http://localhost:8080/x", true},
        {"https://exa mple.com", false},
        {"https://example.com/a\nb", false},
        {"ftp://example.com", false},
        {"mailto:a@example.com", false},
        {"example.com", false},
        {"http:/just/a/path", false},
        {"http:path", false},
        {"https://", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ClipFactory::webURL(QString::fromUtf8(c.text)).has_value(), c.isLink) << c.text;
}

TEST(ClipFactory, MatchingFoldsCaseDiacriticsAndWidth)
{
    const QUuid work = QUuid::createUuid();
    const QHash<QUuid, QString> tagNames{{work, "Work"}};
    // The text shares nothing with the queries, so a match has to come from the title.
    Clip cafe = clipWith("nothing here");
    cafe.title = "Le CAFÉ";
    // Full-width letters and half-width katakana, searched for below in their usual widths.
    Clip wide = clipWith("\uFF21\uFF22\uFF23 ｶﾀｶﾅ");
    // The words of a query may stand in any order and inside other text, but each has to occur:
    // "ab cd" is found in "cdxab", while "ab ce" fails on "ce".
    Clip mixed = clipWith("cdxab");
    Clip tagged = clipWith("plain");
    // The first tag has no entry in tagNames, so the search must pass over it and still find
    // "Work".
    tagged.tagIDs = {QUuid::createUuid(), work};
    Clip byFile;
    byFile.kind = ClipKind::file;
    byFile.filePaths = QStringList{"/home/u/Résumé.pdf"};
    Clip bySource = clipWith("x");
    bySource.sourceName = "Text Editor";
    Clip byOcr;
    byOcr.kind = ClipKind::image;
    byOcr.ocrText = "Invoice 42";

    struct Case
    {
        const char *query;
        // A reference, so the clips above must stay alive and unchanged while the table is used.
        const Clip &clip;
        bool matches;
    } const cases[] = {
        {"  ", cafe, true},         {"Cafe", cafe, true},     {"café le", cafe, true},
        {"abc", wide, true},        {"カタカナ", wide, true}, {"ab cd", mixed, true},
        {"ab ce", mixed, false},    {"work", tagged, true},   {"resume", byFile, true},
        {"editor", bySource, true}, {"invoice", byOcr, true}, {"text", cafe, false}, // the kind is not searchable
    };
    for (const Case &c : cases) {
        ClipQuery query;
        query.text = QString::fromUtf8(c.query);
        EXPECT_EQ(ClipFactory::matches(c.clip, query, tagNames), c.matches) << c.query;
    }
}

TEST(ClipFactory, MatchingFilters)
{
    const QUuid tag = QUuid::createUuid();
    Clip clip = clipWith("a@example.com");
    clip.detections = {ClipDetection::email("a@example.com")};
    clip.sourceBundleID = "org.example.Mail";
    clip.tagIDs = {tag};
    // Copied once the other fields are set, so the two clips differ in nothing but the pin.
    Clip pinned = clip;
    pinned.isPinned = true;
    Clip sourceless = clipWith("x");

    // Starts from a default query and lets the caller change it, so a row shows just the filters
    // it is about.
    auto query = [](auto change) {
        ClipQuery q;
        change(q);
        return q;
    };
    struct Case
    {
        const char *name;
        ClipQuery query;
        const Clip &clip;
        bool matches;
    } const cases[] = {
        {"no filters", ClipQuery{}, clip, true},
        {"pinned only, unpinned", query([](ClipQuery &q) { q.pinnedOnly = true; }), clip, false},
        {"pinned only, pinned", query([](ClipQuery &q) { q.pinnedOnly = true; }), pinned, true},
        {"kind equal", query([](ClipQuery &q) { q.kind = ClipKind::text; }), clip, true},
        {"kind other", query([](ClipQuery &q) { q.kind = ClipKind::link; }), clip, false},
        {"detection present", query([](ClipQuery &q) { q.detection = ClipDetectionKind::email; }), clip, true},
        {"detection absent", query([](ClipQuery &q) { q.detection = ClipDetectionKind::phone; }), clip, false},
        {"source equal", query([](ClipQuery &q) { q.sourceBundleID = "org.example.Mail"; }), clip, true},
        {"source case differs", query([](ClipQuery &q) { q.sourceBundleID = "org.example.mail"; }), clip, false},
        {"source missing", query([](ClipQuery &q) { q.sourceBundleID = "org.example.Mail"; }), sourceless, false},
        {"tag carried", query([&](ClipQuery &q) { q.tagID = tag; }), clip, true},
        {"tag not carried", query([](ClipQuery &q) { q.tagID = QUuid::createUuid(); }), clip, false},
        {"text and filter", query([](ClipQuery &q) {
             q.text = "EXAMPLE";
             q.kind = ClipKind::text;
         }),
         clip, true},
    };
    // No tag names are passed, so the tag rows can match by ID alone.
    for (const Case &c : cases)
        EXPECT_EQ(ClipFactory::matches(c.clip, c.query, {}), c.matches) << c.name;
}
