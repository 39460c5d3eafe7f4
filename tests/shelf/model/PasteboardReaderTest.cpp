/*
 * Feeds hand-built clipboard data through the reader and checks which format wins, what counts as
 * a web link, how images are saved and what marks a copy as private. Most tests build the data
 * with mime(), pass it to PasteboardReader and compare the outcome, often as one line from
 * describe(). Reading an image writes a file into the Shelf/Dropped folder of the cache directory,
 * which outlives a test, so the fixture removes it first; numbered names such as "Image 2.png"
 * depend on that. Other files live in a temporary folder that goes away with its test.
 */
#include <gtest/gtest.h>

#include "platform/core/Paths.h"
#include "shelf/model/PasteboardReader.h"
#include "shelf/model/ShelfCache.h"
#include "support/QtPrinters.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>

#include <memory>

namespace {

using Kind = ShelfItem::Content::Kind;

// Encodes a small picture of one color in memory. A caller that passes its own color can tell its
// picture from a default red one by the bytes.
QByteArray imageBytes(const char *format, QColor color = Qt::red)
{
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // TIFF needs a Qt image plugin. Without a writer for the format save() fails and the array
    // stays empty.
    image.save(&buffer, format);
    return bytes;
}

// Mime data with the given formats and values.
std::unique_ptr<QMimeData> mime(const QList<QPair<QString, QByteArray>> &formats)
{
    auto data = std::make_unique<QMimeData>();
    // setData() replaces an earlier value, so a format listed twice keeps its last one.
    for (const auto &[format, value] : formats)
        data->setData(format, value);
    return data;
}

// Puts kinds, values and order into one string, so that a table row can state a whole result. A
// file shows only its last path component, since the folders differ between runs. An empty list
// gives an empty string, while an item with empty text would give "text:".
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

class PasteboardReaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fresh dropped-image folder for each test.
        QDir(Paths::cacheDir() + QStringLiteral("/Shelf/Dropped")).removeRecursively();
    }

    // googletest builds a new fixture object for each test, so this folder starts empty every
    // time.
    QTemporaryDir dir;
};

} // namespace

// Together the rows fix the order of the sources: files come before text, a web link before an
// image, and plain text is the fallback. A source that is present but yields nothing usable must
// not stop the search, as the rows that fall through show.
TEST_F(PasteboardReaderTest, ReadsTheFirstSourceThatYieldsAnything)
{
    const QString existing = dir.path() + QStringLiteral("/a.txt");
    // Opening for writing creates the file, and the temporary QFile closes it again. The file has
    // to exist, because text that names a path becomes a file item only then.
    QFile(existing).open(QIODevice::WriteOnly);
    struct Case
    {
        const char *name;
        QList<QPair<QString, QByteArray>> formats;
        QString expected;
    };
    // With a.txt in place, its path plus a trailing newline gives "file:a.txt". The same path
    // followed by "\nmore" is two lines, so it stays text, with the newline kept.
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
        EXPECT_EQ(describe(PasteboardReader::items(*data)), c.expected) << c.name;
    }
}

TEST_F(PasteboardReaderTest, WebURLRules)
{
    const struct
    {
        const char *text;
        bool accepted;
    } cases[] = {
        {"https://example.com", true},    {"HTTP://example.com/x", true},
        {"http://localhost:8080/", true}, {"https://", false},
        {"https://a b", false},           {"https://a\nb", false},
        {"ftp://example.com", false},     {"mailto:a@b.c", false},
        {"example.com", false},           {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PasteboardReader::webURL(QString::fromUtf8(c.text)).has_value(), c.accepted) << c.text;
}

// Each call of items() saves the image again, even for the same data, so two reads give two files.
// The first takes the plain name and numbering starts at 2.
TEST_F(PasteboardReaderTest, ImagesAreSavedUnderFreeNames)
{
    const auto png = mime({{"image/png", imageBytes("PNG")}});
    const QList<ShelfItem> first = PasteboardReader::items(*png);
    const QList<ShelfItem> second = PasteboardReader::items(*png);
    // ASSERT ends the test here, since indexing an empty list below would be out of bounds.
    ASSERT_EQ(first.size(), 1);
    ASSERT_EQ(second.size(), 1);
    EXPECT_EQ(QFileInfo(first[0].filePath()).fileName(), QStringLiteral("Image.png"));
    EXPECT_EQ(QFileInfo(second[0].filePath()).fileName(), QStringLiteral("Image 2.png"));
    EXPECT_EQ(QFileInfo(first[0].filePath()).path(), Paths::cacheDir() + QStringLiteral("/Shelf/Dropped"));

    // With Image 3 taken as well, the next is Image 4.
    QFile(ShelfCache::droppedFolder() + QStringLiteral("/Image 3.png")).open(QIODevice::WriteOnly);
    EXPECT_EQ(QFileInfo(PasteboardReader::items(*png)[0].filePath()).fileName(), QStringLiteral("Image 4.png"));
}

TEST_F(PasteboardReaderTest, ImagePreferenceAndTiff)
{
    // TIFF is stored as PNG; TIFF that doesn't decode is kept as it came.
    const auto tiff = mime({{"image/tiff", imageBytes("TIFF")}});
    const QList<ShelfItem> converted = PasteboardReader::items(*tiff);
    ASSERT_EQ(converted.size(), 1);
    EXPECT_EQ(QFileInfo(converted[0].filePath()).fileName(), QStringLiteral("Image.png"));
    // The suffix alone doesn't prove a conversion, so the stored bytes are checked for the PNG
    // signature. The hex escape ends before the P, which is no hex digit.
    QFile file(converted[0].filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("\x89PNG"));

    // Image.png from the step above is still in the folder, but it doesn't push this name to
    // "Image 2", because names are compared with their suffix.
    const auto broken = mime({{"image/tiff", "not a tiff"}});
    EXPECT_EQ(describe(PasteboardReader::items(*broken)), QStringLiteral("file:Image.tiff"));

    // PNG is preferred over TIFF; JPEG over TIFF.
    const auto both = mime({{"image/tiff", imageBytes("TIFF")}, {"image/png", imageBytes("PNG", Qt::blue)}});
    // The TIFF was added first, so PNG wins by preference and not by position. The bytes must come
    // through unchanged, and blue shows that they belong to the PNG entry.
    const std::optional<PasteboardReader::ImageData> image = PasteboardReader::imageData(*both);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->type, QStringLiteral("image/png"));
    EXPECT_EQ(image->bytes, imageBytes("PNG", Qt::blue));
    const auto jpeg = mime({{"image/tiff", imageBytes("TIFF")}, {"image/jpeg", imageBytes("JPEG")}});
    EXPECT_EQ(PasteboardReader::imageData(*jpeg)->type, QStringLiteral("image/jpeg"));
}

