#pragma once

#include <QStringList>

// The shelves, as the library window hands files to them: the shelf controller puts the files
// on its target shelf and shows it.
class ShelfControl
{
public:
    virtual ~ShelfControl() = default;
    virtual void addFiles(const QStringList &paths) = 0;
};
