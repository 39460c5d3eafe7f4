#pragma once

#include <QString>

#include <optional>

// Finds installed applications by their desktop file id, such as "firefox.desktop".
class DesktopEntries
{
public:
    virtual ~DesktopEntries() = default;

    // The absolute path of the desktop file with this id, or nothing when no such
    // application is installed. An id that could step out of the applications folders
    // (empty, ".", "..", or holding "/" or NUL) is never looked up.
    virtual std::optional<QString> find(const QString &desktopId) const = 0;

    // True for an id that may be joined to a folder path.
    static bool isSafeId(const QString &desktopId);
};
