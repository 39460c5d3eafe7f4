// Typing in the library's search field at scale, through the real view model:
//  - makes a tree of sparse files with document, photo, music, screenshot and download names
//    and three years of dates (100,000 files in 5,000 folders by default, `--files N` for
//    another count), or takes `--tree DIR`;
//  - adds it as a library folder and waits until the scan has stored and indexed every file;
//  - types each phrase key by key as a person does (a key every 40 ms, so only the last text
//    is parsed) and times the debounced parse up to the new result list, per phrase;
//  - times the pieces of such a reload alone (parse, full-text search, query, statistics), per
//    phrase, to show where the time goes;
//  - clears the derived content and waits for the index to be rebuilt, measuring the longest
//    stretch the GUI thread spent away from its event loop, with what ran in the longest ones,
//    and the progress notices shown.
//
// Options: --files N, --tree DIR, --repeat N (rounds over the phrases, 10 by default).
#include "app/LibraryViewModel.h"
#include "domain/Calendar.h"
#include "library/catalog/FileRepository.h"
#include "library/catalog/LibraryContainer.h"
#include "library/scan/ResolvedFolder.h"
#include "library/search/QueryParser.h"
#include "library/search/SearchIndexService.h"
#include "platform/fs/Bookmark.h"
#include "support/BenchExecutors.h"
#include "support/BenchFigures.h"
#include "support/StallMeter.h"
#include "library/search/ParsedQuery.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using BenchFigures::percentile;

namespace {

const char *const kWords[] = {"invoice", "report",    "budget",  "notes", "letter", "contract", "receipt",
                              "tax",     "resume",    "meeting", "plan",  "draft",  "summary",  "proposal",
                              "travel",  "insurance", "bank",    "lease", "manual", "recipe"};
const char *const kExtensions[] = {"pdf", "docx", "txt", "jpg", "png", "mp3", "mp4", "zip", "deb", "xlsx"};

// Makes `count` sparse files under `root`, 20 a folder, deterministically.
void makeTree(const QString &root, int count)
{
    quint64 state = 20240601;
    const auto next = [&state] {
        quint64 z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    };
    const qint64 now = QDateTime(QDate::currentDate(), QTime(), QTimeZone::utc()).toSecsSinceEpoch();
    const qint64 threeYears = qint64(3) * 365 * 86400;
    for (int n = 0; n < count; ++n) {
        const int folder = n / 20;
        const QString dir = root
            + QStringLiteral("/%1/%2 %3")
                  .arg(QLatin1String(kWords[folder % 20]))
                  .arg(folder)
                  .arg(QLatin1String(kWords[(folder / 20) % 20]));
        if (n % 20 == 0)
            QDir().mkpath(dir);
        const char *extension = kExtensions[next() % std::size(kExtensions)];
        const QString name = QStringLiteral("%1 %2 %3.%4")
                                 .arg(QLatin1String(kWords[next() % 20]), QLatin1String(kWords[next() % 20]))
                                 .arg(n)
                                 .arg(QLatin1String(extension));
        const QByteArray path = QFile::encodeName(dir + u'/' + name);
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0)
            continue;
        // Log-uniform sizes from 1 KB to 100 MB.
        const double exponent = 3 + double(next() % 5000) / 1000.0;
        if (::ftruncate(fd, off_t(std::pow(10.0, exponent))) != 0)
            std::perror("ftruncate");
        const qint64 mtime = now - qint64(next() % quint64(threeYears));
        const timespec times[2] = {{mtime, 0}, {mtime, 0}};
        ::futimens(fd, times);
        ::close(fd);
    }
}

