/*
 * Turns an image into the bytes of a single-frame GIF in memory. encode() gives each pixel a
 * palette index, exactly when the colours fit and through quantization otherwise, then puts the
 * reserved index on transparent pixels and writes everything through giflib into a QByteArray.
 * Both palette builders fill the same Indexed, whose pixels must already have their full size.
 */
#include "shelf/export/GifEncoder.h"

#include <gif_lib.h>

#include <QHash>

#include <array>
#include <memory>
#include <vector>

namespace {

constexpr int kPaletteSize = 256;
// Alpha below this counts as transparent: GIF has one transparent colour and no partial alpha.
constexpr int kOpaqueFrom = 128;

struct Indexed
{
    std::vector<GifByteType> pixels; // one palette index per pixel, row by row
    std::array<GifColorType, kPaletteSize> palette{};
    std::optional<int> transparentIndex;
};

bool isTransparent(QRgb pixel)
{
    return qAlpha(pixel) < kOpaqueFrom;
}

// The exact palette of an image with at most `limit` distinct opaque colours.
bool indexExactly(const QImage &image, int limit, Indexed &out)
{
    QHash<QRgb, GifByteType> indexOf;
    const int width = image.width();
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            if (isTransparent(line[x]))
                continue;
            // Alpha is forced to 255, so one colour stored with alpha 200 and with 255 takes a
            // single entry.
            const QRgb colour = line[x] | 0xff000000u;
            auto it = indexOf.constFind(colour);
            if (it == indexOf.cend()) {
                // Checked before adding: with a limit of 255 the indices run from 0 to 254 and the
                // 256th colour ends the attempt. What was filled in by then is overwritten by
                // quantize().
                if (indexOf.size() == limit)
                    return false;
                const auto index = static_cast<GifByteType>(indexOf.size());
                out.palette[index] = {static_cast<GifByteType>(qRed(colour)), static_cast<GifByteType>(qGreen(colour)),
                                      static_cast<GifByteType>(qBlue(colour))};
                it = indexOf.insert(colour, index);
            }
            out.pixels[size_t(y) * width + x] = *it;
        }
    }
    return true;
}

// Median cut over the opaque colours, through giflib's quantizer.
bool quantize(const QImage &image, int limit, Indexed &out)
{
    const size_t count = size_t(image.width()) * image.height();
    std::vector<GifByteType> red(count), green(count), blue(count);
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const size_t i = size_t(y) * image.width() + x;
            red[i] = static_cast<GifByteType>(qRed(line[x]));
            green[i] = static_cast<GifByteType>(qGreen(line[x]));
            blue[i] = static_cast<GifByteType>(qBlue(line[x]));
        }
    }
    // giflib reads the allowed number of colours here and writes back how many it used, so it
    // needs a variable of its own.
    int colours = limit;
    return GifQuantizeBuffer(static_cast<unsigned>(image.width()), static_cast<unsigned>(image.height()), &colours,
                             red.data(), green.data(), blue.data(), out.pixels.data(), out.palette.data())
        == GIF_OK;
}

// giflib's output callback. Returning less than length would count as a failed write.
int appendBytes(GifFileType *file, const GifByteType *data, int length)
{
    static_cast<QByteArray *>(file->UserData)->append(reinterpret_cast<const char *>(data), length);
    return length;
}

} // namespace

namespace GifEncoder {

std::optional<QByteArray> encode(const QImage &source)
{
    // GIF stores each side in 16 bits, so 65535 is the longest.
    if (source.isNull() || source.width() > 0xffff || source.height() > 0xffff)
        return std::nullopt;
    // The loops read scan lines as QRgb with straight alpha; premultiplied pixels would give
    // darkened colours.
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const int width = image.width();
    const int height = image.height();

    bool anyTransparent = false;
    for (int y = 0; y < height && !anyTransparent; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < width && !anyTransparent; ++x)
            anyTransparent = isTransparent(line[x]);
    }

    Indexed indexed;
    indexed.pixels.assign(size_t(width) * height, 0);
    // With transparency the last palette entry is kept for it.
    const int limit = anyTransparent ? kPaletteSize - 1 : kPaletteSize;
    if (!indexExactly(image, limit, indexed) && !quantize(image, limit, indexed))
        return std::nullopt;
    // Done after the palette is built because quantize() writes an index for every pixel. With 300
    // opaque colours and some transparency, the quantizer gets entries 0 to 254 and the
    // transparent pixels then get 255.
    if (anyTransparent) {
        indexed.transparentIndex = kPaletteSize - 1;
        for (int y = 0; y < height; ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            for (int x = 0; x < width; ++x)
                if (isTransparent(line[x]))
                    indexed.pixels[size_t(y) * width + x] = static_cast<GifByteType>(*indexed.transparentIndex);
        }
    }

    QByteArray bytes;
    int error = 0;
    GifFileType *file = EGifOpen(&bytes, appendBytes, &error);
    if (!file)
        return std::nullopt;
    bool ok = true;
    // giflib accepts only power-of-two map sizes, so all 256 entries are written even for a
    // two-colour picture.
    std::unique_ptr<ColorMapObject, void (*)(ColorMapObject *)> map(
        GifMakeMapObject(kPaletteSize, indexed.palette.data()), GifFreeMapObject);
    // Transparency belongs to GIF89a, and the version is written with the screen descriptor, so it
    // is chosen first.
    EGifSetGifVersion(file, true);
    ok = map && EGifPutScreenDesc(file, width, height, 8, 0, map.get()) == GIF_OK;
    if (ok && indexed.transparentIndex) {
        // Graphic control: transparent colour flag, no delay, the transparent index.
        const std::array<GifByteType, 4> control{0x01, 0, 0, static_cast<GifByteType>(*indexed.transparentIndex)};
        // A graphic control block applies to the image that follows it, so it goes out before the
        // image descriptor.
        ok = EGifPutExtension(file, GRAPHICS_EXT_FUNC_CODE, int(control.size()), control.data()) == GIF_OK;
    }
    // Without a local colour map the image uses the screen's map; not being interlaced, its rows
    // follow from top to bottom.
    ok = ok && EGifPutImageDesc(file, 0, 0, width, height, false, nullptr) == GIF_OK;
    for (int y = 0; ok && y < height; ++y)
        ok = EGifPutLine(file, indexed.pixels.data() + size_t(y) * width, width) == GIF_OK;
    // Called even after a failure, since it also frees the handle; putting ok first would skip it.
    // Closing still appends to bytes, so the result is read only afterwards.
    ok = EGifCloseFile(file, &error) == GIF_OK && ok;
    if (!ok || bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

} // namespace GifEncoder
