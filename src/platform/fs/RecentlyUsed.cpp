#include "platform/fs/RecentlyUsed.h"

#include "platform/core/Logging.h"
#include "platform/core/UserFile.h"

#include <QFile>
#include <QStandardPaths>
#include <QUrl>
#include <QXmlStreamReader>

#include <memory>

namespace {

// The later of `current` and the ISO 8601 stamp in `text`, when that is a valid date.
void keepLatest(QDateTime &current, QStringView text)
{
    if (text.isEmpty())
        return;
    const QDateTime stamp = QDateTime::fromString(text.toString(), Qt::ISODateWithMs);
    if (!stamp.isValid())
        return;
    if (!current.isValid() || stamp > current)
        current = stamp.toUTC();
}

void keepStamps(QDateTime &current, const QXmlStreamAttributes &attributes)
{
    keepLatest(current, attributes.value(QLatin1String("visited")));
    keepLatest(current, attributes.value(QLatin1String("modified")));
}

} // namespace

namespace RecentlyUsed {

QString defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/recently-used.xbel");
}

QHash<QString, QDateTime> lastUsedDates(const QString &xbelPath)
{
    QHash<QString, QDateTime> dates;
    // Another program's file: a FIFO or a device in its place is refused, never waited on.
    const std::unique_ptr<QFile> file = UserFile::open(xbelPath);
    if (!file)
        return dates;

    QXmlStreamReader xml(file.get());
    QString path; // of the bookmark being read; empty outside one or for other addresses
    QDateTime latest;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            // Applications are <bookmark:application> in the bookmark namespace; the plain
            // element name is the same for both.
            if (xml.name() == QLatin1String("bookmark") && xml.namespaceUri().isEmpty()) {
                const QUrl href(xml.attributes().value(QLatin1String("href")).toString());
                path = href.isLocalFile() ? href.toLocalFile() : QString();
                latest = QDateTime();
                keepStamps(latest, xml.attributes());
            } else if (xml.name() == QLatin1String("application") && !path.isEmpty()) {
                keepStamps(latest, xml.attributes());
            }
        } else if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("bookmark")
                   && xml.namespaceUri().isEmpty()) {
            if (!path.isEmpty() && latest.isValid()) {
                QDateTime &known = dates[path];
                if (!known.isValid() || latest > known)
                    known = latest;
            }
            path.clear();
        }
    }
    if (xml.hasError())
        qCInfo(lcLibrary) << "recently-used list" << xbelPath << "is malformed:" << xml.errorString();
    return dates;
}

} // namespace RecentlyUsed
