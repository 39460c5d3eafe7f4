#pragma once

#include "clipboard/views/ClipboardHistoryView.h"
#include "views/common/FloatingPanel.h"

#include <QPointer>
#include <QRect>
#include <QSize>

#include <chrono>
#include <functional>
#include <vector>

class Clock;
class PanelResizeEdge;

// The clipboard history's window: a floating panel that takes focus when shown, so that its
// fields take typing at once. It hosts one content view, which draws the card; without a
// compositor the window's shape is cut to the card's rounded corners. It asks to be hidden on
// Escape and when focus goes to a window that isn't its own (its menus and dialogs keep it).
// Closing it only asks to hide it. Its fades run on the clock it is given. A drag on its
// background moves it; its edges and corners resize it, never below smallestSize, and it keeps
// the size it was given while it hides and shows again.
class ClipboardPanel : public FloatingPanel
{
    Q_OBJECT

public:
    static constexpr QSize defaultSize{820, 520};
    static constexpr QSize smallestSize{ClipboardHistoryView::narrowestWidth, 380};
    static constexpr int cornerRadius = 12;
    static constexpr std::chrono::milliseconds fadeInDuration{140};
    static constexpr std::chrono::milliseconds fadeOutDuration{120};

    // Where a panel of `size` goes in the `available` area of a screen (Qt coordinates):
    // centred across, its centre 38 % of the height down from the top, and inside the area. A
    // panel larger than the area is made as small as the area (never below smallestSize, and
    // then its top left corner stays inside).
    static QRect placement(const QRect &available, const QSize &size);

    ClipboardPanel(Clock &clock, QWidget *content, QWidget *parent = nullptr);
    ~ClipboardPanel() override;

    QWidget *content() const { return m_content.data(); }
    // Puts `content` in the panel in place of any earlier one. Content made with the panel as
    // its parent takes the panel's dark palette from its first line on.
    void setContent(QWidget *content);

    // Shows the panel in front from opacity 0, fading in, and makes it the active window.
    void present();
    // Fades out, then hides the panel and sets its opacity back to 1. Nothing while hidden.
    void dismiss();
    // True from dismiss() until the panel is hidden.
    bool isDismissing() const { return m_dismissing; }

    // The strips and corners that resize the panel.
    const std::vector<PanelResizeEdge *> &resizeEdges() const { return m_edges; }
    // Replaces the request that hands a resize from some edges to the window manager (by
    // default the window's system resize); tests count the requests.
    void setSystemResize(std::function<void(Qt::Edges)> start) { m_systemResize = std::move(start); }

Q_SIGNALS:
    // Escape, a close request or focus gone to another window: the owner hides the panel.
    void hideRequested();
    // Focus went to a window that isn't the panel's own; hideRequested() follows.
    void focusLeft();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void startResize(Qt::Edges edges);
    void placeEdges();

    // Whether `window` is the panel or one of its own menus, dialogs or other child windows.
    bool ownsWindow(const QWidget *window) const;
    void checkFocusLeft();

    QPointer<QWidget> m_content;
    bool m_dismissing = false;
    bool m_activeSinceShown = false;
    quint64 m_showings = 0;
    std::vector<PanelResizeEdge *> m_edges;
    std::function<void(Qt::Edges)> m_systemResize;
    // A move or resize handed to the window manager, until the panel is active again.
    bool m_windowManagerGesture = false;
};
