/*
 * Reads clipboard data built by hand and checks which items come out, and under which names their
 * images are saved. Files are preferred to links, links to images and images to text, and a source
 * that yields nothing passes on to the next. Reading an image has a side effect: it writes a file
 * to the dropped-image folder in the cache. Names depend on what is already in that folder, so it
 * is removed before each test.
 */
#include <gtest/gtest.h>

#include "platform/core/Paths.h"
#include "shelf/model/PasteboardItems.h"
#include "shelf/model/ShelfCache.h"
#include "support/MimeFixtures.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QTemporaryDir>

namespace {

using Kind = ShelfItem::Content::Kind;

using MimeFixtures::imageBytes;
using MimeFixtures::mime;

// Flattens the items into one line, so a case can state its result as a string. Files show only
// their name, which keeps the temporary folder's path out of the expectations. Every item adds at
// least its prefix, so an empty string means there were no items.
QString describe(const QList<ShelfItem> &items)
{
    QStringList parts;
    for (const ShelfItem &item : items) {
        switch (item.content.kind) {
        case Kind::file:
            parts.append(QStringLiteral("file:") + QFileInfo(item.filePath()).fileName());
            break;
        case Kind::link:
            parts.append(QStringLiteral("link:") + item.content.url.toString());
            break;
        case Kind::text:
            parts.append(QStringLiteral("text:") + item.content.text);
            break;
        }
    }
    return parts.join(QStringLiteral(" | "));
}

class PasteboardItemsTest : public ::testing::Test
{
protected:
    // The names under test start at `Image.png`, and a file left by an earlier test would push
    // them on to `Image 2.png`.
    void SetUp() override
    {
        // A fresh dropped-image folder for each test.
        QDir(Paths::cacheDir() + QStringLiteral("/Shelf/Dropped")).removeRecursively();
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(PasteboardItemsTest, ReadsTheFirstSourceThatYieldsAnything)
{
    const QString existing = dir.path() + QStringLiteral("/a.txt");
    // The unnamed QFile creates an empty file and closes it at the end of the statement. The file
    // only has to exist.
    QFile(existing).open(QIODevice::WriteOnly);
    struct Case
    {
        const char *name;
        QList<QPair<QString, QByteArray>> formats;
        QString expected;
    };
    const Case cases[] = {
        {"files win over text",
         {{"text/uri-list", "file:///tmp/b/../a.jpg\r\nfile:///tmp/c.png\r\n"}, {"text/plain", "hello"}},
         "file:a.jpg | file:c.png"},
        {"gnome copied files", {{"x-special/gnome-copied-files", "copy\nfile:///tmp/x.pdf"}}, "file:x.pdf"},
        {"a link wins over an image",
         {{"text/uri-list", "https://example.com/page\r\n"}, {"image/png", imageBytes("PNG")}},
         "link:https://example.com/page"},
        {"a link surrounded by blanks",
         {{"text/uri-list", "  https://example.com/a  \r\n"}},
         "link:https://example.com/a"},
        {"a blank inside the link falls through to the text",
         {{"text/uri-list", "https://exa mple.com\r\n"}, {"text/plain", "fallback"}},
         "text:fallback"},
        {"a mail address is no web link",
         {{"text/uri-list", "mailto:a@example.com\r\n"}, {"text/plain", "mailto:a@example.com"}},
         "text:mailto:a@example.com"},
        {"a Mozilla link", {{"text/x-moz-url", "https://example.org/x\nTitle"}}, "link:https://example.org/x"},
        {"an unparsable file entry falls through to the links",
         {{"text/uri-list", "file://%zz\r\nhttps://example.net\r\n"}},
         "link:https://example.net"},
        {"text naming an existing file", {{"text/plain", existing.toUtf8() + "\n"}}, "file:a.txt"},
        {"a path with a second line stays text",
         {{"text/plain", existing.toUtf8() + "\nmore"}},
         "text:" + existing + "\nmore"},
        {"a missing path stays text", {{"text/plain", "/no/such/file"}}, "text:/no/such/file"},
        {"a word keeps its blanks", {{"text/plain", "  word  "}}, "text:  word  "},
        {"an empty string gives nothing", {{"text/plain", ""}}, ""},
    };
    for (const Case &c : cases) {
        const auto data = mime(c.formats);
        EXPECT_EQ(describe(PasteboardItems::read(*data)), c.expected) << c.name;
    }
    // States the last case directly on the list, without going through its description.
    EXPECT_TRUE(PasteboardItems::read(*mime({{"text/plain", ""}})).isEmpty());
}

// Each read saves the image anew, even when the data is the same, so two reads give two files.
TEST_F(PasteboardItemsTest, ImagesAreSavedUnderFreeNames)
{
    const auto png = mime({{"image/png", imageBytes("PNG")}});
    // The folder is empty at this point, so the plain name is free. The second read finds it taken
    // and starts counting at 2.
    const QList<ShelfItem> first = PasteboardItems::read(*png);
    const QList<ShelfItem> second = PasteboardItems::read(*png);
    ASSERT_EQ(first.size(), 1);
    ASSERT_EQ(second.size(), 1);
    EXPECT_EQ(QFileInfo(first[0].filePath()).fileName(), QStringLiteral("Image.png"));
    EXPECT_EQ(QFileInfo(second[0].filePath()).fileName(), QStringLiteral("Image 2.png"));
    EXPECT_EQ(QFileInfo(first[0].filePath()).path(), Paths::cacheDir() + QStringLiteral("/Shelf/Dropped"));

    // With Image 3 taken as well, the next is Image 4.
    QFile(ShelfCache::droppedFolder() + QStringLiteral("/Image 3.png")).open(QIODevice::WriteOnly);
    // `Image.png`, `Image 2.png` and `Image 3.png` are taken by now, the last by an empty file
    // that no read made. What counts is what lies in the folder, not how many images were read.
    EXPECT_EQ(QFileInfo(PasteboardItems::read(*png)[0].filePath()).fileName(), QStringLiteral("Image 4.png"));
}

TEST_F(PasteboardItemsTest, TiffIsStoredAsPng)
{
    // TIFF is stored as PNG; TIFF that doesn't decode is kept as it came.
    const auto tiff = mime({{"image/tiff", imageBytes("TIFF")}});
    const QList<ShelfItem> converted = PasteboardItems::read(*tiff);
    ASSERT_EQ(converted.size(), 1);
    EXPECT_EQ(QFileInfo(converted[0].filePath()).fileName(), QStringLiteral("Image.png"));
    QFile file(converted[0].filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The bytes 0x89 and `PNG` open every PNG file, so this shows that the data was converted and
    // not just given another extension.
    EXPECT_TRUE(file.readAll().startsWith("\x89PNG"));

    // The extension follows the bytes that are stored. `Image.tiff` needs no number although
    // `Image.png` exists, because the full names differ.
    const auto broken = mime({{"image/tiff", "not a tiff"}});
    EXPECT_EQ(describe(PasteboardItems::read(*broken)), QStringLiteral("file:Image.tiff"));
}

TEST_F(PasteboardItemsTest, SuggestedNamesAndFreeNames)
{
    const QString folder = dir.path();
    // A slash would lead into another folder, so it becomes a dash, as does the colon. The name
    // already ends in `.heic`, so no extension is added. The single byte `x` is no image, and is
    // stored all the same.
    EXPECT_EQ(QFileInfo(ShelfCache::saveImage("x", QStringLiteral("Shot 10:42/final.heic"),
                                              QStringLiteral("image/heic"), folder))
                  .fileName(),
              QStringLiteral("Shot 10-42-final.heic"));
    // A name of blanks alone counts as none: the default `Image` is used, with the extension taken
    // from the MIME type.
    EXPECT_EQ(
        QFileInfo(ShelfCache::saveImage("x", QStringLiteral("   "), QStringLiteral("image/heic"), folder)).fileName(),
        QStringLiteral("Image.heic"));
    // Blanks around a real name are kept, and the missing extension is added after them, which
    // gives ` pad .png`.
    EXPECT_EQ(
        QFileInfo(ShelfCache::saveImage("x", QStringLiteral(" pad "), QStringLiteral("image/png"), folder)).fileName(),
        QStringLiteral(" pad .png"));

    // With the plain name and number 2 both taken, the next free one is 3. These names have no
    // extension, so the number stands at the very end.
    QFile(folder + QStringLiteral("/name")).open(QIODevice::WriteOnly);
    QFile(folder + QStringLiteral("/name 2")).open(QIODevice::WriteOnly);
    EXPECT_EQ(ShelfCache::freeURL(QStringLiteral("name"), folder), folder + QStringLiteral("/name 3"));
    // A name nobody uses comes back unchanged, without a number.
    EXPECT_EQ(ShelfCache::freeURL(QStringLiteral("new.png"), folder), folder + QStringLiteral("/new.png"));
}
