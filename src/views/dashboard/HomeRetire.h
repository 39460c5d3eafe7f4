#pragma once

#include <QLayout>
#include <QList>
#include <QWidget>

// Takes widgets out of the page: hidden, out of their layout and off their parent at once,
// deleted once the event under way has been delivered (a click on a row may well be what
// replaced it).
namespace HomeRetire {

inline void widget(QWidget *widget)
{
    if (!widget)
        return;
    widget->hide();
    if (QWidget *parent = widget->parentWidget(); parent && parent->layout())
        parent->layout()->removeWidget(widget);
    widget->setParent(nullptr);
    widget->deleteLater();
}

template <typename T>
void all(QList<T *> &widgets)
{
    for (T *each : widgets)
        widget(each);
    widgets.clear();
}

} // namespace HomeRetire
