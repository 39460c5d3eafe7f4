/*
 * Starts the program a second time as a child of xvfb-run and waits for it to end.
 */
#include "support/OwnXServer.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdio>

namespace OwnXServer {

std::optional<int> runInside(const char *marker, int argc, char **argv)
{
    if (!qEnvironmentVariableIsEmpty(marker))
        return std::nullopt;
    // Set before the start, because the child inherits it; without the marker each run would start
    // yet another.
    qputenv(marker, "1");
    qputenv("QT_QPA_PLATFORM", "xcb");
    QStringList arguments{QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1920x1080x24"),
                          QString::fromLocal8Bit(argv[0])};
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const int code = QProcess::execute(QStringLiteral("xvfb-run"), arguments);
    if (code < 0)
        std::fprintf(stderr, "xvfb-run could not be started\n");
    return code < 0 ? 1 : code;
}

} // namespace OwnXServer
