/*
 * Builds and reads back the files the export tests work with. Images are encoded in memory, and
 * the two JPEG makers then patch the encoded bytes, so a header field can be set apart from the
 * pixels. The file and zip helpers report failure through their return value, and the zip readers
 * open the archive anew for each call and share no state.
 */
#include "ExportFixtures.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QStringList>

#include <zip.h>

namespace ExportFixtures {

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 90);
    return bytes;
}

QByteArray jpegWithOrientation(const QImage &image, int orientation)
{
    const QByteArray jpeg = encoded(image, "JPEG");
    // APP1 "Exif": a little-endian TIFF header and one IFD holding the orientation.
    QByteArray tiff("II*\0\x08\0\0\0", 8);
    tiff += QByteArray("\x01\0", 2);                     // one entry
    tiff += QByteArray("\x12\x01\x03\0\x01\0\0\0", 8);   // 0x0112 SHORT count 1
    // The value sits in the low byte of a four-byte field, so orientation 6 becomes 06 00 00 00.
    tiff += char(orientation) + QByteArray("\0\0\0", 3); // value
    tiff += QByteArray("\0\0\0\0", 4);                   // no next IFD
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    // The length counts its own two bytes but not the marker: 6 bytes of Exif header and 26 of
    // TIFF give 34, stored high byte first as 00 22.
    const int length = payload.size() + 2;
    QByteArray segment("\xFF\xE1", 2);
    segment += char((length >> 8) & 0xFF);
    segment += char(length & 0xFF);
    segment += payload;
    // The first two bytes are the start-of-image marker, which has to stay in front, so the
    // segment goes right behind it.
    return jpeg.left(2) + segment + jpeg.mid(2);
}

QByteArray jpegClaiming(int width, int height)
{
    QImage small(16, 16, QImage::Format_RGB32);
    small.fill(Qt::gray);
    QByteArray jpeg = encoded(small, "JPEG");
    // Looks for a baseline or progressive frame header. Two bytes of length and one of precision
    // follow the marker, so the height starts at i + 5 and the width at i + 7, high byte first:
    // 60000 is stored as EA 60. The pixel data remains that of the 16 by 16 image.
    for (qsizetype i = 0; i + 8 < jpeg.size(); ++i) {
        const auto marker = static_cast<unsigned char>(jpeg.at(i + 1));
        if (static_cast<unsigned char>(jpeg.at(i)) == 0xFF && (marker == 0xC0 || marker == 0xC2)) {
            jpeg[i + 5] = char((height >> 8) & 0xFF);
            jpeg[i + 6] = char(height & 0xFF);
            jpeg[i + 7] = char((width >> 8) & 0xFF);
            jpeg[i + 8] = char(width & 0xFF);
            break;
        }
    }
    return jpeg;
}

QImage halves(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, width, height / 2, Qt::red);
    // Takes the rest of the height, so an odd height leaves no row unpainted.
    painter.fillRect(0, height / 2, width, height - height / 2, Qt::blue);
    return image;
}

bool write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList zipEntries(const QString &path)
{
    QStringList names;
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!archive)
        return names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i)
        names.append(QString::fromUtf8(zip_get_name(archive, static_cast<zip_uint64_t>(i), 0)));
    zip_close(archive);
    return names;
}

std::optional<QByteArray> zipEntry(const QString &path, const QString &name)
{
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!archive)
        return std::nullopt;
    std::optional<QByteArray> bytes;
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat(archive, name.toUtf8().constData(), 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE)) {
        if (zip_file_t *entry = zip_fopen(archive, name.toUtf8().constData(), 0)) {
            QByteArray read(static_cast<qsizetype>(stat.size), Qt::Uninitialized);
            // A short read leaves the result empty rather than half filled.
            if (zip_fread(entry, read.data(), stat.size) == static_cast<zip_int64_t>(stat.size))
                bytes = read;
            zip_fclose(entry);
        }
    }
    zip_close(archive);
    return bytes;
}

bool writeZip(const QString &path, const QList<QPair<QString, QByteArray>> &entries)
{
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        return false;
    QList<QByteArray> kept; // the sources read the bytes at close
    for (const auto &[name, bytes] : entries) {
        kept.append(bytes);
        // A growing list moves the QByteArray objects but not their heap data, so pointers handed
        // out earlier stay good.
        zip_source_t *source = zip_source_buffer(archive, kept.last().constData(), kept.last().size(), 0);
        if (!source || zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
            zip_discard(archive);
            return false;
        }
    }
    return zip_close(archive) == 0;
}

} // namespace ExportFixtures
