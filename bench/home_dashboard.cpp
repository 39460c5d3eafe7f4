// The home dashboard over a large library: how long the window waits for it.
//  - stores N file records (100,000 by default, `--files N`) in a library store in a temporary
//    data folder: documents, images, videos, audio and archives over three years, a few modified
//    this week, a tenth of them downloads from a handful of hosts and applications;
//  - times the view model's reload with its slow sections (statistics, recent files, downloads,
//    download groups, clean-up cards), which is where the dashboard's data comes from;
//  - times building the dashboard over the loaded model until its first frame is painted, and
//    meters the longest stretch the GUI thread stays away from its events from the start of the
//    building until the dashboard has filled in (a quarter second after its first frame, when the
//    pictures made after it have been painted).
//
// Runs offscreen unless QT_QPA_PLATFORM says otherwise. Options: --files N, --repeat N (10).
#include "app/LibraryViewModel.h"
#include "domain/IndexBatch.h"
#include "library/catalog/FileRepository.h"
#include "library/catalog/LibraryContainer.h"
#include "support/StallMeter.h"
#include "views/dashboard/HomeDashboardView.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QEvent>
#include <QTemporaryDir>
#include <QTimeZone>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

// Opens the reload to the bench, as the start-up task reaches it through restoreFolders().
class BenchLibraryModel : public LibraryViewModel
{
public:
    using LibraryViewModel::LibraryViewModel;
    using LibraryViewModel::reloadResults;
    using LibraryViewModel::setRoots;
};

// Notes when the watched widget's first frame has been painted: the widget itself may be
// covered by its children, so a paint of any of them tells.
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(QWidget *watched) : m_watched(watched) { qApp->installEventFilter(this); }
    ~PaintWatch() override { qApp->removeEventFilter(this); }

    bool painted = false;

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && object->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(object);
            if (widget == m_watched || m_watched->isAncestorOf(widget))
                painted = true;
        }
        return false;
    }

private:
    QWidget *m_watched;
};

struct Kind
{
    const char *extension;
    FileCategory category;
    const char *type;
    qint64 size;
};

