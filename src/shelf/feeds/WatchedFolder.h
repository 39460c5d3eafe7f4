#pragma once

#include <QByteArray>
#include <QString>
#include <QUuid>

// One folder whose new files pop up on a shelf of their own: its id (which also names its
// shelf's kind), the bookmark it is reached by, its name and its clean path when it was added.
struct WatchedFolder
{
    QUuid id;
    QByteArray bookmark;
    QString displayName;
    QString path;

    bool operator==(const WatchedFolder &) const = default;
};
