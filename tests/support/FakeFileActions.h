#pragma once

#include <QStringList>

#include "app/FileActions.h"

// File actions that touch nothing and record what they were asked ("open /a", "reveal /a, /b",
// "trash /a", "put back /t/a to /a"); trashed files are said to lie under /trash.
class FakeFileActions : public FileActions
{
public:
    void open(const QString &path) override { calls.append(QStringLiteral("open ") + path); }
    void reveal(const QStringList &paths) override
    {
        calls.append(QStringLiteral("reveal ") + paths.join(QStringLiteral(", ")));
    }
    std::optional<QString> moveToTrash(const QString &path, qint64, double) override
    {
        calls.append(QStringLiteral("trash ") + path);
        return QStringLiteral("/trash/") + path.section(QLatin1Char('/'), -1);
    }
    void putBack(const QString &trashedPath, const QString &formerPath) override
    {
        calls.append(QStringLiteral("put back %1 to %2").arg(trashedPath, formerPath));
    }

    QStringList calls;
};