const Kind kKinds[] = {
    {"pdf", FileCategory::documents, "com.adobe.pdf", 400'000},
    {"docx", FileCategory::documents, "org.openxmlformats.wordprocessingml.document", 90'000},
    {"jpg", FileCategory::images, "public.jpeg", 3'000'000},
    {"png", FileCategory::images, "public.png", 700'000},
    {"mp4", FileCategory::videos, "public.mpeg-4", 80'000'000},
    {"mp3", FileCategory::audio, "public.mp3", 7'000'000},
    {"zip", FileCategory::archives, "public.zip-archive", 20'000'000},
    {"deb", FileCategory::apps, "org.debian.deb-archive", 60'000'000},
};
const char *const kHosts[] = {"github.com", "example.org", "mail.example.com", "cdn.example.net", "files.example.io"};
const char *const kAgents[] = {"Firefox", "Google Chrome", "Thunderbird", "sharingd"};

void store(FileRepository &repository, int count)
{
    auto root =
        std::make_shared<FolderRoot>(QByteArray("bookmark"), QStringLiteral("Home"), QStringLiteral("/bench/home"));
    repository.insertRoot(root);
    repository.save();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    constexpr int kBatch = 5'000;
    for (int start = 0; start < count; start += kBatch) {
        IndexBatch batch;
        batch.rootID = root->id();
        batch.generation = 1;
        for (int i = start; i < std::min(count, start + kBatch); ++i) {
            const Kind &kind = kKinds[i % std::size(kKinds)];
            IndexedFile file;
            file.relativePath =
                QStringLiteral("folder %1/file %2.%3").arg(i / 20).arg(i).arg(QLatin1String(kind.extension));
            file.path = QStringLiteral("/bench/home/") + file.relativePath;
            file.displayName = file.relativePath.section(QLatin1Char('/'), -1);
            file.pathExtension = QString::fromLatin1(kind.extension);
            file.contentTypeIdentifier = QString::fromLatin1(kind.type);
            file.category = kind.category;
            file.byteSize = kind.size + (i % 997) * 1'000;
            // One file in a thousand was touched this week; the rest spread over three years.
            const qint64 age = i % 1000 == 0 ? (i / 1000) % 7 * 86'400 + 3'600 : qint64(i) * 947 % (3 * 365 * 86'400);
            file.modifiedAt = now.addSecs(-age);
            file.createdAt = file.modifiedAt;
            if (i % 10 == 3) {
                file.downloadSource = QString::fromLatin1(kHosts[i % std::size(kHosts)]);
                if (i % 30 != 3)
                    file.downloadAgent = QString::fromLatin1(kAgents[i % std::size(kAgents)]);
            }
            batch.files.append(file);
        }
        batch.totalSeen = std::min(count, start + kBatch);
        batch.isComplete = start + kBatch >= count;
        repository.upsert(batch);
    }
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The CPU time the calling thread has used, in milliseconds: less swayed by a busy machine
// than the time on the clock.
double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

struct Opening
{
    double firstPaint = 0;     // construction to the first painted frame
    double firstPaintCpu = 0;  // the GUI thread's CPU time in it
    double built = 0;          // the construction alone
    double longestStretch = 0; // the GUI thread's longest stretch until filled in
    QString causes;            // what the longest stretches ran
};

// Builds the dashboard, shows it, waits for its first painted frame and then lets it fill in;
// milliseconds.
Opening openDashboard(LibraryViewModel &model)
{
    Opening opening;
    StallMeter meter;
    meter.start();
    QElapsedTimer timer;
    timer.start();
    const double cpuStart = threadCpuMs();
    HomeDashboardView view(model, model, model, model.shelf());
    opening.built = double(timer.nsecsElapsed()) / 1e6;
    view.resize(1280, 860);
    {
        PaintWatch watch(&view);
        view.show();
        while (!watch.painted)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        opening.firstPaint = double(timer.nsecsElapsed()) / 1e6;
        opening.firstPaintCpu = threadCpuMs() - cpuStart;
    }
    QElapsedTimer filling;
    filling.start();
    while (filling.elapsed() < 250)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    opening.longestStretch = meter.stopMs();
    opening.causes = meter.causes();
    return opening;
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    for (const char *name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"})
        qputenv(name, home.filePath(QString::fromLatin1(name)).toUtf8());
    QApplication app(argc, argv);

    int files = 100'000;
    int repeat = 10;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == u"--files")
            files = args[i + 1].toInt();
        else if (args[i] == u"--repeat")
            repeat = std::max(1, args[i + 1].toInt());
    }

    LibraryContainer opened = LibraryContainer::open(home.filePath(QStringLiteral("data")));
    {
        FileRepository repository(*opened.container);
        QElapsedTimer timer;
        timer.start();
        store(repository, files);
        std::printf("stored %d records in %.1f s\n", files, double(timer.elapsed()) / 1000);
    }

    BenchLibraryModel model;
    model.attach(*opened.container);
    std::vector<double> reloads;
    for (int run = 0; run < repeat; ++run) {
        QElapsedTimer timer;
        timer.start();
        QCoro::waitFor(model.reloadResults(true));
        reloads.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::printf("reload with slow sections: median %.1f ms, first %.1f ms (%lld recent, %lld downloads, %lld apps, "
                "%lld clean-up cards)\n",
                median(reloads), reloads.front(), qint64(model.recentPreviews().size()),
                qint64(model.recentDownloads().size()), qint64(model.downloadApps().size()),
                qint64(model.cleanupCards().size()));

    // The first opening also pays what the process does once (icon theme, fonts, symbols).
    std::vector<double> opens, opensCpu, builds, stretches;
    QString firstCauses;
    for (int run = 0; run < repeat; ++run) {
        const Opening opening = openDashboard(model);
        if (run == 0)
            firstCauses = opening.causes;
        opens.push_back(opening.firstPaint);
        opensCpu.push_back(opening.firstPaintCpu);
        builds.push_back(opening.built);
        stretches.push_back(opening.longestStretch);
    }
    std::printf("dashboard construction to first paint: first %.1f ms (built in %.1f ms), then median %.1f ms "
                "(built in %.1f ms), longest %.1f ms (goal: no visible pause, under 100 ms)\n",
                opens.front(), builds.front(), median(opens), median(builds),
                *std::max_element(opens.begin(), opens.end()));
    std::printf("GUI thread's CPU time in it: first %.1f ms, then median %.1f ms\n", opensCpu.front(),
                median(opensCpu));
    std::printf("longest GUI-thread stretch while it fills: first %.1f ms, then median %.1f ms, longest %.1f ms "
                "(goal: at most 50 ms)\n",
                stretches.front(), median(stretches), *std::max_element(stretches.begin(), stretches.end()));
    if (!firstCauses.isEmpty())
        std::printf("the first open's longest stretches:\n%s\n", qPrintable(firstCauses));
    return 0;
}
