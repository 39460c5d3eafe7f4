#pragma once

#include "platform/desktop/PrimarySelection.h"

// The PRIMARY selection through QClipboard::Selection. GUI thread only; a hung owner holds the
// read for Qt's own time-out.
class PrimarySelectionLinux : public PrimarySelection
{
public:
    std::unique_ptr<QMimeData> read() const override;
};