// Runs the event loop until `done` holds (checked every millisecond) or `limitMs` passed.
template <typename Done>
bool runUntil(Done done, int limitMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

const char *const kPhrases[] = {
    "invoice",
    "tax receipt",
    "pdfs",
    "over 10 mb",
    "last week",
    "budget pdf",
    "zips over 1 mb",
    "report",
    "pdfs from last week over 5 mb",
    "images",
    "meeting notes 2024",
    "in",
    "xylophonequartz",
    "documents under 100 kb",
    "travel last 30 days",
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    int fileCount = 100'000;
    int repeat = 10;
    QString treePath;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--files"))
            fileCount = args[++i].toInt();
        else if (args[i] == QLatin1String("--tree"))
            treePath = args[++i];
        else if (args[i] == QLatin1String("--repeat"))
            repeat = args[++i].toInt();
    }

    QTemporaryDir scratch(QDir::tempPath() + QStringLiteral("/kavvo-typing-XXXXXX"));
    if (treePath.isEmpty())
        treePath = scratch.path() + QStringLiteral("/home");
    if (!QDir(treePath).exists()) {
        std::fprintf(stderr, "Making %d files under %s...\n", fileCount, qPrintable(treePath));
        makeTree(treePath, fileCount);
    }
    const QString dataFolder = scratch.path() + QStringLiteral("/data");
    QDir().mkpath(dataFolder);

    LibraryContainer library = LibraryContainer::open(dataFolder);
    SearchIndexService index(benchIndexQueue(), dataFolder + QStringLiteral("/search.sqlite"));
    LibraryEnvironment environment;
    environment.searchIndex = &index;
    LibraryViewModel model(environment);
    model.attach(*library.container);

    std::fprintf(stderr, "Adding the folder...\n");
    QElapsedTimer addTimer;
    addTimer.start();
    QCoro::waitFor(
        model.addFolder({QUrl::fromLocalFile(treePath), *Bookmark::create(treePath), QFileInfo(treePath).fileName()}));
    runUntil([&] { return !model.isIndexing(); }, 30 * 60'000);
    const double addSeconds = double(addTimer.elapsed()) / 1000.0;
    const qint64 stored = model.count(FileCategory::all);

    // Typing: a key every 40 ms, then the pause that lets the debounced search run.
    QElapsedTimer clock;
    clock.start();
    qint64 parsedAt = -1;
    qint64 filesAt = -1;
    QObject::connect(&model, &LibraryViewModel::parsedQueryChanged, [&] { parsedAt = clock.nsecsElapsed(); });
    QObject::connect(&model, &LibraryViewModel::filesChanged, [&] { filesAt = clock.nsecsElapsed(); });
    constexpr size_t phraseCount = std::size(kPhrases);
    std::vector<std::vector<double>> times(phraseCount);
    std::vector<qsizetype> results(phraseCount);
    std::vector<double> all;
    for (int round = 0; round < repeat; ++round) {
        for (size_t p = 0; p < phraseCount; ++p) {
            const QString phrase = QString::fromUtf8(kPhrases[p]);
            // A different list before each phrase, so the phrase's own list is always new.
            model.clearFilters();
            model.selectCategory(round % 2 ? FileCategory::images : FileCategory::audio);
            runUntil([] { return false; }, 30);
            model.selectCategory(FileCategory::all);
            for (qsizetype n = 1; n <= phrase.size(); ++n) {
                model.updateSearch(phrase.left(n));
                runUntil([] { return false; }, 40);
            }
            parsedAt = filesAt = -1;
            if (!runUntil([&] { return parsedAt >= 0 && filesAt > parsedAt; }, 10'000)) {
                std::fprintf(stderr, "no new list for \"%s\"\n", kPhrases[p]);
                continue;
            }
            const double ms = double(filesAt - parsedAt) / 1e6;
            times[p].push_back(ms);
            all.push_back(ms);
            results[p] = model.files().size();
            runUntil([] { return false; }, 20);
        }
    }
    std::printf("\n%lld files stored and indexed in %.1f s\n\n", qlonglong(stored), addSeconds);
    std::printf("%-34s %8s %8s %8s\n", "phrase (debounced parse -> files)", "results", "p50 ms", "p95 ms");
    for (size_t p = 0; p < phraseCount; ++p)
        std::printf("%-34s %8lld %8.1f %8.1f\n", kPhrases[p], qlonglong(results[p]), percentile(times[p], 0.5),
                    percentile(times[p], 0.95));
    const double p95 = percentile(all, 0.95);
    std::printf("%-34s %8s %8.1f %8.1f   goal p95 <= 30 ms: %s\n", "all phrases", "", percentile(all, 0.5), p95,
                p95 <= 30 ? "met" : "NOT met");

    // Where the time of one reload goes, piece by piece, on the GUI thread.
    {
        FileRepository repository(*library.container);
        std::vector<double> parse, fullText, query, sections;
        std::vector<std::vector<double>> phraseFullText(phraseCount), phraseQuery(phraseCount);
        // The full-text ranking of the phrase's words, none when it has no words or no match.
        const auto rankedIDs = [&index](const ParsedQuery &parsed) -> std::optional<QList<QUuid>> {
            if (parsed.keywords.isEmpty())
                return std::nullopt;
            QList<QUuid> ranked;
            for (const auto &hit : QCoro::waitFor(index.search(parsed.keywords.join(u' '), 400)))
                ranked.append(hit.fileID);
            if (ranked.isEmpty())
                return std::nullopt;
            return ranked;
        };
        for (int round = 0; round < repeat; ++round) {
            for (size_t p = 0; p < phraseCount; ++p) {
                const char *text = kPhrases[p];
                QElapsedTimer timer;
                timer.start();
                const ParsedQuery parsed = QueryParser::parse(QString::fromUtf8(text));
                parse.push_back(double(timer.nsecsElapsed()) / 1e6);
                timer.start();
                const std::optional<QList<QUuid>> ranked = rankedIDs(parsed);
                fullText.push_back(double(timer.nsecsElapsed()) / 1e6);
                phraseFullText[p].push_back(fullText.back());
                const QDateTime cutoff =
                    FileRepository::recentCutoff(QDateTime::currentDateTimeUtc(), Calendar::current());
                timer.start();
                repository.query(FileCategory::all, parsed, SortOption::modifiedDescending, cutoff,
                                 FileRepository::defaultResultLimit, ranked);
                query.push_back(double(timer.nsecsElapsed()) / 1e6);
                phraseQuery[p].push_back(query.back());
                timer.start();
                repository.libraryStats(cutoff);
                repository.shelfPreviews(4);
                repository.recentFiles(24, cutoff);
                sections.push_back(double(timer.nsecsElapsed()) / 1e6);
            }
        }
        std::printf("\n%-34s %17s %17s\n", "the same pieces alone, per phrase", "full-text p50/p95", "query p50/p95");
        for (size_t p = 0; p < phraseCount; ++p)
            std::printf("%-34s %8.1f %8.1f %8.1f %8.1f\n", kPhrases[p], percentile(phraseFullText[p], 0.5),
                        percentile(phraseFullText[p], 0.95), percentile(phraseQuery[p], 0.5),
                        percentile(phraseQuery[p], 0.95));
        std::printf("\npieces, p50 / p95 ms: parse %.2f / %.2f, full-text %.1f / %.1f, query %.1f / %.1f, "
                    "statistics and previews %.1f / %.1f\n",
                    percentile(parse, 0.5), percentile(parse, 0.95), percentile(fullText, 0.5),
                    percentile(fullText, 0.95), percentile(query, 0.5), percentile(query, 0.95),
                    percentile(sections, 0.5), percentile(sections, 0.95));
        // A pasted megabyte of phrase: parsed, searched and queried as the debounce would.
        {
            const QString pasted = QStringLiteral("invoice report over 5 mb from last week ").repeated(25'000);
            std::vector<double> pastedParse, pastedSearch;
            for (int round = 0; round < repeat; ++round) {
                QElapsedTimer timer;
                timer.start();
                const ParsedQuery parsed = QueryParser::parse(pasted);
                pastedParse.push_back(double(timer.nsecsElapsed()) / 1e6);
                timer.start();
                const std::optional<QList<QUuid>> ranked = rankedIDs(parsed);
                const QDateTime cutoff =
                    FileRepository::recentCutoff(QDateTime::currentDateTimeUtc(), Calendar::current());
                repository.query(FileCategory::all, parsed, SortOption::modifiedDescending, cutoff,
                                 FileRepository::defaultResultLimit, ranked);
                pastedSearch.push_back(double(timer.nsecsElapsed()) / 1e6);
            }
            std::printf("pasted %lld-character phrase, p50 / p95 ms: parse %.2f / %.2f, search and query "
                        "%.1f / %.1f\n",
                        qlonglong(pasted.size()), percentile(pastedParse, 0.5), percentile(pastedParse, 0.95),
                        percentile(pastedSearch, 0.5), percentile(pastedSearch, 0.95));
        }
        QElapsedTimer timer;
        timer.start();
        repository.clearDerivedContent();
        const double clearMs = double(timer.nsecsElapsed()) / 1e6;
        timer.start();
        repository.allAvailableFiles();
        std::printf("clearing recognised text from the store %.1f ms; reading every available record %.1f ms\n",
                    clearMs, double(timer.nsecsElapsed()) / 1e6);
    }

    // Clearing the derived content and rebuilding the index.
    int progressNotices = 0;
    QObject::connect(&model, &LibraryViewModel::indexingMessageChanged, [&] {
        if (model.indexingMessage())
            ++progressNotices;
    });
    model.clearFilters();
    runUntil([] { return false; }, 200);
    StallMeter stalls;
    stalls.start();
    QElapsedTimer clearTimer;
    clearTimer.start();
    bool cleared = false;
    [](LibraryViewModel &model, bool &cleared) -> QCoro::Task<> {
        co_await model.clearCaches();
        cleared = true;
    }(model, cleared);
    runUntil([&] { return cleared && !model.isIndexing(); }, 30 * 60'000);
    const double stall = stalls.stopMs();
    const qsizetype hits = QCoro::waitFor(index.search(QStringLiteral("invoice"), 1'000'000)).size();
    std::printf("\nclear derived content and rebuild: %.1f s, %d progress notices, %lld \"invoice\" hits after\n",
                double(clearTimer.elapsed()) / 1000.0, progressNotices, qlonglong(hits));
    std::printf("longest GUI-thread stretch while clearing and rebuilding: %.0f ms   goal <= 50 ms: %s\n", stall,
                stall <= 50 ? "met" : "NOT met");
    std::printf("%s", qPrintable(stalls.causes()));
    std::printf("status: %s\n", qPrintable(model.statusMessage().value_or(QStringLiteral("-"))));
    return 0;
}
