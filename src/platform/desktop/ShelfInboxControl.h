#pragma once

#include <QList>
#include <QString>
#include <QUrl>

// The shelf inbox, as the application hands it what the desktop or another `kavvo` process
// opened: files and URLs as one batch, a single kavvo: URL, or the desktop's selection.
class ShelfInboxControl
{
public:
    virtual ~ShelfInboxControl() = default;
    virtual void receive(const QList<QUrl> &urls) = 0;
    virtual void handleGetURL(const QString &text) = 0;
    // Takes what the desktop's selection holds; false when nothing on it could be read.
    virtual bool addSelection() = 0;
};
