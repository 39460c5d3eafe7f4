#include "preview/HeifImage.h"

#include "platform/core/UserFile.h"
#include "preview/BoundedImage.h"

#include <QFile>

#include <libheif/heif.h>

#include <memory>
#include <mutex>

namespace HeifImage {

namespace {

// libheif counts its users; one use for the whole process keeps its plug-ins registered
// while any thread decodes.
void initializeOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { heif_init(nullptr); });
}

} // namespace

bool looksLikeHeif(QIODevice &device)
{
    if (!device.isReadable() || device.isSequential() || !device.seek(0))
        return false;
    const QByteArray head = device.read(64);
    if (head.size() < 12 || !device.seek(0))
        return false;
    const heif_filetype_result kind =
        heif_check_filetype(reinterpret_cast<const uint8_t *>(head.constData()), static_cast<int>(head.size()));
    return kind == heif_filetype_yes_supported || kind == heif_filetype_maybe;
}

namespace {

// libheif reads the file through these, from the device; it may read more at any time until
// the image is decoded.
int64_t devicePosition(void *device)
{
    return static_cast<QIODevice *>(device)->pos();
}

int readFromDevice(void *data, size_t size, void *device)
{
    const qint64 wanted = qint64(size);
    return static_cast<QIODevice *>(device)->read(static_cast<char *>(data), wanted) == wanted ? 0 : -1;
}

int seekDevice(int64_t position, void *device)
{
    return static_cast<QIODevice *>(device)->seek(position) ? 0 : -1;
}

heif_reader_grow_status waitForDeviceSize(int64_t targetSize, void *device)
{
    return targetSize > static_cast<QIODevice *>(device)->size() ? heif_reader_grow_status_size_beyond_eof
                                                                 : heif_reader_grow_status_size_reached;
}

const heif_reader kDeviceReader{1, devicePosition, readFromDevice, seekDevice, waitForDeviceSize};

struct ContextFree
{
    void operator()(heif_context *context) const { heif_context_free(context); }
};
struct HandleRelease
{
    void operator()(heif_image_handle *handle) const { heif_image_handle_release(handle); }
};
struct ImageRelease
{
    void operator()(heif_image *image) const { heif_image_release(image); }
};

} // namespace

std::optional<QImage> read(const QString &path, int maxSide)
{
    const std::unique_ptr<QFile> file = UserFile::open(path);
    if (!file)
        return std::nullopt;
    return read(*file, maxSide);
}

namespace {

// The file's primary image, not decoded yet; its context stays alive with it.
struct PrimaryImage
{
    std::unique_ptr<heif_context, ContextFree> context;
    std::unique_ptr<heif_image_handle, HandleRelease> handle;
};

std::optional<PrimaryImage> primaryImage(QIODevice &device)
{
    if (!looksLikeHeif(device))
        return std::nullopt;
    initializeOnce();

    PrimaryImage primary{std::unique_ptr<heif_context, ContextFree>(heif_context_alloc()), nullptr};
    if (!primary.context)
        return std::nullopt;
    if (heif_context_read_from_reader(primary.context.get(), &kDeviceReader, &device, nullptr).code != heif_error_Ok)
        return std::nullopt;
    heif_image_handle *rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(primary.context.get(), &rawHandle).code != heif_error_Ok)
        return std::nullopt;
    primary.handle.reset(rawHandle);
    return primary;
}

} // namespace

std::optional<QSize> declaredSize(QIODevice &device)
{
    const std::optional<PrimaryImage> primary = primaryImage(device);
    if (!primary)
        return std::nullopt;
    return QSize(heif_image_handle_get_width(primary->handle.get()), heif_image_handle_get_height(primary->handle.get()));
}

std::optional<QImage> read(QIODevice &device, int maxSide)
{
    const std::optional<PrimaryImage> primary = primaryImage(device);
    if (!primary)
        return std::nullopt;
    heif_image_handle *const handle = primary->handle.get();
    // libheif decodes the whole image, whatever size is wanted: the size the file declares
    // decides whether it is decoded at all.
    const QSize declared(heif_image_handle_get_width(handle), heif_image_handle_get_height(handle));
    if (!BoundedImage::allows(declared, false))
        return std::nullopt;

    const bool hasAlpha = heif_image_handle_has_alpha_channel(handle) != 0;
    heif_image *rawImage = nullptr;
    if (heif_decode_image(handle, &rawImage, heif_colorspace_RGB,
                          hasAlpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, nullptr)
            .code
        != heif_error_Ok)
        return std::nullopt;
    std::unique_ptr<heif_image, ImageRelease> decoded(rawImage);

    int stride = 0;
    const uint8_t *pixels = heif_image_get_plane_readonly(decoded.get(), heif_channel_interleaved, &stride);
    const int width = heif_image_get_width(decoded.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(decoded.get(), heif_channel_interleaved);
    if (!pixels || width <= 0 || height <= 0 || stride <= 0)
        return std::nullopt;

    // Wraps libheif's buffer, then scales or copies it before the buffer is released (never
    // both, which would hold a third full-size image).
    const QImage wrapped(pixels, width, height, stride, hasAlpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    const QImage image = maxSide > 0 && (width > maxSide || height > maxSide)
        ? wrapped.scaled(maxSide, maxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)
        : wrapped.copy();
    if (image.isNull())
        return std::nullopt;
    return image;
}

} // namespace HeifImage
