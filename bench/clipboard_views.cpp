// The clipboard panel's history view over a full history: 5,000 clips, 500 of them pictures.
// Prints, each beside its goal:
// - typing into the search field: the longest time the GUI thread is away from its events per
//   key (95th percentile 16 ms at most), and the time from the key press until the panel is
//   painted with the matches;
// - the timed save of the whole history while the panel shows: the longest GUI-thread stretch
//   (16 ms at most);
// - scrolling the list a step at a time, from the scroll to the painted list (16 ms at most a
//   frame), with the pictures decoded off the GUI thread and the bytes the picture cache keeps
//   against its limit;
// - with one 50 MB text (a copied log) recorded among them: the longest time the GUI thread was
//   away from its events while the log was recorded (50 ms at most), each search over the
//   history then (50 ms at most), typing into the search field as above (16 ms at most), and
//   the resident memory before and after.
// Runs offscreen unless QT_QPA_PLATFORM says otherwise.
//
// Options: --rounds N (how many times the search words are typed, 3 by default).
#include "clipboard/engine/ClipboardHistory.h"
#include "clipboard/panel/ClipboardController.h"
#include "clipboard/panel/ClipboardPanel.h"
#include "clipboard/views/ClipImageCache.h"
#include "clipboard/views/ClipboardHistoryView.h"
#include "platform/core/Executors.h"
#include "platform/core/SystemClock.h"
#include "platform/desktop/SystemClipboard.h"

#include "support/BenchFigures.h"
#include "support/BenchHome.h"
#include "support/NullClipboard.h"
#include "support/StallMeter.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kClips = 5000;
constexpr int kPictures = 500;
constexpr qsizetype kLogBytes = qsizetype(50) * 1000 * 1000;

