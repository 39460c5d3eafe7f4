// The clipboard panel's history view over a full history: 5,000 clips, 500 of them pictures.
// Prints, each beside its goal:
// - typing into the search field, from the key press to the painted panel (95th percentile
//   16 ms at most);
// - scrolling the list a step at a time, from the scroll to the painted list (16 ms at most a
//   frame), with the pictures decoded off the GUI thread and the bytes the picture cache keeps
//   against its limit;
// - with one 50 MB text (a copied log) recorded among them: the longest time the GUI thread was
//   away from its events while the log was recorded (50 ms at most), each search over the
//   history then (50 ms at most), and the resident memory before and after.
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
#include <QImage>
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

// Builds a full history on disk, opens the real panel over it and drives the panel's search field
// and list as a user would, timing each step up to a forced repaint. The stages run in a fixed
// order on one controller: typing, scrolling, copies arriving, the picture cache's size, then the
// large log with searches and typing over it. Later stages rely on earlier ones, as the cache is
// read after the scroll has passed the pictures and the last searches need the log recorded.
// StallMeter runs beside the timers to catch GUI-thread holds that they miss. A missed goal is
// only printed; the program returns 1 when the setup or the log fails its check.
constexpr int kClips = 5000;
constexpr int kPictures = 500;
// Compared with QString::size(), which counts UTF-16 units. The log is plain ASCII, so this is 50
// MB as UTF-8 but about 100 MB in memory as a QString.
constexpr qsizetype kLogBytes = qsizetype(50) * 1000 * 1000;

