// The library window's frame at scale: a library of 100,000 files (`--files N` for another
// count) in an in-memory store with a full-text index, the frame shown offscreen on All Files,
// and a search typed into its field one key at a time, as a person types it. Prints, for every
// key, the time from the key press to the frame having painted it, and for the whole phrase the
// time from its last key to the results and chips being painted (the search's 0.2 s pause
// included).
//
// Options: --files N, --phrase TEXT, --repeat N (typings of the phrase, 5 by default).
#include "app/LibraryViewModel.h"
#include "domain/IndexBatch.h"
#include "library/catalog/FileRepository.h"
#include "library/catalog/LibraryContainer.h"
#include "library/search/SearchIndexService.h"
#include "store/ModelContainer.h"
#include "views/shell/LibrarySplitView.h"

#include "support/BenchExecutors.h"
#include "support/BenchFigures.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Opens what a window's start-up would do: show the stored roots and load the results.
class BenchLibraryModel : public LibraryViewModel
{
public:
    using LibraryViewModel::LibraryViewModel;
    using LibraryViewModel::reloadResults;
    using LibraryViewModel::setRoots;
};

const char *const kWords[] = {"invoice", "report", "budget", "notes",   "letter", "contract", "receipt",
                              "tax",     "resume", "plan",   "summary", "travel", "manual",   "recipe"};
const char *const kExtensions[] = {"pdf", "docx", "txt", "jpg", "png", "mp4", "zip", "mp3"};
const FileCategory kCategories[] = {FileCategory::documents, FileCategory::documents, FileCategory::documents,
                                    FileCategory::images,    FileCategory::images,    FileCategory::videos,
                                    FileCategory::archives,  FileCategory::audio};

IndexBatch makeBatch(const QUuid &rootID, int fileCount)
{
    IndexBatch batch;
    batch.rootID = rootID;
    batch.generation = 1;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < fileCount; ++i) {
        const int kind = i % 8;
        IndexedFile file;
        file.displayName = QStringLiteral("%1 %2 %3.%4")
                               .arg(QLatin1String(kWords[i % 14]), QLatin1String(kWords[(i / 14) % 14]))
                               .arg(i)
                               .arg(QLatin1String(kExtensions[kind]));
        file.relativePath = QStringLiteral("%1/%2").arg(i / 20).arg(file.displayName);
        file.path = QStringLiteral("/home/me/Library/") + file.relativePath;
        file.pathExtension = QLatin1String(kExtensions[kind]);
        file.contentTypeIdentifier = QStringLiteral("public.data");
        file.category = kCategories[kind];
        file.byteSize = 1'000 + qint64(i) * 997 % 50'000'000;
        file.modifiedAt = now.addSecs(-qint64(i) * 900);
        file.createdAt = file.modifiedAt;
        batch.files.append(file);
    }
    batch.totalSeen = fileCount;
    batch.isComplete = true;
    return batch;
}

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5))];
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int fileCount = 100'000;
    int repeat = 5;
    QString phrase = QStringLiteral("invoice pdf over 1 mb");
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--files"))
            fileCount = args[++i].toInt();
        else if (args[i] == QLatin1String("--phrase"))
            phrase = args[++i];
        else if (args[i] == QLatin1String("--repeat"))
            repeat = args[++i].toInt();
    }

    QTemporaryDir scratch;
    std::fprintf(stderr, "Storing and indexing %d files...\n", fileCount);
    std::unique_ptr<ModelContainer> container = LibraryContainer::inMemory();
    FileRepository repository(*container);
    auto root = std::make_shared<FolderRoot>(QByteArray("bookmark"), QStringLiteral("Library"),
                                             QStringLiteral("/home/me/Library"));
    repository.insertRoot(root);
    repository.save();
    const FileRepository::Records records = repository.upsert(makeBatch(root->id(), fileCount));
    SearchIndexService index(benchIndexQueue(), scratch.filePath(QStringLiteral("search.sqlite")));
    QList<SearchIndexService::Document> documents;
    for (const auto &record : records)
        documents.append({record->id(), record->normalizedPath(), record->displayName(), QString(), QString()});
    QCoro::waitFor(index.upsertBatch(documents));

    LibraryEnvironment environment;
    environment.searchIndex = &index;
    BenchLibraryModel model(environment);
    model.attach(*container);
    model.setRoots(repository.allRoots());
    QCoro::waitFor(model.reloadResults(true));

    LibrarySplitView view(model);
    view.resize(1280, 820);
    view.show();
    model.selectCategory(FileCategory::all);
    if (!QTest::qWaitFor([&] { return !model.files().isEmpty(); }, 60'000)) {
        std::fprintf(stderr, "All Files never showed any file\n");
        return 1;
    }
    // The list may be capped below the library's size.
    const qsizetype shown = model.files().size();
    std::printf("files shown: %lld\n", static_cast<long long>(model.files().size()));
    QLineEdit *search = view.searchField();
    search->setFocus();

    std::vector<double> keys;
    std::vector<double> settles;
    for (int run = 0; run < repeat; ++run) {
        search->clear();
        if (!QTest::qWaitFor([&] { return model.files().size() == shown && model.chips().isEmpty(); }, 60'000)) {
            std::fprintf(stderr, "Clearing the search never showed every file again\n");
            return 1;
        }
        QElapsedTimer timer;
        for (const QChar ch : phrase) {
            timer.start();
            QTest::keyClick(search, ch.toLatin1());
            view.repaint();
            keys.push_back(BenchFigures::millisecondsOf(timer));
        }
        // From the last key to the results of the whole phrase on screen.
        timer.start();
        QSignalSpy chips(&model, &LibraryViewModel::chipsChanged);
        QSignalSpy files(&model, &LibraryViewModel::filesChanged);
        if (!QTest::qWaitFor([&] { return !chips.isEmpty() && !files.isEmpty(); }, 60'000)) {
            std::fprintf(stderr, "The search never finished\n");
            return 1;
        }
        view.repaint();
        settles.push_back(BenchFigures::millisecondsOf(timer));
        std::printf("run %d: %lld results for \"%s\"\n", run + 1, static_cast<long long>(model.files().size()),
                    qPrintable(phrase));
    }
    std::printf("key press to painted frame: median %.2f ms, 95th percentile %.2f ms, worst %.2f ms "
                "(goal: under 16 ms)\n",
                percentile(keys, 0.5), percentile(keys, 0.95), *std::max_element(keys.begin(), keys.end()));
    std::printf("last key to painted results (0.2 s pause included): median %.1f ms, worst %.1f ms\n",
                percentile(settles, 0.5), *std::max_element(settles.begin(), settles.end()));
    return 0;
}