void wait(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

QByteArray picture(int seed)
{
    QImage image(480, 300, QImage::Format_RGB32);
    QRandomGenerator random(quint32(seed + 1));
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = random.generate() | 0xff000000;
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

QString text(int i)
{
    static const QStringList words{"meeting", "notes", "café",    "deadline", "invoice", "project", "résumé",
                                   "budget",  "draft", "report",  "quarterly", "return", "value",   "editor"};
    QStringList parts;
    for (int w = 0; w < 10; ++w)
        parts.append(words[(i * 7 + w * 3) % words.size()]);
    return QStringLiteral("Clip %1: ").arg(i) + parts.join(QLatin1Char(' '));
}

// A server's log: fifty megabytes of lines.
QString log()
{
    QString text;
    text.reserve(kLogBytes + 200);
    for (int line = 0; text.size() < kLogBytes; ++line)
        text += QStringLiteral("2026-12-15 23:%1:%2 INFO [worker-%3] request %4 handled in %5 ms\n")
                    .arg(line / 60000 % 60, 2, 10, QLatin1Char('0'))
                    .arg(line / 1000 % 60, 2, 10, QLatin1Char('0'))
                    .arg(line % 8)
                    .arg(line)
                    .arg(line % 97);
    return text;
}

// One keystroke's figures: from the key press until the panel was painted with the new
// search's matches listed, and the longest time the GUI thread was away from its events
// meanwhile (the key, the listing and the painting, wherever the search itself ran).
struct Typing
{
    std::vector<double> toMatches;
    std::vector<double> stretches;
    // What ran in the longest stretch.
    double worst = 0;
    QString worstCauses;

    void append(const Typing &more)
    {
        toMatches.insert(toMatches.end(), more.toMatches.begin(), more.toMatches.end());
        stretches.insert(stretches.end(), more.stretches.begin(), more.stretches.end());
        if (more.worst > worst) {
            worst = more.worst;
            worstCauses = more.worstCauses;
        }
    }
};

// Presses the key and lets the event loop run until the count shows the matches of the field's
// new text (worked out here first, untimed), then paints the panel.
void typeKey(ClipboardHistory &history, QLineEdit &field, QLabel &count, QWidget &panel, QChar c, Typing &typing)
{
    ClipQuery query;
    query.text = c.isNull() ? field.text().chopped(1) : field.text() + c;
    const QString expected = QString::number(history.results(query).size());
    StallMeter stalls;
    stalls.start();
    QElapsedTimer timer;
    timer.start();
    if (c.isNull())
        QTest::keyClick(&field, Qt::Key_Backspace);
    else
        QTest::keyClick(&field, c.toLatin1());
    QDeadlineTimer patience(10000);
    while (count.text() != expected && !patience.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    panel.repaint();
    typing.toMatches.push_back(BenchFigures::millisecondsOf(timer));
    QCoreApplication::processEvents(); // the meter's last beat
    const double stretch = stalls.stopMs();
    typing.stretches.push_back(stretch);
    if (stretch > typing.worst) {
        typing.worst = stretch;
        typing.worstCauses = QStringLiteral("key '%1' after \"%2\": %3")
                                 .arg(c.isNull() ? QStringLiteral("Backspace") : QString(c), query.text,
                                      stalls.causes(1));
    }
}

Typing typeWords(ClipboardHistory &history, QLineEdit &field, QLabel &count, QWidget &panel, const QString &words)
{
    Typing typing;
    for (QChar c : words)
        typeKey(history, field, count, panel, c, typing);
    for (qsizetype i = 0; i < words.size(); ++i)
        typeKey(history, field, count, panel, QChar(), typing);
    return typing;
}

void printTyping(const char *what, const Typing &typing, double goal)
{
    const std::vector<double> &times = typing.stretches;
    const double p95 = BenchFigures::percentile(times, 0.95);
    std::printf("%s: %zu keys; longest GUI-thread stretch per key: median %.2f ms, 95th percentile %.2f ms, worst "
                "%.2f ms (goal: 95th percentile %.0f ms at most: %s); key to painted matches: median %.2f ms, 95th "
                "percentile %.2f ms, worst %.2f ms\n",
                what, times.size(), BenchFigures::percentile(times, 0.5), p95,
                *std::max_element(times.begin(), times.end()), goal, qPrintable(BenchFigures::verdict(p95 <= goal)),
                BenchFigures::percentile(typing.toMatches, 0.5), BenchFigures::percentile(typing.toMatches, 0.95),
                *std::max_element(typing.toMatches.begin(), typing.toMatches.end()));
    if (p95 > goal)
        std::printf("the longest: %s\n", qPrintable(typing.worstCauses));
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    useBenchHome(home);
    QApplication application(argc, argv);
    const int rounds = BenchFigures::option(argc, argv, "--rounds", 3);
    SystemClock clock;
    NullClipboard board;
    Executors executors;
    const QString folder = home.path() + QStringLiteral("/Clipboard");

    {
        ClipboardHistory history(folder, board, executors, clock);
        history.setLimit(kClips + 1);
        for (int i = kClips - 1; i >= 0; --i) {
            if (i % (kClips / kPictures) == 0)
                history.record({ClipCandidate::fromImage(picture(i))});
            else
                history.record({ClipCandidate::fromText(text(i))});
        }
        history.flush();
    }

    ClipboardController controller(folder, board, executors, clock, {});
    controller.history().setLimit(kClips + 1);
    controller.show();
    ClipboardPanel &panel = *controller.panel();
    panel.repaint();
    wait(300);
    auto *field = panel.findChild<QLineEdit *>(QStringLiteral("searchField"));
    auto *list = panel.findChild<QListView *>(QStringLiteral("clipList"));
    auto *count = panel.findChild<QLabel *>(QStringLiteral("clipCount"));
    if (!field || !list || !count || list->model()->rowCount() != kClips) {
        std::fprintf(stderr, "the panel does not list the history\n");
        return 1;
    }
    std::printf("%d clips, %d of them pictures\n", kClips, kPictures);

    Typing typing;
    for (int round = 0; round < rounds; ++round)
        typing.append(typeWords(controller.history(), *field, *count, panel, QStringLiteral("quarterly resume 42")));
    printTyping("typing in the search field", typing, 16);

    // The timed save of the whole history, 0.5 s after a change, while the panel shows.
    {
        const QString file = folder + QStringLiteral("/history.json");
        const QDateTime before = QFileInfo(file).lastModified();
        wait(50);
        StallMeter saveStalls;
        saveStalls.start();
        QElapsedTimer saving;
        saving.start();
        controller.history().setTitle(controller.history().clips().first().id, QStringLiteral("Renamed"));
        while (QFileInfo(file).lastModified() == before && saving.elapsed() < 10000)
            wait(5);
        wait(20);
        const double saveStall = saveStalls.stopMs();
        std::printf("saving the history of %d clips 0.5 s after a change: on disk after %.0f ms; longest GUI-thread "
                    "stretch %.2f ms (goal: 16 ms at most: %s)\n",
                    kClips, BenchFigures::millisecondsOf(saving), saveStall,
                    qPrintable(BenchFigures::verdict(saveStall <= 16)));
        if (saveStall > 16)
            std::printf("%s\n", qPrintable(saveStalls.causes(1)));
    }

    // Scrolling: three rows a frame, top to bottom, pictures arriving as they are decoded.
    std::vector<double> frames;
    QScrollBar *bar = list->verticalScrollBar();
    bar->setValue(0);
    StallMeter scrollStalls;
    scrollStalls.start();
    QElapsedTimer whole;
    whole.start();
    while (bar->value() < bar->maximum()) {
        QElapsedTimer timer;
        timer.start();
        bar->setValue(bar->value() + 3 * 54);
        list->viewport()->repaint();
        frames.push_back(BenchFigures::millisecondsOf(timer));
        QCoreApplication::processEvents(); // decoded pictures come in between frames
    }
    const double scrollStall = scrollStalls.stopMs();
    const QString scrollCauses = scrollStalls.causes();
    const double p95 = BenchFigures::percentile(frames, 0.95);
    const double worst = *std::max_element(frames.begin(), frames.end());
    std::printf("scrolling the list, scroll to painted list: %zu frames, median %.2f ms, 95th percentile %.2f ms, "
                "worst %.2f ms, longest GUI-thread stretch %.2f ms (goal: 16 ms at most a frame: %s)\n",
                frames.size(), BenchFigures::percentile(frames, 0.5), p95, worst, scrollStall,
                qPrintable(BenchFigures::verdict(worst <= 16)));
    if (worst > 16)
        std::printf("%s\n", qPrintable(scrollCauses));
    wait(500);

    // Copies arriving while the panel shows, the list scrolled to its middle with a row focused:
    // each copy goes in at the top, the rows looked at stay where they are.
    {
        bar->setValue(bar->maximum() / 2);
        const QModelIndex focused = list->indexAt(list->viewport()->rect().center());
        list->setCurrentIndex(focused);
        const QString focusedTitle = focused.data(Qt::DisplayRole).toString();
        const QPoint focusedAt = list->visualRect(focused).topLeft();
        wait(100);
        std::vector<double> arrivals;
        StallMeter arrivalStalls;
        arrivalStalls.start();
        constexpr int kArrivals = 20;
        for (int i = 0; i < kArrivals; ++i) {
            QElapsedTimer timer;
            timer.start();
            controller.history().record({ClipCandidate::fromText(QStringLiteral("Arrived %1 while shown").arg(i))});
            QCoreApplication::processEvents();
            // Paints what the copy changed, as the window's own update request does.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
            arrivals.push_back(BenchFigures::millisecondsOf(timer));
        }
        const double arrivalStall = arrivalStalls.stopMs();
        const QModelIndex current = list->currentIndex();
        const bool keptRow = current.isValid() && current.data(Qt::DisplayRole).toString() == focusedTitle;
        const bool keptPlace = keptRow && list->visualRect(current).topLeft() == focusedAt;
        std::printf("%d copies arriving while the panel shows: copy to painted panel median %.2f ms, worst %.2f ms; "
                    "longest GUI-thread stretch %.2f ms (goal: 16 ms at most: %s); focused row %s, %s\n",
                    kArrivals, BenchFigures::percentile(arrivals, 0.5),
                    *std::max_element(arrivals.begin(), arrivals.end()), arrivalStall,
                    qPrintable(BenchFigures::verdict(arrivalStall <= 16)), keptRow ? "kept" : "lost",
                    keptPlace ? "rows looked at in place" : "rows looked at moved");
        if (arrivalStall > 16)
            std::printf("%s\n", qPrintable(arrivalStalls.causes()));
    }

    const ClipImageCache &images = controller.images();
    std::printf("pictures: decoded on the cache's worker threads; %.1f MB kept after scrolling past all %d "
                "(limit %.0f MB: %s)\n",
                double(images.keptBytes()) / 1e6, kPictures, double(ClipImageCache::defaultByteLimit) / 1e6,
                qPrintable(BenchFigures::verdict(images.keptBytes() <= ClipImageCache::defaultByteLimit)));

    // One copied log of 50 MB.
    const double before = BenchFigures::residentMB();
    QString copiedLog = log();
    StallMeter recordStalls;
    recordStalls.start();
    QElapsedTimer recording;
    recording.start();
    // As the recorder records it; the stretch is measured until the clip is listed and saved.
    QFuture<std::optional<Clip>> recorded;
    QTimer::singleShot(0, &controller,
                       [&] { recorded = controller.history().recordLater({ClipCandidate::fromText(copiedLog)}); });
    wait(10);
    while (!recorded.isFinished())
        wait(20);
    const double listedAfter = BenchFigures::millisecondsOf(recording);
    wait(int(ClipboardHistory::saveDelay.count()) + 1000);
    const double recordStall = recordStalls.stopMs();
    if (!recorded.result() || controller.history().clips().first().text->size() < kLogBytes) {
        std::fprintf(stderr, "the log was not recorded\n");
        return 1;
    }
    copiedLog.clear();
    std::printf("recording a 50 MB log: listed after %.0f ms; longest GUI-thread stretch %.1f ms, until it was "
                "listed and saved (goal: 50 ms at most: %s)\n",
                listedAfter, recordStall, qPrintable(BenchFigures::verdict(recordStall <= 50)));
    if (recordStall > 50)
        std::printf("%s\n", qPrintable(recordStalls.causes()));

    std::vector<double> searches;
    StallMeter searchStalls;
    searchStalls.start();
    for (const QString &query : {QStringLiteral("worker-3"), QStringLiteral("request 424242"),
                                 QStringLiteral("quarterly"), QStringLiteral("nothing-like-this"),
                                 QStringLiteral("handled 97 ms")}) {
        QElapsedTimer timer;
        timer.start();
        ClipQuery clipQuery;
        clipQuery.text = query;
        const qsizetype found = controller.history().results(clipQuery).size();
        searches.push_back(BenchFigures::millisecondsOf(timer));
        if (query == QStringLiteral("worker-3") && found != 1) {
            std::fprintf(stderr, "the search did not find the log\n");
            return 1;
        }
    }
    const double worstSearch = *std::max_element(searches.begin(), searches.end());
    const double searchStall = searchStalls.stopMs();
    QStringList each;
    for (double ms : searches)
        each.append(QString::number(ms, 'f', 1));
    std::printf("searching with the log among them: %zu searches (%s ms), worst %.1f ms (goal: 50 ms at most each: "
                "%s)\n",
                searches.size(), qPrintable(each.join(QStringLiteral(", "))), worstSearch,
                qPrintable(BenchFigures::verdict(worstSearch <= 50)));
    if (searchStall > 50)
        std::printf("%s\n", qPrintable(searchStalls.causes(1)));
    Typing logTyping;
    for (int round = 0; round < rounds; ++round)
        logTyping.append(typeWords(controller.history(), *field, *count, panel, QStringLiteral("quarterly resume 42")));
    printTyping("typing in the search field with the log among them", logTyping, 16);
    std::printf("resident memory: %.0f MB before the log, %.0f MB with it\n", before, BenchFigures::residentMB());
    return 0;
}
