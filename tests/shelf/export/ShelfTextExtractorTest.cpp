/*
 * Writes small files of several kinds into a temporary folder, runs the shelf's text extraction
 * over them and compares the one joined text and the two tallies that come back. Images and PDFs
 * are painted with Qt, other inputs are written as bytes, and the fixture's extract() turns the
 * coroutine into a blocking call on the executors' io pool. Expected text has a dashed heading
 * with the file's name above its body and a blank line between sections. Files that give nothing
 * are listed by bare name instead. The last tests cover inputs that could hold a read up: FIFOs, a
 * pool already shut down and a locked PDF.
 */
#include <gtest/gtest.h>

#include "ExportFixtures.h"
#include "platform/core/Executors.h"
#include "shelf/export/ShelfTextExtractor.h"
#include "support/Fifo.h"
#include "support/Promptly.h"
#include "support/QtPrinters.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFont>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

using namespace ExportFixtures;

namespace {

// Gives the recogniser an easy case: near-black letters 72 pixels high on white. The text starts
// at x = 60 with its baseline at y = 140, so a short line stays well inside the 900 by 240 image;
// a much longer one would run off the right edge.
QImage textImage(const QString &line)
{
    QImage image(900, 240, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(72);
    painter.setFont(font);
    painter.setPen(QColor(20, 20, 20));
    painter.drawText(60, 140, line);
    return image;
}

// Coordinates are in the writer's own units, 1200 to the inch by default. A 24 point font is then
// 24 / 72 * 1200 = 400 units high, so a baseline at 800 leaves the line clear of the top margin.
bool writePdf(const QString &path, const QString &line)
{
    QPdfWriter writer(path);
    QPainter painter(&writer);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(24);
    painter.setFont(font);
    painter.drawText(200, 800, line);
    // Ending the painter here completes the document and tells whether that worked; the caller
    // asserts on the answer before it reads the file.
    return painter.end();
}

// The body goes in as raw XML, so the caller has to pass well-formed elements with their text
// already escaped. The result is the main document part alone; the caller still has to put it in a
// zip under the name word/document.xml.
QByteArray docxDocument(const QString &body)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                          "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                          "<w:body>%1</w:body></w:document>")
        .arg(body)
        .toUtf8();
}

class ShelfTextExtractorTest : public ::testing::Test
{
protected:
    // The name may hold a subfolder, which must already exist. A failed write is noted with EXPECT
    // because gtest's ASSERT macros can't be used in a function that returns a value; the test
    // then goes on with the path.
    QString file(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.path() + QLatin1Char('/') + name;
        EXPECT_TRUE(write(path, bytes));
        return path;
    }

    // waitFor spins an event loop until the task ends, so an extraction that never finished would
    // hang the test here rather than fail it.
    ShelfTextExtractor::Result extract(const QStringList &paths)
    {
        return QCoro::waitFor(ShelfTextExtractor::extract(executors.io(), paths));
    }

    QTemporaryDir dir;
    Executors executors; // first to go: its reads end before the folder does
};

} // namespace

TEST_F(ShelfTextExtractorTest, TextFileAndRecognisedImage)
{
    const QString notes = file(QStringLiteral("notes.txt"), "hello\n");
    const QString scan = dir.path() + QStringLiteral("/scan.png");
    ASSERT_TRUE(textImage(QStringLiteral("Total 12")).save(scan));

    const ShelfTextExtractor::Result result = extract({notes, scan});
    // The file's own final newline is dropped: "hello\n" becomes "hello", and the two newlines
    // after it are the separator between sections. Were it kept, there would be three.
    EXPECT_EQ(result.text, QStringLiteral("\u2014 notes.txt \u2014\nhello\n\n\u2014 scan.png \u2014\nTotal 12"));
    EXPECT_EQ(result.sourcesWithText, 2);
    EXPECT_TRUE(result.sourcesWithout.isEmpty());
}