// Runs an event loop rather than sleeping, so timers, paints and results from other threads still
// arrive during the wait.
void wait(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// Noise hardly compresses, so each PNG stays near its raw 480 * 300 * 3 = 432,000 bytes and is
// costly to decode. The seed makes the pictures differ from each other but stay the same from run
// to run.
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

// The words start at (i * 7) % 14, which is only ever 0 or 7, so clips 1 and 3 get the same ten
// words; the number in front is what keeps the texts different.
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
    // The loop stops at the first line that reaches the limit, so the text runs over by less than
    // one line; the spare 200 keeps that line from reallocating the whole buffer.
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

// Types the words and then deletes them with one Backspace per character, so a field that starts
// empty ends empty and the next round begins alike. Returns two times per character: the 19
// characters of "quarterly resume 42" give 38. The words must be Latin-1, since each key is sent
// as a single char.
std::vector<double> typeWords(QLineEdit &field, QWidget &panel, const QString &words)
{
    std::vector<double> times;
    for (QChar c : words) {
        QElapsedTimer timer;
        timer.start();
        QTest::keyClick(&field, c.toLatin1());
        // repaint() paints before it returns, which puts the painting inside the measured time;
        // update() would only queue it.
        panel.repaint();
        times.push_back(BenchFigures::millisecondsOf(timer));
    }
    for (qsizetype i = 0; i < words.size(); ++i) {
        QElapsedTimer timer;
        timer.start();
        QTest::keyClick(&field, Qt::Key_Backspace);
        panel.repaint();
        times.push_back(BenchFigures::millisecondsOf(timer));
    }
    return times;
}

// times must not be empty, because the result of max_element is dereferenced.
void printTyping(const char *what, const std::vector<double> &times, double goal)
{
    const double p95 = BenchFigures::percentile(times, 0.95);
    std::printf("%s: %zu keys, median %.2f ms, 95th percentile %.2f ms, worst %.2f ms (goal: 95th percentile "
                "%.0f ms at most: %s)\n",
                what, times.size(), BenchFigures::percentile(times, 0.5), p95,
                *std::max_element(times.begin(), times.end()), goal, qPrintable(BenchFigures::verdict(p95 <= goal)));
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    // Called before QApplication is constructed. home is declared first, so its folder outlives
    // all that uses it.
    useBenchHome(home);
    QApplication application(argc, argv);
    const int rounds = BenchFigures::option(argc, argv, "--rounds", 3);
    SystemClock clock;
    NullClipboard board;
    Executors executors;
    const QString folder = home.path() + QStringLiteral("/Clipboard");

    {
        // This history lives only in this block, so it is flushed and gone before the controller
        // opens the same folder.
        ClipboardHistory history(folder, board, executors, clock);
        // Leaves room for one clip beyond the generated ones.
        history.setLimit(kClips + 1);
        // Counts down so that clip 0 is recorded last and is the newest. kClips / kPictures is 10,
        // so clips 0, 10, 20 and so on are pictures.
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
    // Gives the event loop time to bring in the saved clips and fill the list before its rows are
    // counted below.
    wait(300);
    auto *field = panel.findChild<QLineEdit *>(QStringLiteral("searchField"));
    auto *list = panel.findChild<QListView *>(QStringLiteral("clipList"));
    if (!field || !list || list->model()->rowCount() != kClips) {
        std::fprintf(stderr, "the panel does not list the history\n");
        return 1;
    }
    std::printf("%d clips, %d of them pictures\n", kClips, kPictures);

    std::vector<double> typing;
    for (int round = 0; round < rounds; ++round) {
        // "resume" is typed without accents, as keys are sent as Latin-1 characters, while the
        // clips hold "résumé". Every generated text has both words, so the number is what narrows
        // the result.
        const std::vector<double> times = typeWords(*field, panel, QStringLiteral("quarterly resume 42"));
        typing.insert(typing.end(), times.begin(), times.end());
    }
    printTyping("typing in the search field, key to painted panel", typing, 16);

    // Scrolling: three rows a frame, top to bottom, pictures arriving as they are decoded.
    std::vector<double> frames;
    QScrollBar *bar = list->verticalScrollBar();
    bar->setValue(0);
    // Covers the whole loop, including the events handled between frames, which the timer of each
    // frame leaves out.
    StallMeter scrollStalls;
    scrollStalls.start();
    QElapsedTimer whole;
    whole.start();
    while (bar->value() < bar->maximum()) {
        QElapsedTimer timer;
        timer.start();
        // Moves 162 at a time. The scroll bar clamps the value to its maximum, so the last,
        // shorter step lands on it exactly and ends the loop.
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
    // Lets pictures still being decoded arrive now rather than in the next measurement.
    wait(500);

    // Copies arriving while the panel shows, the list scrolled to its middle with a row focused:
    // each copy goes in at the top, the rows looked at stay where they are.
    {
        bar->setValue(bar->maximum() / 2);
        const QModelIndex focused = list->indexAt(list->viewport()->rect().center());
        list->setCurrentIndex(focused);
        // The title and position are kept instead of the index, since a QModelIndex is not meant
        // to be held while rows are inserted. The position is read after setCurrentIndex(), which
        // may itself scroll the list.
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
        // Asked for again after the inserts and matched by title, not row number: a row that moves
        // from 2,500 to 2,520 after 20 copies still counts as kept. The place is compared only if
        // the row was kept.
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

    // Read after the scroll has gone through the whole list, when the cache has had the most
    // pictures to keep.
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
    // Started from the event loop, so the meter sees the call as part of an ordinary event. The
    // lambda refers to copiedLog and recorded, which must both outlive it.
    QTimer::singleShot(0, &controller,
                       [&] { recorded = controller.history().recordLater({ClipCandidate::fromText(copiedLog)}); });
    // A default-constructed QFuture already counts as finished, so the timer above has to fire and
    // assign the real one first; otherwise the loop below would end at once.
    wait(10);
    while (!recorded.isFinished())
        wait(20);
    // The future is polled every 20 ms, so this can be late by about that much.
    const double listedAfter = BenchFigures::millisecondsOf(recording);
    // Keeps the meter running past the delayed save, so that a hold caused by writing the log is
    // counted too.
    wait(int(ClipboardHistory::saveDelay.count()) + 1000);
    const double recordStall = recordStalls.stopMs();
    // The log is the latest copy and so must be first in the list, at its full length.
    if (!recorded.result() || controller.history().clips().first().text->size() < kLogBytes) {
        std::fprintf(stderr, "the log was not recorded\n");
        return 1;
    }
    // Drops the benchmark's own hold on the text, so the memory printed at the end is not raised
    // by it.
    copiedLog.clear();
    std::printf("recording a 50 MB log: listed after %.0f ms; longest GUI-thread stretch %.1f ms, until it was "
                "listed and saved (goal: 50 ms at most: %s)\n",
                listedAfter, recordStall, qPrintable(BenchFigures::verdict(recordStall <= 50)));
    if (recordStall > 50)
        std::printf("%s\n", qPrintable(recordStalls.causes()));

    std::vector<double> searches;
    StallMeter searchStalls;
    searchStalls.start();
    // The queries differ in where they match: "worker-3" occurs only in the log, "quarterly" in
    // the generated texts, and "nothing-like-this" was put in neither.
    for (const QString &query : {QStringLiteral("worker-3"), QStringLiteral("request 424242"),
                                 QStringLiteral("quarterly"), QStringLiteral("nothing-like-this"),
                                 QStringLiteral("handled 97 ms")}) {
        QElapsedTimer timer;
        timer.start();
        ClipQuery clipQuery;
        clipQuery.text = query;
        const qsizetype found = controller.history().results(clipQuery).size();
        searches.push_back(BenchFigures::millisecondsOf(timer));
        // One match is expected, however many lines of the log contain the word, because results
        // are counted in clips.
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
    // No events are handled between the searches, so their times can add up to one stretch: five
    // of 12 ms make 60 ms and print the causes, though each search meets its goal.
    if (searchStall > 50)
        std::printf("%s\n", qPrintable(searchStalls.causes(1)));
    // The field is empty again after the earlier rounds. These nine characters give 18 timed keys,
    // held to 50 ms instead of the 16 ms used without the log.
    std::vector<double> logTyping = typeWords(*field, panel, QStringLiteral("worker 42"));
    printTyping("typing in the search field with the log among them", logTyping, 50);
    std::printf("resident memory: %.0f MB before the log, %.0f MB with it\n", before, BenchFigures::residentMB());
    return 0;
}
