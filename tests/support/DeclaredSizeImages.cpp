/*
 * Builds both images in memory, each by its own route. The PNG is assembled chunk by chunk from
 * the helpers below, so its header can state any size. The HEIC starts as a real 64 by 64 picture
 * that HeicWriter encodes to a temporary file, and its size fields are then overwritten in the
 * bytes read back.
 */
#include "support/DeclaredSizeImages.h"

#include "support/HeicWriter.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>

#include <algorithm>
#include <array>

namespace {

quint32 crc32(const QByteArray &bytes)
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint32 c = 0xFFFFFFFFu;
    for (const char byte : bytes)
        c = table[(c ^ quint8(byte)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

QByteArray bigEndian(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray chunk(const char *type, const QByteArray &data)
{
    // The checksum covers type and data but not the length, which counts the data alone: an empty
    // IEND has length 0 and a CRC over its four letters.
    const QByteArray typed = QByteArray(type) + data;
    return bigEndian(quint32(data.size())) + typed + bigEndian(crc32(typed));
}

} // namespace

namespace DeclaredSizeImages {

QByteArray png(const QSize &size)
{
    // 8-bit grey, no interlacing.
    const QByteArray header = bigEndian(quint32(size.width())) + bigEndian(quint32(size.height()))
        + QByteArray("\x08\x00\x00\x00\x00", 5);
    // Four rows of mid grey, each behind its filter byte; the rest is missing.
    QByteArray rows;
    // The cap keeps the data small whatever width is declared: at width 100000 a row is 1 + 4096
    // bytes.
    for (int row = 0; row < 4; ++row)
        rows += QByteArray(1, '\0') + QByteArray(std::min(size.width(), 4096), '\x80');
    const QByteArray compressed = qCompress(rows).mid(4); // without Qt's length prefix
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", compressed)
        + chunk("IEND", {});
}

std::optional<QByteArray> heic(const QSize &size)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("small.heic"));
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    if (!HeicWriter::write(image, path))
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    // Every "ispe" box: its type, version and flags, then width and height.
    bool found = false;
    for (qsizetype at = bytes.indexOf("ispe"); at >= 0; at = bytes.indexOf("ispe", at + 4)) {
        if (at + 16 > bytes.size())
            break;
        // `at` points at the type, so width lies 4 + 4 bytes on and height 12, which is why 16
        // bytes must remain. Overwriting in place keeps the file's length and offsets unchanged.
        qToBigEndian(quint32(size.width()), bytes.data() + at + 8);
        qToBigEndian(quint32(size.height()), bytes.data() + at + 12);
        found = true;
    }
    if (!found)
        return std::nullopt;
    return bytes;
}

} // namespace DeclaredSizeImages
