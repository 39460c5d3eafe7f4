#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QMimeData>
#include <QPair>
#include <QString>

#include <memory>

// Clipboard and drop contents for tests of the code that reads them.
namespace MimeFixtures {

// An 8 × 6 image of one colour, encoded in the given Qt image format ("PNG", "TIFF", ...).
inline QByteArray imageBytes(const char *format, QColor color = Qt::red)
{
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Mime data with the given formats and values.
inline std::unique_ptr<QMimeData> mime(const QList<QPair<QString, QByteArray>> &formats)
{
    auto data = std::make_unique<QMimeData>();
    for (const auto &[format, value] : formats)
        data->setData(format, value);
    return data;
}

} // namespace MimeFixtures
