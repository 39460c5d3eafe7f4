#pragma once

// The shelves' system-wide entry points (tray item, hot key, restored panels), as the
// application installs them when a library window starts. Installing twice does nothing.
class ShelfEntryPoints
{
public:
    virtual ~ShelfEntryPoints() = default;
    virtual void installSystemEntryPoints() = 0;
};
