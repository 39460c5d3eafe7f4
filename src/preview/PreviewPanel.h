#pragma once

#include <QList>
#include <QUrl>

#include <functional>

// The application's one preview window, as the preview coordinators see it. The views layer
// provides it (installProvider); until then there is none and previews do nothing.
class PreviewPanel
{
public:
    virtual ~PreviewPanel() = default;

    // Replaces the items the panel shows and moves to the one at index (within the list, or 0
    // for an empty list). An open panel shows the new item at once.
    virtual void reloadItems(const QList<QUrl> &items, int index) = 0;
    virtual bool isPanelVisible() const = 0;
    // Shows the panel in front and gives it the keyboard.
    virtual void present() = 0;
    virtual void closePanel() = 0;

    // The shared panel, made on first use by the installed provider; null without one.
    static PreviewPanel *shared();
    // The shared panel when it has been made, without making it.
    static PreviewPanel *existing();
    // The function that gives the shared panel, making it first when asked to (its argument);
    // an empty function removes the panel.
    static void installProvider(std::function<PreviewPanel *(bool make)> provider);
};
