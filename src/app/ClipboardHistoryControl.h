#pragma once

// The clipboard history panel, as the library window shows and hides it.
class ClipboardHistoryControl
{
public:
    virtual ~ClipboardHistoryControl() = default;
    virtual void toggle() = 0;
};