TEST_F(ShelfTextExtractorTest, DocumentsWithText)
{
    const QString pdf = dir.path() + QStringLiteral("/invoice.pdf");
    ASSERT_TRUE(writePdf(pdf, QStringLiteral("Invoice 42")));
    // Here file() supplies the path and an empty file; the zip is written to the same path next.
    const QString docx = file(QStringLiteral("letter.docx"), {});
    // The first paragraph is split over two runs, which must join without a gap of their own: the
    // blank in "Dear reader" comes from the second run, where xml:space keeps it. The second
    // paragraph checks that a tab element becomes a tab character and that paragraphs are parted
    // by one newline.
    ASSERT_TRUE(writeZip(docx,
                         {{QStringLiteral("word/document.xml"),
                           docxDocument(QStringLiteral("<w:p><w:r><w:t>Dear</w:t></w:r><w:r><w:t xml:space="
                                                       "\"preserve\"> reader</w:t></w:r></w:p>"
                                                       "<w:p><w:r><w:t>Line</w:t><w:tab/><w:t>two</w:t>"
                                                       "</w:r></w:p>"))}}));
    const QString rtf = file(QStringLiteral("memo.rtf"),
                             "{\\rtf1\\ansi{\\fonttbl\\f0\\fswiss Helvetica;}{\\*\\generator Writer;}\\f0 "
                             "Caf\\'e9 \\u8364? costs\\par next \\{line\\}}");
    // An rtfd is a folder with its text in TXT.rtf. The section below is expected under the
    // folder's name, not that of the file inside.
    QDir().mkpath(dir.path() + QStringLiteral("/bundle.rtfd"));
    file(QStringLiteral("bundle.rtfd/TXT.rtf"), "{\\rtf1 Inside the bundle}");
    // The byte EF followed by "ve" is not valid UTF-8, so this text comes out right only if the
    // reader falls back to a one-byte encoding, where EF is ï. The hex escape stops before the
    // "v", which is no hex digit.
    const QString latin = file(QStringLiteral("old.txt"), "na\xefve");

    const ShelfTextExtractor::Result result =
        extract({pdf, docx, rtf, dir.path() + QStringLiteral("/bundle.rtfd"), latin});
    // On failure the message names the files that gave no text, which tells which format broke.
    EXPECT_EQ(result.sourcesWithText, 5) << result.sourcesWithout.join(QLatin1Char(',')).toStdString();
    // Splitting at blank lines works because none of the five bodies contains one. The size is
    // asserted next, since the indexing after it would be out of range with fewer sections.
    const QStringList sections = result.text.split(QStringLiteral("\n\n"));
    ASSERT_EQ(sections.size(), 5);
    EXPECT_TRUE(sections[0].startsWith(QStringLiteral("\u2014 invoice.pdf \u2014\n")));
    // The PDF's heading and words are checked apart, so extra white space around the drawn text
    // does not fail the test; the other four sections must match exactly.
    EXPECT_TRUE(sections[0].contains(QStringLiteral("Invoice 42")));
    EXPECT_EQ(sections[1], QStringLiteral("\u2014 letter.docx \u2014\nDear reader\nLine\ttwo"));
    EXPECT_EQ(sections[2], QStringLiteral("\u2014 memo.rtf \u2014\nCaf\u00e9 \u20ac costs\nnext {line}"));
    EXPECT_EQ(sections[3], QStringLiteral("\u2014 bundle.rtfd \u2014\nInside the bundle"));
    EXPECT_EQ(sections[4], QStringLiteral("\u2014 old.txt \u2014\nna\u00efve"));
}

