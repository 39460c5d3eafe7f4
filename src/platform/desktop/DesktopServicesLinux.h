#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>

#include "platform/desktop/DesktopServices.h"

// Opens files through xdg-open (QDesktopServices) and reveals them through the file manager's
// D-Bus interface, org.freedesktop.FileManager1.ShowItems, on the session bus; mail goes
// through xdg-email.
class DesktopServicesLinux : public DesktopServices
{
public:
    using UrlOpener = std::function<bool(const QUrl &)>;

    // The bus to ask the file manager on, and what opens a URL (QDesktopServices::openUrl
    // unless given).
    explicit DesktopServicesLinux(QDBusConnection bus = QDBusConnection::sessionBus(), UrlOpener openUrl = {});
    ~DesktopServicesLinux() override;

    bool open(const QString &path) override;
    bool openLink(const QUrl &url) override;
    // The call is asynchronous: an error reply, or no bus at all, opens the first path's
    // parent folder.
    void reveal(const QStringList &paths) override;
    // Runs xdg-email with one --attach per file and answers by its exit status. Its output goes
    // to Kavvo's own; the mail program it starts outlives Kavvo.
    QFuture<bool> composeEmail(const QStringList &attachments) override;
    // The arguments of that xdg-email call.
    static QStringList emailArguments(const QStringList &attachments);

    static constexpr const char *kFileManagerService = "org.freedesktop.FileManager1";
    static constexpr const char *kFileManagerPath = "/org/freedesktop/FileManager1";
    static constexpr const char *kFileManagerInterface = "org.freedesktop.FileManager1";

private:
    QDBusConnection m_bus;
    UrlOpener m_openUrl;
    // The parent of the mail openers still running.
    std::unique_ptr<QObject> m_running;
};
