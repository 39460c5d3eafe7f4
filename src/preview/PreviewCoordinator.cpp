/*
 * Stores the list and a clamped start index even when no panel is given, then loads both into the
 * panel before presenting it.
 */
#include "preview/PreviewCoordinator.h"

#include "preview/PreviewPanel.h"

#include <algorithm>

PreviewCoordinator::PreviewCoordinator(PreviewPanel::Provider panel, QObject *parent)
    : QObject(parent), m_panel(std::move(panel))
{ }

void PreviewCoordinator::preview(const QList<QUrl> &urls, int startingAt)
{
    m_urls = urls;
    // The outer max matters for an empty list: min(2, -1) gives -1, which it lifts to 0.
    m_currentIndex = std::max(std::min(startingAt, int(m_urls.size()) - 1), 0);

    PreviewPanel *panel = m_panel ? m_panel(true) : nullptr;
    if (!panel)
        return;
    QList<QUrl> items;
    items.reserve(numberOfPreviewItems());
    for (int i = 0; i < numberOfPreviewItems(); ++i)
        items.append(previewItem(i));
    panel->reloadItems(items, m_currentIndex);
    if (!panel->isPanelVisible())
        panel->present();
}

void PreviewCoordinator::close()
{
    // Passes false, so that no panel is made just to be closed.
    if (PreviewPanel *panel = m_panel ? m_panel(false) : nullptr)
        panel->closePanel();
}
