#pragma once

#include <QString>

// What a top-level window says about the application that made it: GTK's application id,
// KDE's desktop file name and the two halves of WM_CLASS. Any of them may be empty.
struct WindowAppIdentity
{
    QString gtkApplicationId;
    QString kdeDesktopFile;
    QString wmInstance;
    QString wmClass;

    bool isEmpty() const
    {
        return gtkApplicationId.isEmpty() && kdeDesktopFile.isEmpty() && wmInstance.isEmpty() && wmClass.isEmpty();
    }
    bool operator==(const WindowAppIdentity &) const = default;
};
