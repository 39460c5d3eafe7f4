#include "views/dashboard/HomePictures.h"

#include "library/scan/DownloadAgent.h"
#include "platform/desktop/ApplicationIcons.h"
#include "platform/desktop/FileIcons.h"
#include "views/dashboard/HomeFirstFrame.h"
#include "views/dashboard/HomeWarmUp.h"
#include "views/design/Symbol.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <deque>

namespace {

// How long one turn of the event loop may spend making pictures before other events go first:
// the widgets that get them repaint in the next turns, and together they stay well within a
// frame or two. One slow picture (the first of an icon theme) may go over it alone.
constexpr qint64 kTurnBudgetMs = 6;
// The property that names the picture a label or button waits for.
constexpr const char *kWaitingFor = "homePictureKey";

struct Waiter
{
    QPointer<QObject> receiver;
    HomePictures::Ready ready;
};

struct Pending
{
    HomePictures::Maker make;
    QList<Waiter> waiters;
};

struct Store
{
    QHash<QString, QPixmap> made;
    QHash<QString, Pending> pending;
    std::deque<QString> order;
    QList<QPointer<QWidget>> holds; // pages whose first frame the pictures wait for
    bool scheduled = false;
    enum class WarmUp { notStarted, running, done } warmUp = WarmUp::notStarted;
};

Store &store()
{
    // Never destroyed: pixmaps must not outlive the application object in a static destructor.
    static auto *const instance = new Store;
    return *instance;
}

void makeSome();

bool held()
{
    QList<QPointer<QWidget>> &holds = store().holds;
    holds.removeAll(nullptr);
    return !holds.isEmpty();
}

void schedule()
{
    Store &s = store();
    if (s.scheduled || s.order.empty() || held())
        return;
    switch (s.warmUp) {
    case Store::WarmUp::notStarted:
        // The pictures wait for the warm-up (the image plugins and the type database are
        // loaded there); when it is done they are made in the next turns.
        s.warmUp = Store::WarmUp::running;
        HomeWarmUp::whenDone(QCoreApplication::instance(), [] {
            store().warmUp = Store::WarmUp::done;
            schedule();
        });
        return;
    case Store::WarmUp::running:
        return;
    case Store::WarmUp::done:
        break;
    }
    s.scheduled = true;
    QTimer::singleShot(0, [] { makeSome(); });
}

// Makes the pictures in the order asked for until the turn's time is spent; what is left waits
// for the next turn.
void makeSome()
{
    Store &s = store();
    s.scheduled = false;
    if (held())
        return;
    QElapsedTimer clock;
    clock.start();
    while (!s.order.empty() && clock.elapsed() < kTurnBudgetMs) {
        const QString key = s.order.front();
        s.order.pop_front();
        const Pending pending = s.pending.take(key);
        const QPixmap picture = pending.make ? pending.make() : QPixmap();
        s.made.insert(key, picture);
        for (const Waiter &waiter : pending.waiters) {
            if (waiter.receiver && waiter.ready)
                waiter.ready(picture);
        }
    }
    schedule();
}

qreal ratio()
{
    return qApp ? qApp->devicePixelRatio() : 1.0;
}

QPixmap drawn(const QIcon &icon, int side)
{
    return icon.isNull() ? QPixmap() : icon.pixmap(QSize(side, side), ratio());
}

QString fileIconKey(const QString &contentType, int side)
{
    return QStringLiteral("file/%1/%2/%3").arg(contentType).arg(side).arg(ratio());
}

QString symbolKey(const QString &name, int side, const QColor &tint)
{
    return QStringLiteral("symbol/%1/%2/%3/%4").arg(name).arg(side).arg(tint.rgba(), 0, 16).arg(ratio());
}

HomePictures::Maker fileIconMaker(const QString &contentType, int side)
{
    return [contentType, side] { return drawn(FileIcons::icon(contentType), side); };
}

HomePictures::Maker symbolMaker(const QString &name, int side, const QColor &tint)
{
    return [name, side, tint] { return Symbol::pixmap(name, side, tint); };
}

// Shows the picture on `target` through `apply`, now or once made, unless the target has been
// given another picture meanwhile.
void showOn(QObject *target, const QString &key, const HomePictures::Maker &make,
            const std::function<void(const QPixmap &)> &apply)
{
    target->setProperty(kWaitingFor, key);
    const auto now = HomePictures::request(key, make, target, [target, key, apply](const QPixmap &picture) {
        if (target->property(kWaitingFor).toString() == key)
            apply(picture);
    });
    if (now)
        apply(*now);
}

} // namespace

void HomePictures::holdUntilPainted(QWidget *page)
{
    store().holds.append(page);
    HomeFirstFrame::after(page, [page] {
        store().holds.removeAll(page);
        schedule();
    });
    // A page that goes before its hold ends lets the pictures go.
    QObject::connect(
        page, &QObject::destroyed, QCoreApplication::instance(), [] { schedule(); }, Qt::QueuedConnection);
}

std::optional<QPixmap> HomePictures::request(const QString &key, const Maker &make, QObject *receiver,
                                             const Ready &ready)
{
    Store &s = store();
    if (const auto found = s.made.constFind(key); found != s.made.cend())
        return *found;
    auto pending = s.pending.find(key);
    if (pending == s.pending.end()) {
        pending = s.pending.insert(key, Pending{make, {}});
        s.order.push_back(key);
    }
    // One call per receiver is enough, however often it asked (a widget may paint again before).
    const bool waiting = std::any_of(pending->waiters.cbegin(), pending->waiters.cend(),
                                     [receiver](const Waiter &waiter) { return waiter.receiver == receiver; });
    if (receiver && !waiting)
        pending->waiters.append(Waiter{receiver, ready});
    schedule();
    return std::nullopt;
}

std::optional<QPixmap> HomePictures::fileIcon(const QString &contentType, int side, QWidget *widget)
{
    return request(fileIconKey(contentType, side), fileIconMaker(contentType, side), widget,
                   [widget](const QPixmap &) { widget->update(); });
}

std::optional<QPixmap> HomePictures::symbol(const QString &name, int side, const QColor &tint, QWidget *widget)
{
    return request(symbolKey(name, side, tint), symbolMaker(name, side, tint), widget,
                   [widget](const QPixmap &) { widget->update(); });
}

std::optional<QPixmap> HomePictures::applicationIcon(const QString &agent, int side, QWidget *widget)
{
    return request(
        QStringLiteral("app/%1/%2/%3").arg(agent).arg(side).arg(ratio()),
        [agent, side] {
            const std::optional<QString> desktopFile = DownloadAgent::appURL(agent);
            return desktopFile ? drawn(ApplicationIcons::icon(*desktopFile), side) : QPixmap();
        },
        widget, [widget](const QPixmap &) { widget->update(); });
}

void HomePictures::showFileIcon(QLabel *label, const QString &contentType, int side)
{
    showOn(label, fileIconKey(contentType, side), fileIconMaker(contentType, side),
           [label](const QPixmap &picture) { label->setPixmap(picture); });
}

void HomePictures::showSymbol(QLabel *label, const QString &name, int side, const QColor &tint)
{
    showOn(label, symbolKey(name, side, tint), symbolMaker(name, side, tint),
           [label](const QPixmap &picture) { label->setPixmap(picture); });
}

void HomePictures::showSymbol(QAbstractButton *button, const QString &name, int side, const QColor &tint)
{
    showOn(button, symbolKey(name, side, tint), symbolMaker(name, side, tint),
           [button](const QPixmap &picture) { button->setIcon(picture); });
}
