#pragma once

#include <QtGlobal>

// Asks the window manager to make one of Kavvo's windows the active window. The toolkit's own
// activation carries the time of the last event Kavvo saw and names the application as the
// source, which focus-stealing prevention may refuse for a request that came from elsewhere
// (another `kavvo`, a hot key); this one speaks for the user.
class WindowActivation
{
public:
    virtual ~WindowActivation() = default;

    // Asks that the top-level window `window` (its native id) become the active one, as the
    // user's own request made at `time`, an X server timestamp; 0 stands for now.
    virtual void requestActivation(quint64 window, quint32 time) = 0;
};
