#pragma once

#include <QFuture>
#include <QString>
#include <QStringList>
#include <QUrl>

// The desktop's file services: opening a file in its default application, showing files in
// the file manager and handing files to the mail program. Callers check that the paths exist; this layer only hands them on.
class DesktopServices
{
public:
    virtual ~DesktopServices() = default;

    // Asks the desktop to open the file with its default application. False when it refused
    // (no application for the type, or the opener could not be started).
    virtual bool open(const QString &path) = 0;

    // Asks the desktop to open a web address in the default browser (or whatever handles its
    // scheme). False when it refused.
    virtual bool openLink(const QUrl &url) = 0;

    // Shows the files selected in the file manager, all in one request; when the file manager
    // can't be asked, opens the folder that holds the first one instead. Returns at once.
    virtual void reveal(const QStringList &paths) = 0;

    // Opens a new message in the desktop's mail program with the files attached. Returns at
    // once; the future gives false when no mail program took the files (none is set up, or the
    // opener could not be started or failed), true once one did.
    virtual QFuture<bool> composeEmail(const QStringList &attachments) = 0;
};
