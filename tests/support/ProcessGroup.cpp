/*
 * Tells whether a process group has ended, first by asking the kernel and then by reading the
 * state of its members from /proc.
 */
#include "support/ProcessGroup.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QStringList>

#include <cerrno>
#include <csignal>

namespace ProcessGroup {

bool gone(pid_t group)
{
    // Signal 0 only tests for existence, and zombies still count as existing, hence the scan
    // below.
    if (::kill(-group, 0) != 0 && errno == ESRCH)
        return true;
    const QStringList ids = QDir(QStringLiteral("/proc")).entryList({QStringLiteral("[1-9]*")}, QDir::Dirs);
    for (const QString &id : ids) {
        QFile stat(QStringLiteral("/proc/") + id + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // The name may hold spaces and brackets, so fields are counted from the last ')': "7 (a)
        // b) S 1 7" gives S, 1, 7.
        const QByteArray line = stat.readAll();
        // "pid (name) state ppid pgrp …"
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 2 && fields[2].toLong() == group && fields[0] != "Z" && fields[0] != "X")
            return false;
    }
    return true;
}

} // namespace ProcessGroup
