#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

class QMimeData;

// Reads what clipboard and drop contents offer (files, web links, images, text), recognises
// private copies that must never be recorded and computes a signature that changes when the
// readable content does. Everything is read from the one QMimeData an X11 selection or drag
// offers.
namespace PasteboardReader {

// One format tried for image data, with the MIME type the bytes are saved as.
struct ImageType
{
    QString format; // the format read from the mime data
    QString type;   // the content type of the bytes
};

// Image data found on a pasteboard.
struct ImageData
{
    QByteArray bytes;
    QString type;
};

// PNG, JPEG, HEIC (image/heic, then image/heif), TIFF, in that order of preference.
const QList<ImageType> &imageTypes();
// Formats whose presence alone makes a copy private: concealed, transient and generated
// copies, password managers' marks and the app's own marker.
const QStringList &privateTypes();

// True when any of the private types is offered.
bool isPrivate(const QMimeData &data);
// "files:", "links:", "image:" or "text:" followed by the content: the files offered, else the
// web links, else the first image, else the plain text; none when there is nothing to read.
// File paths are sorted, so their order doesn't count.
std::optional<QString> signature(const QMimeData &data);
// The string as a web address: no white space, an http or https scheme (any case) and a host.
std::optional<QUrl> webURL(const QString &text);

// The file URLs offered (text/uri-list and x-special/gnome-copied-files), cleaned, in order.
QList<QUrl> fileURLs(const QMimeData &data);
// The web links offered (the uri-list's other entries, else text/x-moz-url), in order.
QList<QUrl> webLinks(const QMimeData &data);
// The first image data by imageTypes(); TIFF comes back as PNG when it converts.
std::optional<ImageData> imageData(const QMimeData &data);
// The plain text offered, or nothing when there is none or it is empty.
std::optional<QString> plainText(const QMimeData &data);
// TIFF bytes as PNG bytes; none when they don't decode.
std::optional<QByteArray> pngDataFromTIFF(const QByteArray &tiff);
// The entries of a text/uri-list payload: comment lines and blank lines left out.
QStringList uriListEntries(const QByteArray &payload);

} // namespace PasteboardReader
