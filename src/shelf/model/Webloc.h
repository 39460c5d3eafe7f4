#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

// Internet-location files (".webloc"): an XML property list holding one dictionary with the
// single key "URL". The shelf's export and the recipes write links as these.
namespace Webloc {

// The file's contents for the link.
QByteArray data(const QUrl &url);

// Writes the file for the link at `path` as a new file; never replaces one that appeared since
// its name was chosen. Throws ShelfExportError cannotWrite, named by the file, on failure.
void writeNew(const QUrl &url, const QString &path);

} // namespace Webloc
