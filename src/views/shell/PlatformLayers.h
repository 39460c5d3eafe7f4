#pragma once

#include "app/SystemFileActions.h"
#include "app/SystemTextClipboard.h"
#include "platform/desktop/FolderChooserLinux.h"
#include "platform/desktop/SoundSinkLinux.h"
#include "platform/x11/X11Layers.h"

// The desktop's and the display server's layers of the process, with the library's file
// actions and clipboard over them: made once, at start-up, and handed to whoever uses them.
// Each reaches its service (the session bus, the sound server, the X server) only when first
// used. GUI thread only; made and dropped while the application exists.
struct PlatformLayers
{
    SystemFileActions fileActions;
    SystemTextClipboard clipboard;
    FolderChooserLinux folderChooser;
    SoundSinkLinux sound;
    X11Layers x11;
};