TEST_F(ShelfTextExtractorTest, FilesWithoutText)
{
    // Eight ways to have no text. The length 7 is given for binary.txt because a plain string
    // conversion would stop at the zero byte after "abc". The files noextension and data.zzqq hold
    // readable words, so readable content alone does not make a file count as text.
    const QStringList paths{
        file(QStringLiteral("blank.txt"), "  \n\t\n"),  file(QStringLiteral("binary.txt"), QByteArray("abc\0def", 7)),
        file(QStringLiteral("noextension"), "words"),   file(QStringLiteral("data.zzqq"), "words"),
        file(QStringLiteral("fake.docx"), "not a zip"), file(QStringLiteral("fake.pdf"), "%PDF-garbage"),
        file(QStringLiteral("old.doc"), "binary"),      file(QStringLiteral("empty.png"), QByteArray()),
    };
    const ShelfTextExtractor::Result result = extract(paths);
    EXPECT_EQ(result.text, QString());
    EXPECT_EQ(result.sourcesWithText, 0);
    // The names come back in the order given, so the lists are compared without sorting.
    EXPECT_EQ(result.sourcesWithout,
              (QStringList{QStringLiteral("blank.txt"), QStringLiteral("binary.txt"), QStringLiteral("noextension"),
                           QStringLiteral("data.zzqq"), QStringLiteral("fake.docx"), QStringLiteral("fake.pdf"),
                           QStringLiteral("old.doc"), QStringLiteral("empty.png")}));
    // No paths is a valid request and equals a default result, not an error.
    EXPECT_EQ(extract({}), ShelfTextExtractor::Result{});
}

// A FIFO named like a text, a document or an image would keep the extraction waiting for a
// writer for good; it gives no text, at once, and the files after it are still read.
TEST_F(ShelfTextExtractorTest, AFifoGivesNoTextAtOnce)
{
    // One name for each suffix, as a guard that covered one format's reader would not show that
    // the others have one too.
    for (const char *name : {"pipe.txt", "pipe.rtf", "pipe.docx", "pipe.pdf", "pipe.png"}) {
        SCOPED_TRACE(name);
        Fifo fifo(dir.path() + QLatin1Char('/') + QString::fromLatin1(name));
        ASSERT_TRUE(fifo.isValid());
        // Written anew in every round and placed after the FIFO in the list, so a reader stuck on
        // the pipe would never get to it.
        const QString after = file(QStringLiteral("after.txt"), "after");
        ShelfTextExtractor::Result result;
        // The coroutine returns nothing, so its outcome is handed out through the captured result.
        EXPECT_TRUE((Promptly::finishes(fifo, [&]() -> QCoro::Task<> {
            // The list is a named local, so it lives in the coroutine's frame while the extraction
            // is suspended.
            const QStringList paths{fifo.path(), after};
            result = co_await ShelfTextExtractor::extract(executors.io(), paths);
        })));
        EXPECT_EQ(result.text, QStringLiteral("\u2014 after.txt \u2014\nafter"));
        EXPECT_EQ(result.sourcesWithout, QStringList{QString::fromLatin1(name)});
    }
    // A bundle whose text file is a FIFO.
    QDir().mkpath(dir.path() + QStringLiteral("/memo.rtfd"));
    // The path handed to the extractor is an ordinary folder here, so a check of the given path
    // alone would pass it and then block on the file inside.
    Fifo fifo(dir.path() + QStringLiteral("/memo.rtfd/TXT.rtf"));
    ASSERT_TRUE(fifo.isValid());
    ShelfTextExtractor::Result result;
    EXPECT_TRUE((Promptly::finishes(fifo, [&]() -> QCoro::Task<> {
        const QStringList paths{dir.path() + QStringLiteral("/memo.rtfd")};
        result = co_await ShelfTextExtractor::extract(executors.io(), paths);
    })));
    EXPECT_EQ(result.sourcesWithout, QStringList{QStringLiteral("memo.rtfd")});
}

// At quit the pool takes no more reads: the files give no text, at once.
TEST_F(ShelfTextExtractorTest, FilesThePoolNoLongerReadsGiveNoText)
{
    const QString notes = file(QStringLiteral("notes.txt"), "hello\n");
    // The shutdown has to come before the extraction starts. The call must still complete with the
    // pool closed, or waitFor would not return.
    executors.shutDown();
    const ShelfTextExtractor::Result result = extract({notes});
    EXPECT_TRUE(result.text.isEmpty());
    EXPECT_EQ(result.sourcesWithout, QStringList{QStringLiteral("notes.txt")});
}

