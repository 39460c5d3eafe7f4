/*
 * Declares the clipboard that forwards to Qt and keeps no state of its own.
 */
#pragma once

#include "platform/desktop/SystemClipboard.h"

// The session's clipboard through QClipboard.
class SystemClipboardLinux : public SystemClipboard
{
public:
    void setMimeData(std::unique_ptr<QMimeData> data) override;
    const QMimeData *mimeData() const override;
};
