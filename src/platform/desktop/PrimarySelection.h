#pragma once

#include <QMimeData>

#include <memory>

// The desktop's selection (X11 PRIMARY: what the user last selected in any application), read
// the way the desktop's Services menu reads another application's selection.
class PrimarySelection
{
public:
    virtual ~PrimarySelection() = default;

    // A copy of every format the selection offers now; nothing when it is empty or the
    // platform has none.
    virtual std::unique_ptr<QMimeData> read() const = 0;
};
