#pragma once

#include "platform/x11/SourceApp.h"

#include <QList>
#include <QString>

#include <optional>

// The applications on the desktop: the one whose window is active, and those with ordinary
// windows open. GUI thread only.
class SourceApps
{
public:
    virtual ~SourceApps() = default;

    // The application of the active window (Kavvo itself, under its own id, when the window is
    // one of Kavvo's); none without a window manager that names one, or when the window says
    // nothing about its application.
    virtual std::optional<SourceApp> activeApp() const = 0;
    // The distinct applications with ordinary windows, in the window manager's order, leaving
    // Kavvo itself out.
    virtual QList<SourceApp> runningApps() const = 0;
    // The display name of the application with this id: a running one's, else its desktop
    // entry's; none when neither knows it.
    virtual std::optional<QString> name(const QString &id) const = 0;
};
