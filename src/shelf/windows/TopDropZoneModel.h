#pragma once

#include <QObject>

// What the top drop zone's tab shows: open or collapsed, a drag over it or not, and whether
// the screen has a camera notch to keep clear of (never, on the screens this runs on). Each
// signal fires only when its value really changes.
class TopDropZoneModel : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    bool isOpen() const { return m_isOpen; }
    void setOpen(bool open);
    bool isTargeted() const { return m_isTargeted; }
    void setTargeted(bool targeted);
    bool hasNotch() const { return m_hasNotch; }
    void setHasNotch(bool hasNotch);

Q_SIGNALS:
    void isOpenChanged();
    void isTargetedChanged();
    void hasNotchChanged();

private:
    bool m_isOpen = false;
    bool m_isTargeted = false;
    bool m_hasNotch = false;
};
