#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

// A folder the user chose in the folder picker.
struct ResolvedFolder
{
    QUrl url;                // file address of the folder
    QByteArray bookmarkData; // the lasting reference kept in the folder root
    QString displayName;     // the folder's name

    bool operator==(const ResolvedFolder &) const = default;
};
