#pragma once

#include "platform/desktop/SystemClipboard.h"

#include <QMimeData>

#include <memory>

// A clipboard that takes what is written and holds nothing, so that a benchmark never touches
// the desktop's.
class NullClipboard : public SystemClipboard
{
public:
    void setMimeData(std::unique_ptr<QMimeData>) override { }
    const QMimeData *mimeData() const override { return nullptr; }
};
