#pragma once

#include <QObject>

class QGuiApplication;
class QWindow;

// Names the application's desktop entry on each of its top-level windows, in KDE's
// _KDE_NET_WM_DESKTOP_FILE property, as each window is made (before it maps). The toolkit's
// xcb windows carry only WM_CLASS, which a desktop (and the application itself, telling its own
// windows from others') can match to an entry only where one is installed with that
// StartupWMClass. The id is QGuiApplication::desktopFileName() at the time; nothing is named
// while it is empty. Does nothing off X11. GUI thread only.
class WindowDesktopFile : public QObject
{
public:
    // Watches the application's windows from now on; windows made earlier are named at once.
    explicit WindowDesktopFile(QGuiApplication &application);
    ~WindowDesktopFile() override;

    // Names the entry on that window now (when it is a top-level X11 window).
    static void name(QWindow &window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QGuiApplication &m_application;
};
