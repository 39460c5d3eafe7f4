// Kavvo's entry point and composition root: hands the launch to a running Kavvo when there is
// one; otherwise makes the services the process shares, the shelves, the clipboard history and
// the library window (App) over the library store, starts them, runs, and shuts them down in
// order. The process keeps running when the last window closes.
#include "FeatureLinks.h"
#include "LaunchHandOver.h"
#include "ProcessServices.h"
#include "library/catalog/LibraryContainer.h"
#include "platform/core/Paths.h"
#include "platform/core/QuitSignals.h"
#include "platform/desktop/DesktopPortal.h"
#include "shelf/feeds/ShelfInbox.h"
#include "views/shell/App.h"

#include <QApplication>
#include <QThreadPool>

#include <algorithm>
#include <exception>
#include <optional>

int main(int argc, char **argv)
{
    ShareSpool shareSpool(ShareSpool::defaultFolder());
    const QString socketPath = InstanceChannel::defaultSocketPath();
    const LaunchHandOver::Outcome launch = LaunchHandOver::beforeStart(argc, argv, shareSpool, socketPath);
    if (launch.exitCode)
        return *launch.exitCode;

    // The desktop's own folder dialog, through the portal where one runs (decided before Qt
    // loads its platform theme).
    DesktopPortal::preferPortalDialogs();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kavvo"));
    QApplication::setApplicationVersion(QStringLiteral(KAVVO_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("app.kavvo.Kavvo"));
    // The quit's one deadline runs from the moment the event loop ends, connected first so that it
    // is set before anything writes on its way out.
    QDeadlineTimer deadline(QDeadlineTimer::Forever);
    QObject::connect(&application, &QCoreApplication::aboutToQuit,
                     [&] { deadline.setRemainingTime(Executors::quitBound); });
    // Logging out, shutting down or a terminal's Ctrl+C quits as the Quit command does, saving
    // what the features hold.
    QuitSignals quitSignals;
    QObject::connect(&quitSignals, &QuitSignals::requested, &application, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    ProcessServices services(application, shareSpool, socketPath);
    const auto shelves = ShelfFeature::create(services.shelfDependencies());
    const auto clipboard = ClipboardFeature::create(services.clipboardDependencies(*shelves));
    FeatureLinks links(services, *shelves, *clipboard);
    std::optional<App> app;
    try {
        app.emplace(LibraryContainer::open(Paths::dataDir()), links.libraryEnvironment(), links.entryPoints(),
                    shelves->inbox());
    } catch (const std::exception &error) {
        // Without even an in-memory store there is nothing to run on.
        qCritical("Kavvo can't run: no library store could be opened (%s).", error.what());
        return 1;
    }
    links.attach(*app);
    if (!services.listen()) {
        // Another `kavvo` may have become the instance while this one started.
        if (const std::optional<int> code = LaunchHandOver::toRunning(socketPath, launch.request))
            return *code;
    }
    // The first process opens its own window, whose start-up starts the features, and hands its
    // own request over as another process would.
    app->reopen();
    if (launch.request.cmd != QLatin1String("reopen"))
        app->handle(launch.request);
    const int code = QApplication::exec();

    // The features and the library stop taking work and write their stores; then no executor
    // takes work, and what runs ends by the deadline or is left behind. Qt's own pool (painting,
    // the shelves' images, large frees) ends before the application it may use goes.
    if (deadline.isForever())
        deadline.setRemainingTime(Executors::quitBound);
    clipboard->shutDown(deadline);
    shelves->shutDown(deadline);
    app->shutDown(deadline);
    services.executors.shutDown(deadline);
    QThreadPool::globalInstance()->clear();
    QThreadPool::globalInstance()->waitForDone(int(std::max<qint64>(0, deadline.remainingTime())));
    return code;
}
