/*
 * Stores a new value before emitting its signal, so a slot that reads the model back sees it; an
 * unchanged value starts no animation.
 */
#include "shelf/windows/TopDropZoneModel.h"

void TopDropZoneModel::setOpen(bool open)
{
    if (m_isOpen == open)
        return;
    m_isOpen = open;
    Q_EMIT isOpenChanged();
}

void TopDropZoneModel::setTargeted(bool targeted)
{
    if (m_isTargeted == targeted)
        return;
    m_isTargeted = targeted;
    Q_EMIT isTargetedChanged();
}

void TopDropZoneModel::setHasNotch(bool hasNotch)
{
    if (m_hasNotch == hasNotch)
        return;
    m_hasNotch = hasNotch;
    Q_EMIT hasNotchChanged();
}
