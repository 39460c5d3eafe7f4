#pragma once

// The three drag triggers as the user switched them: a shake of the pointer, a drag held at a
// screen edge, and a drag into the band at the top centre of a screen.
struct DragTriggerSettings
{
    bool shakeEnabled = true;
    bool edgesEnabled = true;
    bool topEnabled = true;

    bool operator==(const DragTriggerSettings &) const = default;
};
