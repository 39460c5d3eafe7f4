#pragma once

#include "platform/desktop/FolderChooser.h"

#include <QList>
#include <QUrl>

// A folder dialog, modal for the application: folders only, one at a time. It is the desktop's
// own dialog where the platform theme has one (through the desktop portal, or the desktop's
// native dialog), else Qt's. The message is the window title; the prompt names the confirm
// button where the dialog lets an application name it (Qt's, the portal's).
class FolderChooserLinux : public FolderChooser
{
public:
    QFuture<std::optional<QString>> chooseFolder(const Request &request) override;

    // The places beside Qt's own dialog: the computer, the home folder, the user's usual
    // folders and the folder the user's drives are mounted in, those that exist.
    static QList<QUrl> sidebarPlaces();
};
