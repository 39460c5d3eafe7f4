/*
 * Checks what the writer puts on a fake clipboard for text, link, file and image clips, down to
 * the order of the formats. A clip made by clipOf goes through write into FakeSystemClipboard,
 * whose mimeData is then read back; mimeData and plainText are also called directly, without a
 * board. The format lists checked here all start with the marker, and a clip whose files or image
 * can't be offered falls back to plain text.
 */
#include <gtest/gtest.h>

#include "clipboard/engine/ClipPasteboardWriter.h"
#include "support/FakeSystemClipboard.h"
#include "support/Fifo.h"
#include "support/QtPrinters.h"

#include <QFile>
#include <QTemporaryDir>

#include <future>

namespace {

// The text test finds no bytes behind this format, so its presence alone carries the meaning.
const QString kMarker = "app.kavvo.own";

Clip clipOf(ClipKind kind, const std::optional<QString> &text = {})
{
    Clip clip;
    clip.kind = kind;
    clip.text = text;
    return clip;
}

} // namespace

TEST(ClipPasteboardWriter, TextAndLinks)
{
    FakeSystemClipboard board;
    ClipPasteboardWriter::write(clipOf(ClipKind::text, "hello"), std::nullopt, {}, board);
    EXPECT_EQ(board.mimeData()->formats(), (QStringList{kMarker, "text/plain"}));
    EXPECT_EQ(board.mimeData()->text(), "hello");
    EXPECT_TRUE(board.mimeData()->data(kMarker).isEmpty());

    ClipPasteboardWriter::write(clipOf(ClipKind::link, "https://example.com/a%20b"), std::nullopt, {}, board);
    EXPECT_EQ(board.mimeData()->formats(), (QStringList{kMarker, "text/uri-list", "text/plain"}));
    // The escape %20 must survive in both forms: decoding it to a blank would change the address
    // that is pasted.
    EXPECT_EQ(board.mimeData()->urls(), QList<QUrl>{QUrl("https://example.com/a%20b")});
    EXPECT_EQ(board.mimeData()->text(), "https://example.com/a%20b");

    // Empty text is still a real write: text/plain is offered with nothing in it, and the write is
    // counted as the third.
    ClipPasteboardWriter::writeText("", board);
    EXPECT_EQ(board.mimeData()->formats(), (QStringList{kMarker, "text/plain"}));
    EXPECT_EQ(board.mimeData()->text(), "");
    EXPECT_EQ(board.writes, 3);
}

TEST(ClipPasteboardWriter, Files)
{
    FakeSystemClipboard board;
    Clip files = clipOf(ClipKind::file, "/a\n/b c\n/d");
    files.filePaths = QStringList{"/a", "/b c", "/d"};
    const QList<QUrl> urls{QUrl::fromLocalFile("/a"), QUrl::fromLocalFile("/b c"), QUrl::fromLocalFile("/d")};
    ClipPasteboardWriter::write(files, std::nullopt, urls, board);
    const QMimeData *data = board.mimeData();
    EXPECT_EQ(data->formats(), (QStringList{kMarker, "text/uri-list", "text/plain", "x-special/gnome-copied-files"}));
    EXPECT_EQ(data->urls(), urls);
    EXPECT_EQ(data->text(), "/a\n/b c\n/d");
    EXPECT_EQ(data->data("x-special/gnome-copied-files"), "copy\nfile:///a\nfile:///b%20c\nfile:///d");

    // With no URLs handed in, the paths stored in the clip are not turned into URLs; the joined
    // text is all that is offered.
    ClipPasteboardWriter::write(files, std::nullopt, {}, board);
    EXPECT_EQ(board.mimeData()->formats(), (QStringList{kMarker, "text/plain"}));
    EXPECT_EQ(board.mimeData()->text(), "/a\n/b c\n/d");
}

TEST(ClipPasteboardWriter, ImagesFallBackToRecognisedText)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/x.png";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // These bytes are no real picture, so an exact match below shows that the file is passed on
    // without being decoded.
    file.write("\x89PNG bytes as stored");
    file.close();

    FakeSystemClipboard board;
    Clip image = clipOf(ClipKind::image);
    image.ocrText = "Invoice";
    ClipPasteboardWriter::write(image, QUrl::fromLocalFile(path), {}, board);
    EXPECT_EQ(board.mimeData()->formats(), (QStringList{kMarker, "image/png"}));
    EXPECT_EQ(board.mimeData()->data("image/png"), "\x89PNG bytes as stored");

    // Clip and URL stay the same and just the file goes, so the writer must notice at write time
    // that it can't be read.
    QFile::remove(path);
    ClipPasteboardWriter::write(image, QUrl::fromLocalFile(path), {}, board);
    EXPECT_EQ(board.mimeData()->formats(), (QStringList{kMarker, "text/plain"}));
    EXPECT_EQ(board.mimeData()->text(), "Invoice");

    image.ocrText.reset();
    ClipPasteboardWriter::write(image, std::nullopt, {}, board);
    EXPECT_EQ(board.mimeData()->text(), "");
}

TEST(ClipPasteboardWriter, AnImageFileThatIsNoRegularFileIsNeverWaitedOn)
{
    QTemporaryDir dir;
    Fifo fifo(dir.path() + "/x.png");
    ASSERT_TRUE(fifo.isValid());
    Clip image = clipOf(ClipKind::image);
    image.ocrText = "Invoice";
    // Opening a FIFO for reading blocks while it has no writer, /dev/null reads as empty and a
    // folder can't be read as a file; all three must give the recognised text.
    for (const QString &path : {fifo.path(), QStringLiteral("/dev/null"), dir.path()}) {
        SCOPED_TRACE(path.toStdString());
        auto data = std::async(std::launch::async,
                               [&] { return ClipPasteboardWriter::mimeData(image, QUrl::fromLocalFile(path), {}); });
        const bool prompt = data.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
        // A future from std::async also waits in its destructor, so without the release a stuck
        // writer would hang the test where it should fail.
        if (!prompt)
            fifo.release();
        EXPECT_TRUE(prompt);
        const std::unique_ptr<QMimeData> written = data.get();
        EXPECT_EQ(written->formats(), (QStringList{kMarker, "text/plain"}));
        EXPECT_EQ(written->text(), "Invoice");
    }
}

TEST(ClipPasteboardWriter, PlainText)
{
    Clip image = clipOf(ClipKind::image, "ignored");
    image.ocrText = "seen";
    // An image clip answers with its recognised text alone: "ignored" loses here, and the last
    // case gives an empty string although its text is "t".
    EXPECT_EQ(ClipPasteboardWriter::plainText(image), "seen");
    EXPECT_EQ(ClipPasteboardWriter::plainText(clipOf(ClipKind::link, "https://x.org")), "https://x.org");
    EXPECT_EQ(ClipPasteboardWriter::plainText(clipOf(ClipKind::text)), "");
    EXPECT_EQ(ClipPasteboardWriter::plainText(clipOf(ClipKind::image, "t")), "");
}
