#pragma once

#include "library/catalog/FileRepository.h"

#include <QStringList>

// The display names of the files the repository holds as available, sorted: what a test
// compares the store with after a scan, a move to the Trash or an undo.
inline QStringList storedNames(FileRepository &repository)
{
    QStringList names;
    for (const auto &record : repository.allAvailableFiles())
        names.append(record->displayName());
    names.sort();
    return names;
}
