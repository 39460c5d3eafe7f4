#include "clipboard/panel/ClipboardPanel.h"

#include "clipboard/panel/PanelResizeEdge.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QPalette>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cmath>

QRect ClipboardPanel::placement(const QRect &available, const QSize &size)
{
    const QSize fitted = available.isEmpty() ? size : size.boundedTo(available.size()).expandedTo(smallestSize);
    const double centreX = available.x() + available.width() / 2.0;
    const double centreY = available.y() + 0.38 * available.height();
    QPoint origin(int(std::lround(centreX - fitted.width() / 2.0)), int(std::lround(centreY - fitted.height() / 2.0)));
    if (!available.isEmpty()) {
        origin.setX(std::max(available.left(), std::min(origin.x(), available.right() + 1 - fitted.width())));
        origin.setY(std::max(available.top(), std::min(origin.y(), available.bottom() + 1 - fitted.height())));
    }
    return {origin, fitted};
}

ClipboardPanel::ClipboardPanel(Clock &clock, QWidget *content, QWidget *parent)
    : FloatingPanel(clock, {.cornerRadius = cornerRadius, .showsWithoutActivating = false, .movesByBackground = true},
                    parent),
      m_content(content)
{
    setObjectName(QStringLiteral("clipboardPanel"));
    setWindowTitle(QStringLiteral("Clipboard History"));
    // The panels' dark palette, with the fields and lists lying on the card itself.
    QPalette dark = palette();
    dark.setColor(QPalette::Base, dark.color(QPalette::Window));
    dark.setColor(QPalette::AlternateBase, QColor(44, 44, 46));
    setPalette(dark);
    setMinimumSize(smallestSize);
    for (const Qt::Edges edges : {Qt::Edges(Qt::TopEdge), Qt::Edges(Qt::BottomEdge), Qt::Edges(Qt::LeftEdge),
                                  Qt::Edges(Qt::RightEdge), Qt::TopEdge | Qt::LeftEdge, Qt::TopEdge | Qt::RightEdge,
                                  Qt::BottomEdge | Qt::LeftEdge, Qt::BottomEdge | Qt::RightEdge})
        m_edges.push_back(new PanelResizeEdge(edges, [this](Qt::Edges from) { startResize(from); }, this));
    resize(defaultSize);
    if (content)
        layout()->addWidget(content);
    placeEdges();
    setSystemMove([this] {
        m_windowManagerGesture = true;
        if (QWindow *window = windowHandle())
            window->startSystemMove();
    });
}

ClipboardPanel::~ClipboardPanel() = default;

void ClipboardPanel::setContent(QWidget *content)
{
    if (m_content == content)
        return;
    if (m_content)
        m_content->deleteLater();
    m_content = content;
    if (content)
        layout()->addWidget(content);
    placeEdges();
}

void ClipboardPanel::startResize(Qt::Edges edges)
{
    m_windowManagerGesture = true;
    if (m_systemResize)
        m_systemResize(edges);
    else if (QWindow *window = windowHandle())
        window->startSystemResize(edges);
}

void ClipboardPanel::placeEdges()
{
    // Over the content, which fills the panel.
    for (PanelResizeEdge *edge : m_edges) {
        edge->setGeometry(PanelResizeEdge::area(edge->edges(), size()));
        edge->raise();
    }
}

void ClipboardPanel::resizeEvent(QResizeEvent *event)
{
    FloatingPanel::resizeEvent(event);
    placeEdges();
}

void ClipboardPanel::present()
{
    m_dismissing = false;
    m_activeSinceShown = isActiveWindow();
    ++m_showings;
    stopFade();
    setWindowOpacity(0.0);
    orderFront();
    fade(1.0, fadeInDuration);
}

void ClipboardPanel::dismiss()
{
    if (!isVisible() || m_dismissing)
        return;
    m_dismissing = true;
    fade(0.0, fadeOutDuration, QEasingCurve::Linear, [this] {
        if (!m_dismissing)
            return;
        m_dismissing = false;
        hide();
        setWindowOpacity(1.0);
    });
}

bool ClipboardPanel::ownsWindow(const QWidget *window) const
{
    for (const QWidget *widget = window; widget; widget = widget->parentWidget()) {
        if (widget == this)
            return true;
    }
    return false;
}

bool ClipboardPanel::event(QEvent *event)
{
    // Focus may pass to one of the panel's own windows (a dialog, a menu) through a moment with
    // no active window: it is looked at once the events of the change are in. A deactivation
    // from before the panel was last shown counts for nothing.
    // While the window manager moves or resizes the panel it holds the pointer and the focus
    // for a moment: that is no focus gone elsewhere. The focus comes back when it lets go.
    if (event->type() == QEvent::WindowActivate) {
        m_activeSinceShown = true;
        m_windowManagerGesture = false;
    } else if (event->type() == QEvent::WindowDeactivate && m_activeSinceShown && isVisible() && !m_dismissing
               && !m_windowManagerGesture)
        QTimer::singleShot(0, this, [this, showing = m_showings] {
            if (showing == m_showings)
                checkFocusLeft();
        });
    return FloatingPanel::event(event);
}

void ClipboardPanel::checkFocusLeft()
{
    if (!isVisible() || m_dismissing)
        return;
    if (ownsWindow(QApplication::activePopupWidget()) || ownsWindow(QApplication::activeModalWidget())
        || ownsWindow(QApplication::activeWindow()))
        return;
    Q_EMIT focusLeft();
    Q_EMIT hideRequested();
}

void ClipboardPanel::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        Q_EMIT hideRequested();
        return;
    }
    FloatingPanel::keyPressEvent(event);
}

void ClipboardPanel::closeEvent(QCloseEvent *event)
{
    Q_EMIT hideRequested();
    // The window manager's close only hides the panel, as the controller does; any other close
    // (the application's quit, which gives up on a window that refuses) goes through.
    if (event->spontaneous())
        event->ignore();
    else
        FloatingPanel::closeEvent(event);
}
