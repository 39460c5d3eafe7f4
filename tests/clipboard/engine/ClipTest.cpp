/*
 * Pins down three rules of a clip as a value: the title it shows, the key that tells whether two
 * copies hold the same content, and equality. The first two tests run tables of hand-built clips
 * through displayTitle and contentKey, with the row's name printed on a mismatch. The last one
 * compares whole clips and checks that the names of kinds map to enum values by exact spelling.
 */
#include <gtest/gtest.h>

#include "clipboard/engine/Clip.h"
#include "support/QtPrinters.h"

namespace {

// Sets kind and text alone; the other fields, the id among them, keep the values a new Clip gives
// them.
Clip textClip(const QString &text)
{
    Clip clip;
    clip.kind = ClipKind::text;
    clip.text = text;
    return clip;
}

} // namespace

TEST(Clip, DisplayTitle)
{
    struct Case
    {
        const char *name;
        Clip clip;
        QString expected;
    };
    Clip titled = textClip("body");
    titled.title = "  My title \n";
    Clip blankTitle = textClip("derived");
    blankTitle.title = "   ";
    Clip longTitle = textClip("x");
    // A title the user gave isn't subject to the cut at 120 characters that derived titles get:
    // all 150 stay.
    longTitle.title = QString(150, 'T');
    Clip image;
    image.kind = ClipKind::image;
    Clip imageWithText = image;
    imageWithText.text = "text wins for images";
    Clip file;
    file.kind = ClipKind::file;
    file.filePaths = QStringList{"/home/u/Report.pdf", "/home/u/b.txt"};
    file.text = "/home/u/Report.pdf\n/home/u/b.txt";
    Clip fileNoPaths;
    fileNoPaths.kind = ClipKind::file;
    fileNoPaths.text = "\n  fallback line  \nmore";
    // Absent and empty path lists are two states of the optional; for a title both fall back to
    // the first non-blank line of the text.
    Clip fileEmptyPaths = fileNoPaths;
    fileEmptyPaths.filePaths = QStringList{};
    Clip link;
    link.kind = ClipKind::link;
    link.text = "https://example.com/a";
    // An "e" with a combining acute is one character, so 120 of them stay whole.
    const QString accented = QString("e\u0301").repeated(130);

    // The cut counts what a reader sees as one character: 130 accented letters are 260 UTF-16
    // units, and the expected title keeps 120 letters, or 240 units. Line breaks include U+2028,
    // U+2029 and U+0085, not just CR and LF.
    const Case cases[] = {
        {"user title trimmed", titled, "My title"},
        {"blank title falls back", blankTitle, "derived"},
        {"long title kept whole", longTitle, QString(150, 'T')},
        {"first non-blank line trimmed", textClip("\n\n  word  \nsecond"), "word"},
        {"CRLF and other breaks", textClip("\r\n\u2028\u0085\tline\u2029next"), "line"},
        {"only white space", textClip(" \n\t\r\n "), ""},
        {"cut at 120 characters", textClip(QString(200, 'a')), QString(120, 'a')},
        {"cut counts graphemes", textClip(accented), QString("e\u0301").repeated(120)},
        {"image without title", image, "Image"},
        {"image with text", imageWithText, "text wins for images"},
        {"file shows first name", file, "Report.pdf"},
        {"file without paths uses text", fileNoPaths, "fallback line"},
        {"file with empty paths uses text", fileEmptyPaths, "fallback line"},
        {"link", link, "https://example.com/a"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.clip.displayTitle(), c.expected) << c.name;
}

TEST(Clip, ContentKey)
{
    Clip link;
    link.kind = ClipKind::link;
    link.text = "same";
    Clip image;
    image.kind = ClipKind::image;
    image.imageHash = "ab12";
    Clip imageNoHash;
    imageNoHash.kind = ClipKind::image;
    Clip files;
    files.kind = ClipKind::file;
    files.filePaths = QStringList{"/a", "/b"};
    Clip noFiles;
    noFiles.kind = ClipKind::file;
    // For the key, unlike the title, absent and empty differ: no list gives no key, while an empty
    // list gives "file:" with nothing after it.
    Clip emptyFiles = noFiles;
    emptyFiles.filePaths = QStringList{};
    Clip noText;

    struct Case
    {
        const char *name;
        Clip clip;
        // The kind is part of the key, so a link and a text with the same content stay apart as
        // link:same and text:same. An image goes by its hash, and without one it has no key at
        // all.
        std::optional<QString> expected;
    } const cases[] = {
        {"text as stored", textClip("same"), QString("text:same")},
        {"trailing space kept", textClip("same "), QString("text:same ")},
        {"case kept", textClip("Same"), QString("text:Same")},
        {"link", link, QString("link:same")},
        {"image by hash", image, QString("image:ab12")},
        {"image without hash", imageNoHash, std::nullopt},
        {"files joined", files, QString("file:/a\n/b")},
        {"files absent", noFiles, std::nullopt},
        {"files empty", emptyFiles, QString("file:")},
        {"text absent", noText, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.clip.contentKey(), c.expected) << c.name;
}

TEST(Clip, EqualityCoversEveryFieldAndKindsReadOnlyTheirOwnNames)
{
    Clip a = textClip("x");
    Clip b = a;
    EXPECT_EQ(a, b);
    b.useCount = 1;
    EXPECT_NE(a, b);
    // Built separately, so it gets an id of its own, where b took over the id of a by being
    // copied.
    Clip other = textClip("x");
    EXPECT_NE(a, other) << "a different id is a different clip";

    EXPECT_EQ(fromCaseName<ClipKind>("text"), ClipKind::text);
    // Matching is case-sensitive, and an unknown name gives nothing rather than a default kind.
    EXPECT_EQ(fromCaseName<ClipKind>("Text"), std::nullopt);
    EXPECT_EQ(allCases<ClipKind>(), (QList<ClipKind>{ClipKind::text, ClipKind::link, ClipKind::image, ClipKind::file}));
    EXPECT_EQ(fromCaseName<ClipDetectionKind>("oneTimeCode"), ClipDetectionKind::oneTimeCode);
    EXPECT_EQ(allCases<ClipDetectionKind>().size(), 5);
}
