/*
 * Checks that images are judged by their declared size before decoding, and that accepted ones are
 * decoded to fit a requested box. Test files are written to a temporary directory, either as small
 * files with a huge declared size or as real encoded pictures, and then read back through the
 * readers by path. The limit on pixels depends on whether the format can be decoded at a reduced
 * size, and the last checks pin both limits to the exact pixel row.
 */
#include <gtest/gtest.h>

#include "preview/BoundedImage.h"
#include "preview/HeifImage.h"
#include "preview/ThumbnailGenerator.h"
#include "support/DeclaredSizeImages.h"
#include "support/HeicWriter.h"

#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>

namespace {

class BoundedImageTest : public ::testing::Test
{
protected:
    QString write(const QString &name, const QByteArray &bytes)
    {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // The file is closed as this returns, so its bytes are on disk before a reader opens the
        // path.
        return file.fileName();
    }

    QString save(const QString &name, QSize size, const char *format)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        QImageWriter writer(dir.filePath(name), format);
        EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
        return dir.filePath(name);
    }

    QTemporaryDir dir;
};

// Files of a few hundred bytes that declare gigapixels are refused from their header, by every
// reader, whatever size is asked for.
TEST_F(BoundedImageTest, ImagesDeclaringTooManyPixelsAreRefusedUnread)
{
    // The first PNG declares 1.6 billion pixels. The second declares 144 million, which lies
    // between the two limits tested below: 8192 × 8192, about 67 million, and 16384 × 16384, about
    // 268 million.
    QStringList bombs{
        write(QStringLiteral("bomb.png"), DeclaredSizeImages::png({40000, 40000})),
        // Within the scaled limit, but PNG decodes only at full size.
        write(QStringLiteral("wide.png"), DeclaredSizeImages::png({12000, 12000})),
    };
    bool withHeic = false;
    for (const QSize size : {QSize(16384, 16384), QSize(31744, 31744)}) {
        if (const std::optional<QByteArray> heic = DeclaredSizeImages::heic(size)) {
            bombs.append(write(QStringLiteral("grid-%1.heic").arg(size.width()), *heic));
            withHeic = true;
        }
    }
    for (const QString &path : bombs) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(BoundedImage::read(path), std::nullopt);
        // A small box must not help: the refusal depends on the declared size and not on the size
        // asked for.
        EXPECT_EQ(BoundedImage::read(path, QSize(256, 256)), std::nullopt);
        EXPECT_TRUE(ThumbnailGenerator::readImage(path, QSize(256, 256)).isNull());
        EXPECT_TRUE(ThumbnailGenerator::generate(path, QSize(256, 256)).image.isNull());
        if (path.endsWith(QLatin1String(".heic"))) {
            EXPECT_EQ(HeifImage::read(path, 256), std::nullopt);
        }
    }
    // Done last, so the PNG files have been checked even where HEIC can't be written.
    if (!withHeic)
        GTEST_SKIP() << "libheif has no HEVC encoder here; HEIC was not tried";
}

TEST_F(BoundedImageTest, LargeImagesDecodeToFitTheBox)
{
    const QString jpeg = save(QStringLiteral("photo.jpg"), {6000, 4000}, "jpeg");
    const QString png = save(QStringLiteral("scan.png"), {3000, 3000}, "png");
    // The box is an upper bound that keeps the proportions: 6000 × 4000 in 400 × 400 gives a
    // height of 4000 × 400 / 6000 = 266.7, rounded to 267. An empty box means full size, and a box
    // larger than the image doesn't enlarge it.
    struct Case
    {
        QString path;
        QSize box;
        QSize expected;
    } cases[] = {
        {jpeg, {400, 400}, {400, 267}}, {jpeg, {}, {6000, 4000}},     {png, {300, 200}, {200, 200}},
        {png, {}, {3000, 3000}},        {png, {8000, 8000}, {3000, 3000}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString() + " in " + std::to_string(c.box.width()));
        const std::optional<QImage> image = BoundedImage::read(c.path, c.box);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->size(), c.expected);
    }
    // The flag chooses the higher limit, for formats that can be decoded scaled. Both limits are
    // inclusive, so one more row is refused, and so is an image without width.
    EXPECT_FALSE(BoundedImage::allows({0, 10}, true));
    EXPECT_TRUE(BoundedImage::allows({16384, 16384}, true));
    EXPECT_FALSE(BoundedImage::allows({16384, 16385}, true));
    EXPECT_TRUE(BoundedImage::allows({8192, 8192}, false));
    EXPECT_FALSE(BoundedImage::allows({8192, 8193}, false));
}

} // namespace
