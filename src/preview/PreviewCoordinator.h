#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

#include "preview/PreviewPanel.h"

// Shows files in the application's preview window: it hands the window a list of files and
// the one to show first. The library and each shelf keep their own coordinator; the window is
// shared, so the last coordinator that called preview() decides what it shows.
// GUI thread only.
class PreviewCoordinator : public QObject
{
    Q_OBJECT

public:
    // Shows files in the panel that `panel` gives; previews do nothing without one.
    explicit PreviewCoordinator(PreviewPanel::Provider panel = {}, QObject *parent = nullptr);

    // Replaces the list, stores the start index clamped to it (0 for an empty list or a
    // negative index, the last item for one past the end), loads the list into the shared
    // window and brings the window to the front when it isn't showing. A window that is open
    // switches to the new items without reopening.
    void preview(const QList<QUrl> &urls, int startingAt);
    // Closes the shared window, when there is one.
    void close();

    int numberOfPreviewItems() const { return int(m_urls.size()); }
    QUrl previewItem(int index) const { return m_urls.at(index); }

    const QList<QUrl> &urls() const { return m_urls; }
    int currentIndex() const { return m_currentIndex; }

private:
    PreviewPanel::Provider m_panel;
    QList<QUrl> m_urls;
    int m_currentIndex = 0;
};
