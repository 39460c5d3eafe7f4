#pragma once

#include "platform/desktop/FolderChooser.h"

// A Qt folder dialog, modal for the application: folders only, one at a time. Qt's own dialog
// is used so that the confirm button shows the prompt; the message is the window title.
class FolderChooserLinux : public FolderChooser
{
public:
    QFuture<std::optional<QString>> chooseFolder(const Request &request) override;
};
