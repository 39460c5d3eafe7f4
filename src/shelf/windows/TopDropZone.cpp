#include "shelf/windows/TopDropZone.h"

#include "platform/core/Clock.h"
#include "platform/x11/Compositing.h"
#include "shelf/windows/DropReceiverView.h"
#include "shelf/windows/TopDropZoneView.h"

#include <QGuiApplication>
#include <QScreen>

TopDropZone::TopDropZone(Clock &clock, std::function<void(const QList<ShelfItem> &)> onDrop, QObject *parent)
    : QObject(parent), m_clock(clock), m_onDrop(std::move(onDrop))
{ }

TopDropZone::~TopDropZone() = default;

QRect TopDropZone::frame(const QRect &screenGeometry)
{
    const int left = qRound(screenGeometry.left() + screenGeometry.width() / 2.0 - size.width() / 2.0);
    return QRect(QPoint(left, screenGeometry.top()), size);
}

bool TopDropZone::isVisible() const
{
    return m_window && m_window->isVisible();
}

void TopDropZone::makeWindow()
{
    m_window = std::make_unique<DropReceiverView>(nullptr,
                                                  Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                                                      | Qt::BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus);
    m_window->setObjectName(QStringLiteral("topDropZone"));
    m_window->setAttribute(Qt::WA_TranslucentBackground);
    m_window->setAttribute(Qt::WA_ShowWithoutActivating);
    m_window->setFocusPolicy(Qt::NoFocus);
    m_window->resize(size);

    m_view = new TopDropZoneView(m_model, m_clock);
    m_window->embed(m_view);
    // Without a compositor the window's transparent parts would show black: it is cut to the
    // tab as it is painted, so that the tab is seen to grow and shrink.
    connect(m_view, &TopDropZoneView::lookChanged, m_window.get(), [this] {
        if (m_window && m_window->isVisible() && Compositing::needsWindowShape())
            m_window->setMask(m_view->currentShape());
    });

    // The window lives no longer than the zone, so its handlers may hold the zone. The drop
    // handler runs inside the window's drop event and must not delete the zone there.
    m_window->onTargetChange = [this](bool targeted) { m_model.setTargeted(targeted); };
    m_window->onDrop = [this](const QList<ShelfItem> &items) {
        if (m_onDrop)
            m_onDrop(items);
        hide();
    };
}

void TopDropZone::show(QScreen *screen)
{
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!m_window)
        makeWindow();
    m_model.setHasNotch(false);
    m_model.setTargeted(false);
    m_view->settleTargeting();
    if (screen)
        m_window->setGeometry(frame(screen->geometry()));
    if (Compositing::needsWindowShape())
        m_window->setMask(m_view->currentShape());
    else
        m_window->clearMask();
    m_window->show();
    m_window->raise();
    m_model.setOpen(true);
}

void TopDropZone::hide()
{
    if (!isVisible())
        return;
    m_model.setOpen(false);
    m_clock.callAfter(orderOutDelay, this, [this] {
        if (!m_model.isOpen() && m_window)
            m_window->hide();
    });
}
