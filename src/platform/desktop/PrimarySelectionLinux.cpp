#include "platform/desktop/PrimarySelectionLinux.h"

#include <QClipboard>
#include <QGuiApplication>

std::unique_ptr<QMimeData> PrimarySelectionLinux::read() const
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard || !clipboard->supportsSelection())
        return nullptr;
    const QMimeData *offered = clipboard->mimeData(QClipboard::Selection);
    if (!offered || offered->formats().isEmpty())
        return nullptr;
    // Copied at once: the offered data is invalid after the next change of the selection.
    auto copy = std::make_unique<QMimeData>();
    for (const QString &format : offered->formats())
        copy->setData(format, offered->data(format));
    return copy;
}
