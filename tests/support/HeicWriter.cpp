/*
 * Converts the picture to packed 8-bit RGB, copies it row by row into a libheif image, encodes
 * that at quality 90 and writes the context to disk. Each libheif object goes into a unique_ptr
 * with its own release function once created, so every early return frees what exists by then.
 */
#include "support/HeicWriter.h"

#include <QFile>
#include <cstring>
#include <libheif/heif.h>
#include <memory>

namespace HeicWriter {

bool write(const QImage &source, const QString &path)
{
    if (!heif_have_encoder_for_format(heif_compression_HEVC))
        return false;
    const QImage image = source.convertToFormat(QImage::Format_RGB888);
    std::unique_ptr<heif_context, void (*)(heif_context *)> context(heif_context_alloc(), heif_context_free);
    heif_encoder *rawEncoder = nullptr;
    if (heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &rawEncoder).code != heif_error_Ok)
        return false;
    std::unique_ptr<heif_encoder, void (*)(heif_encoder *)> encoder(rawEncoder, heif_encoder_release);
    heif_encoder_set_lossy_quality(encoder.get(), 90);

    heif_image *rawImage = nullptr;
    if (heif_image_create(image.width(), image.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB, &rawImage)
            .code
        != heif_error_Ok)
        return false;
    std::unique_ptr<heif_image, void (*)(const heif_image *)> heif(rawImage, heif_image_release);
    if (heif_image_add_plane(heif.get(), heif_channel_interleaved, image.width(), image.height(), 8).code
        != heif_error_Ok)
        return false;
    int stride = 0;
    uint8_t *plane = heif_image_get_plane(heif.get(), heif_channel_interleaved, &stride);
    // Rows are copied singly because the two sides may pad them differently: QImage aligns scan
    // lines to 4 bytes, so a 5 pixel row holds 15 bytes of colour in 16, while libheif reports its
    // own stride.
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(plane + y * stride, image.constScanLine(y), static_cast<size_t>(image.width()) * 3);
    // The file is written only after encoding succeeded, so a failed encode leaves `path`
    // untouched.
    return heif_context_encode_image(context.get(), heif.get(), encoder.get(), nullptr, nullptr).code == heif_error_Ok
        && heif_context_write_to_file(context.get(), QFile::encodeName(path).constData()).code == heif_error_Ok;
}

} // namespace HeicWriter
