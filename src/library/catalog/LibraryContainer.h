#pragma once

#include "store/ModelContainer.h"

#include <QString>
#include <memory>
#include <optional>

// The library's store of folder roots, file records and memberships, made at start-up:
// "library.sqlite" in the data folder, or, when that cannot be opened, the same schema in
// memory with `startupIssue` explaining that nothing will be saved.
struct LibraryContainer
{
    std::unique_ptr<ModelContainer> container;
    std::optional<QString> startupIssue;

    static QString startupWarning();
    static QString fileName() { return QStringLiteral("library.sqlite"); }
    static QList<const ModelSchema *> schemas();

    // Opens `dataFolder`/library.sqlite, creating the folder when needed. Never throws.
    static LibraryContainer open(const QString &dataFolder);
    static std::unique_ptr<ModelContainer> inMemory();
};
