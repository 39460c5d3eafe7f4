#pragma once

#include <QWidget>

// Shows or hides a part of the page only when that changes what it is: asking a part that is
// not hidden to show lays out its parent again, which while the page is being built is work
// done twice (the page lays itself out when it is shown).
namespace HomeVisibility {

inline void set(QWidget *widget, bool visible)
{
    if (widget->isHidden() == visible)
        widget->setVisible(visible);
}

} // namespace HomeVisibility
