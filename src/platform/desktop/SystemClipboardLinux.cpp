/*
 * Forwards both calls to Qt's clipboard and does without when there is none.
 */
#include "platform/desktop/SystemClipboardLinux.h"

#include <QClipboard>
#include <QGuiApplication>

void SystemClipboardLinux::setMimeData(std::unique_ptr<QMimeData> data)
{
    // Ownership is released only once a clipboard exists; otherwise the unique_ptr frees the data.
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setMimeData(data.release(), QClipboard::Clipboard);
}

const QMimeData *SystemClipboardLinux::mimeData() const
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    return clipboard ? clipboard->mimeData(QClipboard::Clipboard) : nullptr;
}
