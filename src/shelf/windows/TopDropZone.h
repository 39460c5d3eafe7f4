#pragma once

#include "shelf/model/ShelfItem.h"
#include "shelf/windows/TopDropZoneModel.h"

#include <QList>
#include <QObject>
#include <QRect>
#include <QSize>

#include <chrono>
#include <functional>
#include <memory>

class Clock;
class DropReceiverView;
class QScreen;
class TopDropZoneView;

// A small tab that drops down from the top middle of a screen while something is dragged near
// there, so that a drop on it puts the items on a shelf with no shelf open. show() opens it on
// a screen, hide() closes it; a drop that gives items goes to `onDrop` and closes the zone, one
// that gives none is refused and leaves it open. The window is made on the first show() and
// kept: a borderless window above all others that the window manager leaves alone and that
// never takes the focus.
class TopDropZone : public QObject
{
    Q_OBJECT

public:
    static constexpr QSize size{300, 92};
    // How long after hide() the window goes, once the tab has faded; a show() in between keeps it.
    static constexpr std::chrono::milliseconds orderOutDelay{180};

    TopDropZone(Clock &clock, std::function<void(const QList<ShelfItem> &)> onDrop, QObject *parent = nullptr);
    ~TopDropZone() override;

    // The window's place on a screen of that geometry: centred at the top edge.
    static QRect frame(const QRect &screenGeometry);

    // Opens the zone at the top middle of `screen` (the primary screen when none), clearing a
    // targeted look left from before.
    void show(QScreen *screen);
    // Closes the zone; nothing when it is not on screen.
    void hide();

    TopDropZoneModel &model() { return m_model; }
    // The window, once the first show() has made it.
    DropReceiverView *window() const { return m_window.get(); }
    TopDropZoneView *view() const { return m_view; }
    bool isVisible() const;

private:
    void makeWindow();

    Clock &m_clock;
    std::function<void(const QList<ShelfItem> &)> m_onDrop;
    TopDropZoneModel m_model;
    std::unique_ptr<DropReceiverView> m_window;
    TopDropZoneView *m_view = nullptr;
};
