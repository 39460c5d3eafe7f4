#include <gtest/gtest.h>

#include "ExportFixtures.h"
#include "shelf/export/ShelfTextExtractor.h"
#include "support/QtPrinters.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFont>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

using namespace ExportFixtures;

namespace {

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

bool writePdf(const QString &path, const QString &line)
{
    QPdfWriter writer(path);
    QPainter painter(&writer);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(24);
    painter.setFont(font);
    painter.drawText(200, 800, line);
    return painter.end();
}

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
    QString file(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.path() + QLatin1Char('/') + name;
        EXPECT_TRUE(write(path, bytes));
        return path;
    }

    ShelfTextExtractor::Result extract(const QStringList &paths)
    {
        return QCoro::waitFor(ShelfTextExtractor::extract(paths));
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(ShelfTextExtractorTest, TextFileAndRecognisedImage)
{
    const QString notes = file(QStringLiteral("notes.txt"), "hello\n");
    const QString scan = dir.path() + QStringLiteral("/scan.png");
    ASSERT_TRUE(textImage(QStringLiteral("Total 12")).save(scan));

    const ShelfTextExtractor::Result result = extract({notes, scan});
    EXPECT_EQ(result.text, QStringLiteral("\u2014 notes.txt \u2014\nhello\n\n\u2014 scan.png \u2014\nTotal 12"));
    EXPECT_EQ(result.sourcesWithText, 2);
    EXPECT_TRUE(result.sourcesWithout.isEmpty());
}

TEST_F(ShelfTextExtractorTest, DocumentsWithText)
{
    const QString pdf = dir.path() + QStringLiteral("/invoice.pdf");
    ASSERT_TRUE(writePdf(pdf, QStringLiteral("Invoice 42")));
    const QString docx = file(QStringLiteral("letter.docx"), {});
    ASSERT_TRUE(writeZip(docx,
                         {{QStringLiteral("word/document.xml"),
                           docxDocument(QStringLiteral("<w:p><w:r><w:t>Dear</w:t></w:r><w:r><w:t xml:space="
                                                       "\"preserve\"> reader</w:t></w:r></w:p>"
                                                       "<w:p><w:r><w:t>Line</w:t><w:tab/><w:t>two</w:t>"
                                                       "</w:r></w:p>"))}}));
    const QString rtf = file(QStringLiteral("memo.rtf"),
                             "{\\rtf1\\ansi{\\fonttbl\\f0\\fswiss Helvetica;}{\\*\\generator Writer;}\\f0 "
                             "Caf\\'e9 \\u8364? costs\\par next \\{line\\}}");
    QDir().mkpath(dir.path() + QStringLiteral("/bundle.rtfd"));
    file(QStringLiteral("bundle.rtfd/TXT.rtf"), "{\\rtf1 Inside the bundle}");
    const QString latin = file(QStringLiteral("old.txt"), "na\xefve");

    const ShelfTextExtractor::Result result =
        extract({pdf, docx, rtf, dir.path() + QStringLiteral("/bundle.rtfd"), latin});
    EXPECT_EQ(result.sourcesWithText, 5) << result.sourcesWithout.join(QLatin1Char(',')).toStdString();
    const QStringList sections = result.text.split(QStringLiteral("\n\n"));
    ASSERT_EQ(sections.size(), 5);
    EXPECT_TRUE(sections[0].startsWith(QStringLiteral("\u2014 invoice.pdf \u2014\n")));
    EXPECT_TRUE(sections[0].contains(QStringLiteral("Invoice 42")));
    EXPECT_EQ(sections[1], QStringLiteral("\u2014 letter.docx \u2014\nDear reader\nLine\ttwo"));
    EXPECT_EQ(sections[2], QStringLiteral("\u2014 memo.rtf \u2014\nCaf\u00e9 \u20ac costs\nnext {line}"));
    EXPECT_EQ(sections[3], QStringLiteral("\u2014 bundle.rtfd \u2014\nInside the bundle"));
    EXPECT_EQ(sections[4], QStringLiteral("\u2014 old.txt \u2014\nna\u00efve"));
}

TEST_F(ShelfTextExtractorTest, FilesWithoutText)
{
    const QStringList paths{
        file(QStringLiteral("blank.txt"), "  \n\t\n"),  file(QStringLiteral("binary.txt"), QByteArray("abc\0def", 7)),
        file(QStringLiteral("noextension"), "words"),   file(QStringLiteral("data.zzqq"), "words"),
        file(QStringLiteral("fake.docx"), "not a zip"), file(QStringLiteral("fake.pdf"), "%PDF-garbage"),
        file(QStringLiteral("old.doc"), "binary"),      file(QStringLiteral("empty.png"), QByteArray()),
    };
    const ShelfTextExtractor::Result result = extract(paths);
    EXPECT_EQ(result.text, QString());
    EXPECT_EQ(result.sourcesWithText, 0);
    EXPECT_EQ(result.sourcesWithout,
              (QStringList{QStringLiteral("blank.txt"), QStringLiteral("binary.txt"), QStringLiteral("noextension"),
                           QStringLiteral("data.zzqq"), QStringLiteral("fake.docx"), QStringLiteral("fake.pdf"),
                           QStringLiteral("old.doc"), QStringLiteral("empty.png")}));
    EXPECT_EQ(extract({}), ShelfTextExtractor::Result{});
}
