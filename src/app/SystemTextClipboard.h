#pragma once

#include "app/TextClipboard.h"

// The session's clipboard, written through FileActionService.
class SystemTextClipboard final : public TextClipboard
{
public:
    void setText(const QString &text) override;
};