TEST_F(PasteboardReaderTest, SuggestedNamesAndFreeNames)
{
    const QString folder = dir.path();
    // A slash or colon can't stay in the file name, so each becomes a dash, and a suffix that
    // already fits the type isn't added twice. The content is just "x", so the bytes are stored
    // without being decoded.
    EXPECT_EQ(QFileInfo(ShelfCache::saveImage("x", QStringLiteral("Shot 10:42/final.heic"),
                                              QStringLiteral("image/heic"), folder))
                  .fileName(),
              QStringLiteral("Shot 10-42-final.heic"));
    // A name of blanks alone counts as no name and falls back to "Image", while the next check
    // shows that blanks around a real name are kept.
    EXPECT_EQ(
        QFileInfo(ShelfCache::saveImage("x", QStringLiteral("   "), QStringLiteral("image/heic"), folder)).fileName(),
        QStringLiteral("Image.heic"));
    EXPECT_EQ(
        QFileInfo(ShelfCache::saveImage("x", QStringLiteral(" pad "), QStringLiteral("image/png"), folder)).fileName(),
        QStringLiteral(" pad .png"));

    QFile(folder + QStringLiteral("/name")).open(QIODevice::WriteOnly);
    QFile(folder + QStringLiteral("/name 2")).open(QIODevice::WriteOnly);
    // "name" and "name 2" are taken, so the search ends at 3. Without a clash the name comes back
    // unnumbered.
    EXPECT_EQ(ShelfCache::freeURL(QStringLiteral("name"), folder), folder + QStringLiteral("/name 3"));
    EXPECT_EQ(ShelfCache::freeURL(QStringLiteral("new.png"), folder), folder + QStringLiteral("/new.png"));
}

TEST_F(PasteboardReaderTest, PrivateCopies)
{
    const struct
    {
        const char *format;
        bool isPrivate;
    } cases[] = {
        {"app.kavvo.own", true},
        {"x-kde-passwordManagerHint", true},
        {"org.nspasteboard.TransientType", true},
        {"org.nspasteboard.ConcealedType", true},
        {"com.agilebits.onepassword", true},
        {"text/html", false},
    };
    for (const auto &c : cases) {
        // Presence alone counts, whatever the value.
        const auto data = mime({{"text/plain", "secret"}, {QString::fromLatin1(c.format), "secret"}});
        EXPECT_EQ(PasteboardReader::isPrivate(*data), c.isPrivate) << c.format;
    }
}

// A signature identifies the content of a copy without making items from it. The order of files
// doesn't count, because their paths are sorted: b, a gives the same "/tmp/a\n/tmp/b" as a, b. The
// order of links does count.
TEST_F(PasteboardReaderTest, Signatures)
{
    const auto ab = mime({{"text/uri-list", "file:///tmp/a\r\nfile:///tmp/b\r\n"}});
    const auto ba = mime({{"text/uri-list", "file:///tmp/b\r\nfile:///tmp/a\r\n"}});
    EXPECT_EQ(PasteboardReader::signature(*ab), PasteboardReader::signature(*ba));
    EXPECT_EQ(PasteboardReader::signature(*ab), QStringLiteral("files:/tmp/a\n/tmp/b"));

    const auto links1 = mime({{"text/uri-list", "https://a.com\r\nhttps://b.com\r\n"}});
    const auto links2 = mime({{"text/uri-list", "https://b.com\r\nhttps://a.com\r\n"}});
    EXPECT_NE(PasteboardReader::signature(*links1), PasteboardReader::signature(*links2));

    const auto png = mime({{"image/png", imageBytes("PNG")}});
    const std::optional<QString> image = PasteboardReader::signature(*png);
    ASSERT_TRUE(image);
    // Only the kind and the byte count are fixed here; what follows the second colon is left open.
    EXPECT_TRUE(image->startsWith(QStringLiteral("image:%1:").arg(imageBytes("PNG").size())));
    EXPECT_FALSE(QDir(Paths::cacheDir() + QStringLiteral("/Shelf/Dropped")).exists()) << "a signature saves nothing";

    EXPECT_EQ(PasteboardReader::signature(*mime({{"text/plain", "hi"}})), QStringLiteral("text:hi"));
    // Empty text has no signature, which agrees with items() giving nothing for it.
    EXPECT_FALSE(PasteboardReader::signature(*mime({{"text/plain", ""}})));
    EXPECT_TRUE(PasteboardReader::items(*mime({{"text/plain", ""}})).isEmpty());
}
