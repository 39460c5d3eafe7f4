#pragma once

#include <QtGlobal>

// Takes system-wide keys from the display server for the global hot keys. A key is given as
// a Mac virtual key code and a Carbon modifier mask, the form in which Kavvo names its hot
// keys; a press of a taken key runs the closure stored under its registration number.
class HotKeyGrabber
{
public:
    virtual ~HotKeyGrabber() = default;

    // Takes the key for registration `id`; false, with nothing held, when the key is unknown,
    // already taken (by this process or another client) or cannot be had.
    virtual bool grab(quint32 id, quint32 keyCode, quint32 carbonModifiers) = 0;
    // Lets go of the key of registration `id`, if it holds one.
    virtual void ungrab(quint32 id) = 0;
};
