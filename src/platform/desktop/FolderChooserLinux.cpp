#include "platform/desktop/FolderChooserLinux.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPromise>
#include <QStandardPaths>
#include <QWindow>

#include <memory>

#include <pwd.h>
#include <unistd.h>

namespace {

// The application's floating panel in front, if one shows: a visible top-level window kept
// above the others.
QWindow *panelInFront()
{
    const QWindowList windows = QGuiApplication::topLevelWindows();
    for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
        const QWindow *window = *it;
        const Qt::WindowType type = window->type();
        if (window->isVisible() && window->flags().testFlag(Qt::WindowStaysOnTopHint) && type != Qt::Popup
            && type != Qt::ToolTip)
            return *it;
    }
    return nullptr;
}

} // namespace

QFuture<std::optional<QString>> FolderChooserLinux::chooseFolder(const Request &request)
{
    auto promise = std::make_shared<QPromise<std::optional<QString>>>();
    promise->start();

    auto *dialog = new QFileDialog();
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setLabelText(QFileDialog::Accept, request.prompt);
    dialog->setWindowTitle(request.message);
    dialog->setWindowModality(Qt::ApplicationModal);
    if (request.startFolder)
        dialog->setDirectory(*request.startFolder);
    // Only Qt's own dialog shows these; a native one has the desktop's places.
    dialog->setSidebarUrls(sidebarPlaces());
    // Asked for while a panel floats above every window, the chooser belongs to that panel: the
    // window manager keeps a window's dialogs above it, the desktop's own chooser (which is no
    // window of ours) included.
    if (QWindow *panel = panelInFront()) {
        dialog->winId();
        if (QWindow *own = dialog->windowHandle())
            own->setTransientParent(panel);
    }

    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, promise](int result) {
        const QStringList chosen = dialog->selectedFiles();
        std::optional<QString> folder;
        if (result == QDialog::Accepted && !chosen.isEmpty() && !chosen.first().isEmpty())
            folder = chosen.first();
        promise->addResult(folder);
        promise->finish();
        dialog->deleteLater();
    });
    dialog->open();
    return promise->future();
}

QList<QUrl> FolderChooserLinux::sidebarPlaces()
{
    // An empty file URL is Qt's "Computer".
    QList<QUrl> places{QUrl(QStringLiteral("file:"))};
    const auto add = [&places](const QString &path) {
        const QUrl url = QUrl::fromLocalFile(QDir::cleanPath(path));
        if (!path.isEmpty() && QFileInfo(path).isDir() && !places.contains(url))
            places.append(url);
    };
    add(QDir::homePath());
    for (const auto location :
         {QStandardPaths::DesktopLocation, QStandardPaths::DocumentsLocation, QStandardPaths::DownloadLocation,
          QStandardPaths::PicturesLocation, QStandardPaths::MusicLocation, QStandardPaths::MoviesLocation})
        add(QStandardPaths::writableLocation(location));
    // Where the desktop mounts the user's drives (USB sticks, other disks). The mounts
    // themselves aren't listed: asking each one about itself may hang on a lost network share.
    const passwd *account = getpwuid(geteuid());
    const QString user = account ? QString::fromLocal8Bit(account->pw_name) : QString();
    if (!user.isEmpty()) {
        add(QStringLiteral("/media/") + user);
        add(QStringLiteral("/run/media/") + user);
    }
    return places;
}