TEST_F(ShelfTextExtractorTest, PasswordLockedPdfGivesNoText)
{
    // One page reading "Secret 42", as it is and locked with a user password (AES-256); the
    // locked copy is never opened with a guessed password and never waits for one.
    const QByteArray plain = QByteArray::fromBase64(
        "JVBERi0xLjQKMSAwIG9iago8PCAvVHlwZSAvQ2F0YWxvZyAvUGFnZXMgMiAwIFIgPj4KZW5kb2JqCjIgMCBvYmoKPDwgL1R5cGUg"
        "L1BhZ2VzIC9LaWRzIFszIDAgUl0gL0NvdW50IDEgPj4KZW5kb2JqCjMgMCBvYmoKPDwgL1R5cGUgL1BhZ2UgL1BhcmVudCAyIDAg"
        "UiAvTWVkaWFCb3ggWzAgMCA2MTIgNzkyXSAvQ29udGVudHMgNCAwIFIgL1Jlc291cmNlcyA8PCAvRm9udCA8PCAvRjEgNSAwIFIg"
        "Pj4gPj4gPj4KZW5kb2JqCjQgMCBvYmoKPDwgL0xlbmd0aCA0MCA+PgpzdHJlYW0KQlQgL0YxIDI0IFRmIDcyIDcyMCBUZCAoU2Vj"
        "cmV0IDQyKSBUaiBFVAplbmRzdHJlYW0KZW5kb2JqCjUgMCBvYmoKPDwgL1R5cGUgL0ZvbnQgL1N1YnR5cGUgL1R5cGUxIC9CYXNl"
        "Rm9udCAvSGVsdmV0aWNhID4+CmVuZG9iagp4cmVmCjAgNgowMDAwMDAwMDAwIDY1NTM1IGYgCjAwMDAwMDAwMDkgMDAwMDAgbiAK"
        "MDAwMDAwMDA1OCAwMDAwMCBuIAowMDAwMDAwMTE1IDAwMDAwIG4gCjAwMDAwMDAyNDEgMDAwMDAgbiAKMDAwMDAwMDMzMSAwMDAw"
        "MCBuIAp0cmFpbGVyCjw8IC9TaXplIDYgL1Jvb3QgMSAwIFIgPj4Kc3RhcnR4cmVmCjQwMQolJUVPRgo=");
    const QByteArray locked = QByteArray::fromBase64(
        "JVBERi0xLjcKJb/3ov4KMSAwIG9iago8PCAvRXh0ZW5zaW9ucyA8PCAvQURCRSA8PCAvQmFzZVZlcnNpb24gLzEuNyAvRXh0ZW5z"
        "aW9uTGV2ZWwgOCA+PiA+PiAvUGFnZXMgMiAwIFIgL1R5cGUgL0NhdGFsb2cgPj4KZW5kb2JqCjIgMCBvYmoKPDwgL0NvdW50IDEg"
        "L0tpZHMgWyAzIDAgUiBdIC9UeXBlIC9QYWdlcyA+PgplbmRvYmoKMyAwIG9iago8PCAvQ29udGVudHMgNCAwIFIgL01lZGlhQm94"
        "IFsgMCAwIDYxMiA3OTIgXSAvUGFyZW50IDIgMCBSIC9SZXNvdXJjZXMgPDwgL0ZvbnQgPDwgL0YxIDUgMCBSID4+ID4+IC9UeXBl"
        "IC9QYWdlID4+CmVuZG9iago0IDAgb2JqCjw8IC9MZW5ndGggNjQgL0ZpbHRlciAvRmxhdGVEZWNvZGUgPj4Kc3RyZWFtCjiWmY7v"
        "u5HQdGVhh2DouT7i3D/6J/zMj/a9ibIIZh59l5CBbEb9AvJ3XvGXerBijXZmxyUfhjVrBG3dkSrIZoFlbmRzdHJlYW0KZW5kb2Jq"
        "CjUgMCBvYmoKPDwgL0Jhc2VGb250IC9IZWx2ZXRpY2EgL1N1YnR5cGUgL1R5cGUxIC9UeXBlIC9Gb250ID4+CmVuZG9iago2IDAg"
        "b2JqCjw8IC9DRiA8PCAvU3RkQ0YgPDwgL0F1dGhFdmVudCAvRG9jT3BlbiAvQ0ZNIC9BRVNWMyAvTGVuZ3RoIDMyID4+ID4+IC9G"
        "aWx0ZXIgL1N0YW5kYXJkIC9MZW5ndGggMjU2IC9PIDw5MDRkNDg1ZDY0ZTViMjRiODA1YWEzMjNjYzA4MWM1MTkyZWFjNDhiM2Q2"
        "ZjFkMzRlOTIzMTA5NDY1YWNkYTU2MGE1M2EyOGQxMzNlNzJjZjk2MGQwNDI3MjUxNjA4ZTA+IC9PRSA8YTQ5YzgxNjU0ZWEyMzlk"
        "ZmExNjk4NjlhYjc3N2JmM2Y3MmRlYWY4ZjFkYTMwYmY0ZThmNjYzOTE3OTI3MjAzZD4gL1AgLTQgL1Blcm1zIDw2NDkxYmQ3ZmVj"
        "MWE4Y2U2YWQzMzA3NDk3ODk2YTJjND4gL1IgNiAvU3RtRiAvU3RkQ0YgL1N0ckYgL1N0ZENGIC9VIDwyNWE4MWYwYzU4YzUyM2E4"
        "MDY1ZTZmYWIzNWZkODI0YzNiNWFmYTYxMmUxMWRjMTQ3NGE0MmI2NGVjODZkYjA4ZGJhZmEwYjZkNWM3MzQ0MjAzOWUxODE0OTY3"
        "MDA1YjQ+IC9VRSA8NzY4MjQ0MGRjZWVmODllNGNiMjM0M2E0YjI3NDAzYzE0NWY1NGEwMmVlYjZiZTEyOTVmN2RhNjI0MjU4MzE1"
        "Nj4gL1YgNSA+PgplbmRvYmoKeHJlZgowIDcKMDAwMDAwMDAwMCA2NTUzNSBmIAowMDAwMDAwMDE1IDAwMDAwIG4gCjAwMDAwMDAx"
        "MzAgMDAwMDAgbiAKMDAwMDAwMDE4OSAwMDAwMCBuIAowMDAwMDAwMzE3IDAwMDAwIG4gCjAwMDAwMDA0NTEgMDAwMDAgbiAKMDAw"
        "MDAwMDUyMSAwMDAwMCBuIAp0cmFpbGVyIDw8IC9Sb290IDEgMCBSIC9TaXplIDcgL0lEIFs8M2RjYmZkZGU0ZWY1NTA2ZGQzMjlk"
        "NzE1MjY2Mzk5MGQ+PDNkY2JmZGRlNGVmNTUwNmRkMzI5ZDcxNTI2NjM5OTBkPl0gL0VuY3J5cHQgNiAwIFIgPj4Kc3RhcnR4cmVm"
        "CjEwNjgKJSVFT0YK");
    // The open copy is the control: without it the test would also pass if the extractor could
    // read neither document. It comes first, and the locked one after it must not take away the
    // text already found.
    const ShelfTextExtractor::Result result =
        extract({file(QStringLiteral("open.pdf"), plain), file(QStringLiteral("locked.pdf"), locked)});
    EXPECT_EQ(result.text, QStringLiteral("\u2014 open.pdf \u2014\nSecret 42"));
    EXPECT_EQ(result.sourcesWithText, 1);
    EXPECT_EQ(result.sourcesWithout, QStringList{QStringLiteral("locked.pdf")});
}
