#pragma once

#include <QList>
#include <QUrl>

#include <functional>

// The application's one preview window, as the preview coordinators see it. The views layer
// makes it and hands its Provider to the coordinators; without one, previews do nothing.
class PreviewPanel
{
public:
    // Gives the one panel, making it first when asked to (its argument); null while there is
    // none.
    using Provider = std::function<PreviewPanel *(bool make)>;

    virtual ~PreviewPanel() = default;

    // Replaces the items the panel shows and moves to the one at index (within the list, or 0
    // for an empty list). An open panel shows the new item at once.
    virtual void reloadItems(const QList<QUrl> &items, int index) = 0;
    virtual bool isPanelVisible() const = 0;
    // Shows the panel in front and gives it the keyboard.
    virtual void present() = 0;
    virtual void closePanel() = 0;
};
