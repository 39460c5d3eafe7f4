// Kavvo's entry point. Until the application shell exists it opens the library store,
// says where it lives (or why it runs in memory) and exits.
#include "library/catalog/LibraryContainer.h"
#include "platform/core/Paths.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Kavvo"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KAVVO_VERSION));

    const LibraryContainer library = LibraryContainer::open(Paths::dataDir());
    QTextStream out(stdout);
    if (library.startupIssue) {
        out << *library.startupIssue << Qt::endl;
        return 1;
    }
    out << "Kavvo " << QCoreApplication::applicationVersion() << ": library store at " << library.container->path()
        << Qt::endl;
    return 0;
}
