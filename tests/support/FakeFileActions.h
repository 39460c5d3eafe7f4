#pragma once

#include <QStringList>

#include <map>

#include "app/FileActions.h"
#include "library/actions/FileActionError.h"

// File actions that touch nothing and record what they were asked ("open /a", "reveal /a, /b",
// "trash /a", "put back /t/a to /a"); trashed files are said to lie under /trash. A path in
// `failures` throws its error from every action, after the call is recorded.
class FakeFileActions : public FileActions
{
public:
    void open(const QString &path) override
    {
        calls.append(QStringLiteral("open ") + path);
        failFor(path);
    }
    void reveal(const QStringList &paths) override
    {
        calls.append(QStringLiteral("reveal ") + paths.join(QStringLiteral(", ")));
        if (!paths.isEmpty())
            failFor(paths.first());
    }
    std::optional<QString> moveToTrash(const QString &path, qint64, double) override
    {
        calls.append(QStringLiteral("trash ") + path);
        failFor(path);
        return QStringLiteral("/trash/") + path.section(QLatin1Char('/'), -1);
    }
    void putBack(const QString &trashedPath, const QString &formerPath) override
    {
        calls.append(QStringLiteral("put back %1 to %2").arg(trashedPath, formerPath));
    }

    QStringList calls;
    std::map<QString, FileActionError> failures;

private:
    void failFor(const QString &path) const
    {
        if (const auto failure = failures.find(path); failure != failures.end())
            throw failure->second;
    }
};
