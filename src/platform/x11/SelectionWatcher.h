#pragma once

#include <QtGlobal>

// Counts how often one X selection (CLIPBOARD, XdndSelection, ...) changed owner since the
// watcher was made. Every copy and every drag that starts sets a new owner, so a count that
// moved between two readings means something new was copied or dragged meanwhile. GUI thread
// only.
class SelectionWatcher
{
public:
    virtual ~SelectionWatcher() = default;
    virtual quint64 changeCount() const = 0;
};
