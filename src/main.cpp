// Kavvo's entry point: opens the library store (or its in-memory stand-in), then the library
// window. The process keeps running when the last window closes.
#include "library/catalog/LibraryContainer.h"
#include "platform/core/Paths.h"
#include "views/shell/App.h"

#include <QApplication>

#include <exception>
#include <optional>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kavvo"));
    QApplication::setApplicationVersion(QStringLiteral(KAVVO_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("kavvo"));
    QApplication::setQuitOnLastWindowClosed(false);

    // Without even an in-memory store there is nothing to run on.
    std::optional<App> app;
    try {
        app.emplace(LibraryContainer::open(Paths::dataDir()));
    } catch (const std::exception &error) {
        qCritical("Kavvo can't run: no library store could be opened (%s).", error.what());
        return 1;
    }
    app->reopen();
    return QApplication::exec();
}
