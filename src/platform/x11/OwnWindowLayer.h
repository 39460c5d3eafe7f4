#pragma once

#include <QObject>

class QWindow;

// Keeps the windows Kavvo opens (choosers, alerts, the settings window, the preview) above its
// own floating panels. The panels stay above other applications' windows in the window
// manager's "above" layer (_NET_WM_STATE_ABOVE), where a window in the normal layer can never
// rise over them. A window of Kavvo's that shows while a window of the application stands in
// that layer is put in it too, for as long as it is shown; it maps after the panels, so the
// window manager stacks it above them. Menus and tool tips (which bypass the window manager),
// windows that stay above or below by themselves, and a window kept in the normal layer (the
// library window, from which files are dragged onto the panels) are left as they are.
//
// Works through the toolkit's own X connection, on the windows' _NET_WM_STATE before they map;
// does nothing off X11. GUI thread only.
class OwnWindowLayer : public QObject
{
    Q_OBJECT

public:
    // Watches every window of the application from now on, for as long as it lives.
    explicit OwnWindowLayer(QObject *parent = nullptr);
    ~OwnWindowLayer() override;

    // Leaves `window` in the normal layer whatever else is shown.
    static void keepInNormalLayer(QWindow &window);
    // Whether `window` was put in the panels' layer when it last showed.
    static bool isLifted(const QWindow &window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
