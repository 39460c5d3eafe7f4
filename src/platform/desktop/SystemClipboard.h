#pragma once

#include <QMimeData>

#include <memory>

// The desktop's clipboard (the X11 CLIPBOARD selection) as the app writes to it: one set of
// formats at a time, which replaces whatever was there.
class SystemClipboard
{
public:
    virtual ~SystemClipboard() = default;

    // Replaces the clipboard's contents with these formats; the clipboard takes them over.
    virtual void setMimeData(std::unique_ptr<QMimeData> data) = 0;

    // What the clipboard holds now; nothing when it is empty. Valid until the next change.
    virtual const QMimeData *mimeData() const = 0;
};
