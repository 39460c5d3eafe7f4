#include "views/dashboard/HomeWarmUp.h"

#include "domain/DateText.h"
#include "views/dashboard/HomeDateFormat.h"
#include "views/design/TextStyle.h"

#include <QBuffer>
#include <QDateTime>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QList>
#include <QMimeDatabase>
#include <QPainter>
#include <QPointer>
#include <QSemaphore>
#include <QThreadPool>

#include <memory>
#include <utility>

namespace {

struct Waiter
{
    QPointer<QObject> context;
    std::function<void()> then;
};

enum class State { notStarted, running, done };

State state = State::notStarted;

// The longest a helper task waits for the others to start (they are let go at once when all
// have been started; a busy pool may start some of them later).
constexpr int kHelperHoldMs = 200;

QList<Waiter> &waiters()
{
    static auto *const list = new QList<Waiter>;
    return *list;
}

// Text in the weights the dashboard uses, and a card-sized rounded outline: this loads the font
// database and the text shaper.
void paintSample()
{
    QImage canvas(320, 240, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    int y = 20;
    for (const QFont::Weight weight : {QFont::Normal, QFont::Medium, QFont::DemiBold, QFont::Bold}) {
        painter.setFont(TextStyles::font(TextStyle::callout, weight));
        painter.drawText(10, y, QStringLiteral("Pick up where you left off · 2.4 MB · 1,234 files"));
        y += 20;
    }
    painter.setPen(QPen(QColor(0, 0, 0, 60), 1.0));
    painter.drawRoundedRect(QRectF(0.5, 0.5, 318, 238), 12, 12);
}

// The raster engine fills the GUI thread's large shapes and pictures in slices on the global
// pool's threads, and starts the threads it lacks on the GUI thread then (about a millisecond
// each here). It doesn't slice on a pool thread, so painting here would not start them: start
// them here instead, each held by a task until all have started, so that each needs a thread
// of its own. They stay for the pool's expiry time (half a minute).
void startPaintHelpers()
{
    QThreadPool *pool = QThreadPool::globalInstance();
    const int helpers = pool->maxThreadCount() - 1; // this task holds one
    const auto gate = std::make_shared<QSemaphore>();
    for (int i = 0; i < helpers; ++i)
        pool->start([gate] { gate->tryAcquire(1, kHelperHoldMs); });
    gate->release(helpers);
}

// The image format plugins (a reader that has to guess the format asks each of them) and the
// content type database.
void loadImagePlugins()
{
    QByteArray png;
    {
        QBuffer out(&png);
        out.open(QIODevice::WriteOnly);
        QImage(1, 1, QImage::Format_ARGB32).save(&out, "PNG");
    }
    QBuffer in(&png);
    in.open(QIODevice::ReadOnly);
    QImageReader(&in).read();
    QMimeDatabase().mimeTypeForName(QStringLiteral("text/plain"));
}

// Date formatting data is shared by all threads once loaded (the formatters themselves are
// per thread).
void formatDates()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    DateText::mediumDateShortTime(now);
    HomeDateFormat::recent(now);
    HomeDateFormat::recent(now.addDays(-30));
}

void finish()
{
    state = State::done;
    const QList<Waiter> waiting = std::exchange(waiters(), {});
    for (const Waiter &waiter : waiting) {
        if (waiter.context)
            waiter.then();
    }
}

// Starts the warm-up once the application object is complete: its constructor is still running
// when the start-up function is called.
void startSoon()
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), &HomeWarmUp::start, Qt::QueuedConnection);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startSoon)

namespace HomeWarmUp {

void start()
{
    if (state != State::notStarted || !QCoreApplication::instance())
        return;
    // Without a GUI there is nothing the dashboard would load.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        finish();
        return;
    }
    state = State::running;
    QThreadPool::globalInstance()->start([] {
        startPaintHelpers();
        paintSample();
        formatDates();
        loadImagePlugins();
        if (QCoreApplication *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, &finish, Qt::QueuedConnection);
    });
}

void whenDone(QObject *context, std::function<void()> then)
{
    if (state == State::done) {
        then();
        return;
    }
    waiters().append(Waiter{context, std::move(then)});
    start();
}

} // namespace HomeWarmUp
