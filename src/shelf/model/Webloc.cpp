/*
 * Turns a link into the bytes of a small XML property list and puts them on disk. The text is
 * built completely in memory first, so the writer can compare the number of bytes written with the
 * full size.
 */
#include "shelf/model/Webloc.h"

#include "platform/core/PathRules.h"
#include "shelf/model/ShelfExportError.h"

#include <QFile>

namespace Webloc {

QByteArray data(const QUrl &url)
{
    // The encoded URL can still hold "&", which is not allowed bare in XML. It is escaped below:
    // "?a=1&b=2" is stored as "?a=1&amp;b=2".
    const QString string = QString::fromUtf8(url.toEncoded());
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                             "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                             "<plist version=\"1.0\">\n"
                             "<dict>\n"
                             "\t<key>URL</key>\n"
                             "\t<string>")
        + string.toHtmlEscaped().toUtf8() + QByteArrayLiteral("</string>\n</dict>\n</plist>\n");
}

void writeNew(const QUrl &url, const QString &path)
{
    const QByteArray bytes = data(url);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(bytes) != bytes.size() || !file.flush()) {
        file.remove();
        throw ShelfExportError(ShelfExportError::Kind::cannotWrite, PathRules::lastComponent(path));
    }
}

} // namespace Webloc
