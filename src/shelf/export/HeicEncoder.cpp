/*
 * Turns a QImage into HEIC bytes held in memory. The pixels go from a packed 8-bit QImage into a
 * libheif image, through an HEVC encoder into the context, and out through a write callback into a
 * QByteArray. Each libheif handle moves into a unique_ptr once obtained, so an early return frees
 * whatever exists by then. A failed step that is checked gives nullopt, without a reason.
 */
#include "shelf/export/HeicEncoder.h"

#include <libheif/heif.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>

namespace HeicEncoder {

namespace {

// Receives the finished container from heif_context_write; `userdata` is the QByteArray local to
// encode. Appending keeps earlier bytes if the output comes in more than one call.
heif_error appendBytes(heif_context *, const void *data, size_t size, void *userdata)
{
    static_cast<QByteArray *>(userdata)->append(static_cast<const char *>(data), static_cast<qsizetype>(size));
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

} // namespace

bool isAvailable()
{
    static std::once_flag once;
    // Threads racing on the first call wait here until libheif is initialised, so none asks for an
    // encoder too early.
    std::call_once(once, [] { heif_init(nullptr); });
    return heif_have_encoder_for_format(heif_compression_HEVC) != 0;
}

std::optional<QByteArray> encode(const QImage &source, double quality)
{
    if (source.isNull() || !isAvailable())
        return std::nullopt;
    const bool alpha = source.hasAlphaChannel();
    // Both formats store bytes in the channel order of the interleaved chroma chosen below, so
    // rows can be copied unchanged.
    const QImage image = source.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    const int channels = alpha ? 4 : 3;

    std::unique_ptr<heif_context, void (*)(heif_context *)> context(heif_context_alloc(), heif_context_free);
    heif_encoder *rawEncoder = nullptr;
    if (heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &rawEncoder).code != heif_error_Ok)
        return std::nullopt;
    std::unique_ptr<heif_encoder, void (*)(heif_encoder *)> encoder(rawEncoder, heif_encoder_release);
    // libheif takes 0 to 100. Rounding matters: 0.29 * 100 is slightly under 29 in floating point,
    // and truncating would give 28.
    heif_encoder_set_lossy_quality(encoder.get(), static_cast<int>(std::lround(std::clamp(quality, 0.0, 1.0) * 100)));

    heif_image *rawImage = nullptr;
    if (heif_image_create(image.width(), image.height(), heif_colorspace_RGB,
                          alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, &rawImage)
            .code
        != heif_error_Ok)
        return std::nullopt;
    std::unique_ptr<heif_image, void (*)(const heif_image *)> heif(rawImage, heif_image_release);
    if (heif_image_add_plane(heif.get(), heif_channel_interleaved, image.width(), image.height(), 8).code
        != heif_error_Ok)
        return std::nullopt;
    int stride = 0;
    uint8_t *plane = heif_image_get_plane(heif.get(), heif_channel_interleaved, &stride);
    if (!plane)
        return std::nullopt;
    // Rows are copied one by one because the two strides may differ: an RGB row 101 pixels wide
    // has 303 bytes of pixels, but QImage pads it to 304.
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(plane + static_cast<ptrdiff_t>(y) * stride, image.constScanLine(y),
                    static_cast<size_t>(image.width()) * channels);
    if (heif_context_encode_image(context.get(), heif.get(), encoder.get(), nullptr, nullptr).code != heif_error_Ok)
        return std::nullopt;
    QByteArray bytes;
    heif_writer writer{};
    writer.writer_api_version = 1;
    writer.write = appendBytes;
    if (heif_context_write(context.get(), &writer, &bytes).code != heif_error_Ok || bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

} // namespace HeicEncoder
