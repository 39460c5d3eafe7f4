/*
 * These tests hand PasteboardReader clipboard contents built in memory by mime() and imageBytes(),
 * and check what it makes of them: whether text counts as a web address, which image format wins,
 * whether a copy is private, and the signature that stands for the contents. Every call is static
 * and takes its input directly, so the tests don't depend on each other's order. The state they do
 * share is a folder below the cache directory, which the fixture clears before each test.
 */
#include <gtest/gtest.h>

#include "platform/core/Paths.h"
#include "platform/desktop/PasteboardReader.h"
#include "support/MimeFixtures.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QMimeData>

namespace {

using MimeFixtures::imageBytes;
using MimeFixtures::mime;

class PasteboardReaderTest : public ::testing::Test
{
protected:
    // The cache directory can outlast a test, so a folder left there earlier would make the
    // exists() check in Signatures fail for no fault of the reader.
    void SetUp() override
    {
        // No dropped-image folder: reading must not make one.
        QDir(Paths::cacheDir() + QStringLiteral("/Shelf/Dropped")).removeRecursively();
    }
};

} // namespace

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
    // Tests acceptance alone, not the URL that comes back. The scheme matches in either case, a
    // host must follow it, and a space or line break inside rules the text out.
    for (const auto &c : cases)
        EXPECT_EQ(PasteboardReader::webURL(QString::fromUtf8(c.text)).has_value(), c.accepted) << c.text;
}

TEST_F(PasteboardReaderTest, ImagePreference)
{
    // PNG is preferred over TIFF; JPEG over TIFF.
    const auto both = mime({{"image/tiff", imageBytes("TIFF")}, {"image/png", imageBytes("PNG", Qt::blue)}});
    const std::optional<PasteboardReader::ImageData> image = PasteboardReader::imageData(*both);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->type, QStringLiteral("image/png"));
    EXPECT_EQ(image->bytes, imageBytes("PNG", Qt::blue));
    const auto jpeg = mime({{"image/tiff", imageBytes("TIFF")}, {"image/jpeg", imageBytes("JPEG")}});
    EXPECT_EQ(PasteboardReader::imageData(*jpeg)->type, QStringLiteral("image/jpeg"));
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

TEST_F(PasteboardReaderTest, Signatures)
{
    const auto ab = mime({{"text/uri-list", "file:///tmp/a\r\nfile:///tmp/b\r\n"}});
    const auto ba = mime({{"text/uri-list", "file:///tmp/b\r\nfile:///tmp/a\r\n"}});
    // File order doesn't count: b then a gives the same "files:/tmp/a\n/tmp/b" as a then b. Links
    // below are the opposite, and swapping them changes the signature.
    EXPECT_EQ(PasteboardReader::signature(*ab), PasteboardReader::signature(*ba));
    EXPECT_EQ(PasteboardReader::signature(*ab), QStringLiteral("files:/tmp/a\n/tmp/b"));

    const auto links1 = mime({{"text/uri-list", "https://a.com\r\nhttps://b.com\r\n"}});
    const auto links2 = mime({{"text/uri-list", "https://b.com\r\nhttps://a.com\r\n"}});
    EXPECT_NE(PasteboardReader::signature(*links1), PasteboardReader::signature(*links2));

    const auto png = mime({{"image/png", imageBytes("PNG")}});
    const std::optional<QString> image = PasteboardReader::signature(*png);
    ASSERT_TRUE(image);
    // Only the prefix with the byte count is fixed here; what follows the second colon is left
    // open.
    EXPECT_TRUE(image->startsWith(QStringLiteral("image:%1:").arg(imageBytes("PNG").size())));
    EXPECT_FALSE(QDir(Paths::cacheDir() + QStringLiteral("/Shelf/Dropped")).exists()) << "a signature saves nothing";

    EXPECT_EQ(PasteboardReader::signature(*mime({{"text/plain", "hi"}})), QStringLiteral("text:hi"));
    EXPECT_FALSE(PasteboardReader::signature(*mime({{"text/plain", ""}})));
}
