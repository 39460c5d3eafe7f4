/*
 * Answers from public fields that a test assigns directly; name() consults only `names`, so an id
 * listed in `active` or `running` still yields nothing there until the map has it.
 */
#pragma once

#include "platform/x11/SourceApps.h"

#include <QMap>

// The desktop's applications as the test sets them.
class FakeSourceApps : public SourceApps
{
public:
    std::optional<SourceApp> activeApp() const override { return active; }
    QList<SourceApp> runningApps() const override { return running; }
    std::optional<QString> name(const QString &id) const override
    {
        const auto found = names.constFind(id);
        return found == names.cend() ? std::nullopt : std::optional<QString>(*found);
    }

    std::optional<SourceApp> active;
    QList<SourceApp> running;
    QMap<QString, QString> names;
};
