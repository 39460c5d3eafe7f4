#include "views/dashboard/HomeFirstFrame.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace {

// Watches the whole application for a paint inside the page (the page itself may be covered by
// its children and never be painted); the rest of the frame paints in the same turn.
class FrameWatch : public QObject
{
public:
    FrameWatch(QWidget *page, std::function<void()> then) : QObject(page), m_page(page), m_then(std::move(then))
    {
        QCoreApplication::instance()->installEventFilter(this);
        QTimer::singleShot(HomeFirstFrame::kLimitMs, this, &FrameWatch::run);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            if (widget == m_page || m_page->isAncestorOf(widget)) {
                QCoreApplication::instance()->removeEventFilter(this);
                QTimer::singleShot(0, this, &FrameWatch::run);
            }
        }
        return false;
    }

private:
    void run()
    {
        if (!m_then)
            return;
        QCoreApplication::instance()->removeEventFilter(this);
        const std::function<void()> then = std::exchange(m_then, nullptr);
        deleteLater();
        then();
    }

    QWidget *m_page;
    std::function<void()> m_then;
};

} // namespace

namespace HomeFirstFrame {

void after(QWidget *page, std::function<void()> then)
{
    new FrameWatch(page, std::move(then));
}

} // namespace HomeFirstFrame
