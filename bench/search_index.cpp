// The full-text index at library size: 100,000 documents written in scan batches of 150, then
// the one- and two-word prefix searches a person types, and long pasted texts, each through the
// service's own thread as the library calls it (limit 400). Reports the p50 and p95 latency of
// each query.
//
// --index FILE searches a copy of an index another run made (library_at_scale --data DIR keeps
// one) instead of the generated corpus.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <string_view>
#include <vector>

#include "domain/TimeOrderedUuid.h"
#include "library/search/SearchIndexService.h"
#include "store/SqliteDatabase.h"
#include "support/BenchExecutors.h"

namespace {

constexpr int kDocuments = 100000;
// The corpus does not divide evenly into batches: 100,000 / 150 gives 666 full batches and a last
// one of 100 documents.
constexpr int kBatchSize = 150;

using Clock = std::chrono::steady_clock;

// The order matters: pick() favours the front of the list. With 163 words, "invoice" at index 0
// takes about 7.8% of the draws, "report" at index 1 about 3.2% and "wireframe" at index 150 about
// 0.3%. Moving or adding words changes how many documents the queries below match.
const char *const kWords[] = {
    "invoice",      "report",       "screenshot", "photo",        "meeting",   "notes",     "receipt",   "contract",
    "draft",        "final",        "budget",     "summary",      "project",   "design",    "mockup",    "tax",
    "return",       "statement",    "bank",       "travel",       "ticket",    "boarding",  "pass",      "resume",
    "letter",       "scan",         "passport",   "holiday",      "family",    "birthday",  "party",     "recipe",
    "manual",       "guide",        "slides",     "keynote",      "quarterly", "annual",    "plan",      "roadmap",
    "sprint",       "backlog",      "release",    "build",        "archive",   "backup",    "export",    "import",
    "data",         "chart",        "diagram",    "sketch",       "logo",      "banner",    "poster",    "flyer",
    "brochure",     "catalog",      "price",      "list",         "order",     "shipping",  "label",     "payslip",
    "salary",       "insurance",    "policy",     "claim",        "medical",   "lab",       "results",   "lease",
    "apartment",    "rent",         "utility",    "electricity",  "water",     "internet",  "phone",     "mobile",
    "car",          "repair",       "service",    "warranty",     "purchase",  "quote",     "estimate",  "proposal",
    "agreement",    "terms",        "conditions", "privacy",      "notice",    "minutes",   "agenda",    "schedule",
    "calendar",     "timetable",    "itinerary",  "hotel",        "booking",   "flight",    "train",     "map",
    "directions",   "wedding",      "invitation", "card",         "thank",     "you",       "gift",      "wishlist",
    "shopping",     "groceries",    "menu",       "restaurant",   "review",    "feedback",  "survey",    "form",
    "application",  "certificate",  "diploma",    "transcript",   "course",    "lecture",   "homework",  "assignment",
    "thesis",       "paper",        "article",    "chapter",      "book",      "ebook",     "novel",     "poem",
    "song",         "lyrics",       "music",      "album",        "cover",     "video",     "clip",      "trailer",
    "interview",    "podcast",      "episode",    "presentation", "demo",      "prototype", "wireframe", "spec",
    "requirements", "architecture", "database",   "server",       "config",    "settings",  "install",   "setup",
    "readme",       "changelog",    "license",
};
// Extensions, folders and hosts are drawn evenly, without the skew that pick() gives the words.
const char *const kExtensions[] = {"pdf", "png", "jpg", "docx", "xlsx", "zip", "txt", "heic", "mov", "key"};
const char *const kFolders[] = {"Downloads",
                                "Documents",
                                "Pictures/Screenshots",
                                "Desktop",
                                "Documents/Work",
                                "Documents/Taxes/2023",
                                "Documents/Taxes/2024",
                                "Projects/website",
                                "Projects/app"};
const char *const kHosts[] = {"github.com",      "mail.google.com",         "drive.google.com",     "www.dropbox.com",
                              "files.slack.com", "www.bank-online.example", "invoices.example.org", "cdn.example.net"};

// Skewed towards the first words, as real names are.
const char *pick(std::mt19937 &random, const char *const *items, size_t count)
{
    // Squaring a draw from [0, 1) pushes it towards zero. For 10 items, u = 0.5 gives 0.25 × 10,
    // so index 2, and u = 0.9 gives index 8; half of all draws land in the first quarter of the
    // list. The list must not be empty, since even index 0 would then be out of range.
    const double u = std::uniform_real_distribution<double>(0, 1)(random);
    return items[static_cast<size_t>(u * u * static_cast<double>(count))];
}

// Builds the documents in memory, choosing the kind of name, the folder, the body and the source
// independently of one another. A camera name can therefore carry recognised text, and a
// spreadsheet can lack a source.
std::vector<SearchIndexService::Document> makeCorpus()
{
    // The fixed seed makes a build draw the same names, folders, texts and hosts on each run, so
    // timings of separate runs compare like with like. Adding or removing a draw shifts everything
    // generated after it. The ids do not come from this generator.
    std::mt19937 random(20240501);
    std::vector<SearchIndexService::Document> documents;
    documents.reserve(kDocuments);
    for (int n = 0; n < kDocuments; ++n) {
        QString name;
        // Of ten equally likely values, two give camera names, one a screenshot, one a hexadecimal
        // name, and the other six a name made of words.
        switch (random() % 10) {
        case 0: // camera and scanner names
        case 1:
            // The number is padded to four digits, so 37 becomes IMG_0037.HEIC. About 20,000
            // documents share these 10,000 possible names, so duplicates are expected, sometimes
            // even in the same folder; the id is what tells such documents apart.
            name = QStringLiteral("IMG_%1.HEIC").arg(random() % 10000, 4, 10, QLatin1Char('0'));
            break;
        case 2:
            // Years run from 2018 to 2025. Days stop at 28 so that the date exists in any month,
            // February included.
            name = QStringLiteral("Screenshot 20%1-%2-%3 at %4.%5.%6.png")
                       .arg(18 + random() % 8)
                       .arg(1 + random() % 12, 2, 10, QLatin1Char('0'))
                       .arg(1 + random() % 28, 2, 10, QLatin1Char('0'))
                       .arg(random() % 24, 2, 10, QLatin1Char('0'))
                       .arg(random() % 60, 2, 10, QLatin1Char('0'))
                       .arg(random() % 60, 2, 10, QLatin1Char('0'));
            break;
        case 3:
            // A 32-bit draw written in base 16 without padding gives at most eight digits. Such
            // names add many distinct terms that hold no word from the list.
            name = QStringLiteral("%1.%2").arg(QString::number(random(), 16),
                                               QString::fromLatin1(kExtensions[random() % std::size(kExtensions)]));
            break;
        default: { // named by a person
            // One to three words, and the same word may come up twice in a name.
            const int words = 1 + static_cast<int>(random() % 3);
            QStringList parts;
            for (int w = 0; w < words; ++w)
                parts.append(QString::fromLatin1(pick(random, kWords, std::size(kWords))));
            // Half of these names get a year from 2015 to 2024. That puts a given year, such as
            // the 2023 searched for below, in about 60% × 50% × 10% = 3% of all names, before
            // screenshots are counted.
            if (random() % 2)
                parts.append(QString::number(2015 + random() % 10));
            if (random() % 4 == 0)
                parts.append(QString::number(random() % 1000));
            // The separator is drawn once for the whole name, giving "tax report 2023.pdf" or
            // "tax-report-2023.pdf" but no mixture of the two.
            name = parts.join(QLatin1Char(random() % 2 ? ' ' : '-')) + QLatin1Char('.')
                + QString::fromLatin1(kExtensions[random() % std::size(kExtensions)]);
        }
        }
        const QString path = QStringLiteral("/home/ada/")
            + QString::fromLatin1(kFolders[random() % std::size(kFolders)]) + QLatin1Char('/') + name;
        QString body;
        // About 10,000 documents get a body of 20 words from the same skewed list, so a word query
        // can match a document whose name lacks the word.
        if (random() % 10 == 0) { // recognised text of an image
            QStringList text;
            for (int w = 0; w < 20; ++w)
                text.append(QString::fromLatin1(pick(random, kWords, std::size(kWords))));
            body = text.join(QLatin1Char(' '));
        }
        // About a third of the documents have a source host; the rest carry a null string.
        const QString source =
            random() % 3 == 0 ? QString::fromLatin1(kHosts[random() % std::size(kHosts)]) : QString();
        // The store names new records by time, so a scan's files have ascending ids.
        documents.push_back({TimeOrderedUuid::create(), path, name, body, source});
    }
    return documents;
}

// Members are destroyed in reverse order, so the service goes before the folder that holds its
// database is removed. Keep dir declared first.
struct Index
{
    QTemporaryDir dir;
    std::unique_ptr<SearchIndexService> service;
};

// Must be set before the first call of filledIndex(), which reads it once; a later change has no
// effect. Empty means the generated corpus.
QString givenIndex; // --index FILE

// The index is built on the first call and shared by all the search benchmarks, so the corpus is
// written at most once per run, and not at all when only the write benchmarks are selected.
// Callers reach it before their timed loop, which keeps the fill out of the measurements.
Index &filledIndex()
{
    static Index index = [] {
        Index made;
        if (!givenIndex.isEmpty()) {
            // The copy has to be in place before the service is created on that path. The searches
            // then run on the copy, and no corpus is generated.
            QFile::copy(givenIndex, made.dir.filePath(QStringLiteral("search.sqlite")));
            made.service = std::make_unique<SearchIndexService>(benchIndexQueue(), made.dir.filePath(QStringLiteral("search.sqlite")));
            return made;
        }
        // The file name is repeated where measureSearch() and BM_SearchByBm25InSql() open the same
        // database directly, so the places must change together.
        made.service = std::make_unique<SearchIndexService>(benchIndexQueue(), made.dir.filePath(QStringLiteral("search.sqlite")));
        const auto documents = makeCorpus();
        for (size_t start = 0; start < documents.size(); start += kBatchSize) {
            const size_t end = std::min(documents.size(), start + kBatchSize);
            // Waiting here writes the batches strictly one after another and ensures that the
            // index is full before anyone gets a reference to it.
            QCoro::waitFor(made.service->upsertBatch(QList<SearchIndexService::Document>(
                documents.begin() + static_cast<qsizetype>(start), documents.begin() + static_cast<qsizetype>(end))));
        }
        return made;
    }();
    return index;
}

// Sorts the caller's samples in place, so their order of arrival is lost afterwards.
void reportPercentiles(benchmark::State &state, std::vector<double> &milliseconds)
{
    // Without samples, size() - 1 would wrap round to a huge unsigned number and the lookup would
    // read far outside the vector.
    if (milliseconds.empty())
        return;
    std::sort(milliseconds.begin(), milliseconds.end());
    // Takes an actual sample, rounding the position down instead of interpolating. For 666
    // samples, p50 is index 332 (0.50 × 665 = 332.5) and p95 is index 631 (631.75). A single
    // sample serves as both.
    auto at = [&](double q) {
        return milliseconds[static_cast<size_t>(q * static_cast<double>(milliseconds.size() - 1))];
    };
    state.counters["p50_ms"] = at(0.50);
    state.counters["p95_ms"] = at(0.95);
}

// Writes the whole corpus into a fresh index, one scan batch per iteration.
void BM_UpsertBatch(benchmark::State &state)
{
    QTemporaryDir dir;
    SearchIndexService service(benchIndexQueue(), dir.filePath(QStringLiteral("search.sqlite")));
    const auto documents = makeCorpus();
    std::vector<double> milliseconds;
    size_t start = 0;
    for (auto _ : state) {
        if (start >= documents.size())
            start = 0;
        const size_t end = std::min(documents.size(), start + kBatchSize);
        // The batch is copied out before the clock starts, so the percentiles cover only the
        // upsert. The iteration time that the benchmark library reports includes the copy as well.
        QList<SearchIndexService::Document> batch(documents.begin() + static_cast<qsizetype>(start),
                                                  documents.begin() + static_cast<qsizetype>(end));
        const auto began = Clock::now();
        QCoro::waitFor(service.upsertBatch(std::move(batch)));
        milliseconds.push_back(std::chrono::duration<double, std::milli>(Clock::now() - began).count());
        start = end;
    }
    state.SetItemsProcessed(state.iterations() * kBatchSize);
    reportPercentiles(state, milliseconds);
}
// The division rounds down to 666 iterations, so each timed batch holds exactly 150 documents.
// This matches the item count above, and start does not wrap round.
BENCHMARK(BM_UpsertBatch)->Iterations(kDocuments / kBatchSize)->Unit(benchmark::kMillisecond);

// Pages that SQLite has not yet moved into the main file sit in the -wal file beside it, so the
// main file alone would understate the size. A log that does not exist counts as 0 bytes.
qint64 indexBytes(const QTemporaryDir &dir)
{
    qint64 bytes = 0;
    for (const char *suffix : {"", "-wal"})
        bytes += QFileInfo(dir.filePath(QStringLiteral("search.sqlite") + QLatin1String(suffix))).size();
    return bytes;
}

// Writes the whole corpus again, unchanged, as a rescan of the library does, in scan batches;
// one rescan per iteration. Reports the file's size (with its log) after the first write and
// after the last rescan: rewriting unchanged rows would grow it.
void BM_RescanUnchanged(benchmark::State &state)
{
    QTemporaryDir dir;
    const auto documents = makeCorpus();
    qint64 filledBytes = 0;
    {
        // The service lives only inside this block. The final size is read after it is gone,
        // whereas filledBytes is read while it still exists.
        auto service = std::make_unique<SearchIndexService>(benchIndexQueue(), dir.filePath(QStringLiteral("search.sqlite")));
        // The documents are generated once, outside this function, so each pass sends the same ids
        // and contents. Calling makeCorpus() again would create new ids and measure inserts
        // instead.
        const auto writeAll = [&] {
            for (size_t start = 0; start < documents.size(); start += kBatchSize) {
                const size_t end = std::min(documents.size(), start + kBatchSize);
                QCoro::waitFor(service->upsertBatch(
                    QList<SearchIndexService::Document>(documents.begin() + static_cast<qsizetype>(start),
                                                        documents.begin() + static_cast<qsizetype>(end))));
            }
        };
        // The first fill runs before the timed loop. Five iterations then make six passes in
        // total, of which the item count covers the five rescans.
        writeAll();
        filledBytes = indexBytes(dir);
        for (auto _ : state)
            writeAll();
    }
    state.SetItemsProcessed(state.iterations() * kDocuments);
    state.counters["MB_after_fill"] = static_cast<double>(filledBytes) / 1e6;
    state.counters["MB_after_rescans"] = static_cast<double>(indexBytes(dir)) / 1e6;
}
BENCHMARK(BM_RescanUnchanged)->Iterations(5)->Unit(benchmark::kMillisecond);

void measureSearch(benchmark::State &state, const QString &query)
{
    SearchIndexService &service = *filledIndex().service;
    std::vector<double> milliseconds;
    qsizetype hits = 0;
    for (auto _ : state) {
        const auto began = Clock::now();
        // The time includes handing the query to the service's queue and waiting for the answer,
        // not just the work in SQLite.
        hits = QCoro::waitFor(service.search(query, 400)).size();
        milliseconds.push_back(std::chrono::duration<double, std::milli>(Clock::now() - began).count());
    }
    state.counters["hits"] = static_cast<double>(hits);
    // How many documents match before the limit: the work bm25 ranking has to do.
    SqliteDatabase db(filledIndex().dir.filePath(QStringLiteral("search.sqlite")));
    // Runs after the timed loop on a separate connection, so counting does not affect the
    // latencies. Comparing matches with hits shows how much the limit of 400 cuts off.
    SqliteStatement count = db.prepare(QStringLiteral("SELECT count(*) FROM docs_fts WHERE docs_fts MATCH ?;"));
    // MATCH expects a query expression, not plain text, so the typed words first go through the
    // service's own tokenising and quoting helpers.
    count.bind(1, SearchIndexService::literalPrefixQuery(SearchIndexService::searchTokens(query)));
    state.counters["matches"] = count.step() ? static_cast<double>(count.int64(0)) : 0.0;
    reportPercentiles(state, milliseconds);
}

void BM_Search(benchmark::State &state, const char *query)
{
    measureSearch(state, QString::fromUtf8(query));
}

// The same search ranked by bm25() in SQL, with the hits' ids read one by one, in one read
// transaction on a connection of its own: how the index ranked before it had a ranker of its own.
void BM_SearchByBm25InSql(benchmark::State &state, const char *query)
{
    // Called for its effect: the database must exist and be filled before a second connection
    // opens it.
    filledIndex();
    SqliteDatabase db(filledIndex().dir.filePath(QStringLiteral("search.sqlite")));
    // bm25() returns lower values for better matches, so ascending order puts the best first. The
    // rowid settles ties, which keeps the cut at 400 repeatable.
    SqliteStatement ranked = db.prepare(QStringLiteral("SELECT rowid, bm25(docs_fts) AS rank FROM docs_fts "
                                                       "WHERE docs_fts MATCH ? ORDER BY rank, rowid LIMIT 400;"));
    SqliteStatement fileOf = db.prepare(QStringLiteral("SELECT file_id FROM docs WHERE rowid = ?;"));
    const QString match =
        SearchIndexService::literalPrefixQuery(SearchIndexService::searchTokens(QString::fromUtf8(query)));
    std::vector<double> milliseconds;
    qsizetype hits = 0;
    for (auto _ : state) {
        const auto began = Clock::now();
        // One explicit transaction makes the ranking and the lookups that follow read the same
        // state of the database, and spares each lookup a transaction of its own.
        db.execute(QStringLiteral("BEGIN;"));
        // SQLite refuses new bindings on a statement that has been stepped and not reset, so the
        // reset must come first, here and for fileOf below.
        ranked.reset();
        ranked.bind(1, match);
        hits = 0;
        while (ranked.step()) {
            fileOf.reset();
            fileOf.bind(1, ranked.int64(0));
            hits += fileOf.step() ? 1 : 0;
        }
        db.execute(QStringLiteral("COMMIT;"));
        milliseconds.push_back(std::chrono::duration<double, std::milli>(Clock::now() - began).count());
    }
    state.counters["hits"] = static_cast<double>(hits);
    reportPercentiles(state, milliseconds);
}

// A text pasted into the search field: "5 kb " over and over, `bytes` long in all.
void BM_SearchPasted(benchmark::State &state, int bytes)
{
    // The repeat count rounds down: 64 × 1024 / 5 gives 13,107 copies, or 65,535 characters. The
    // text is built before the timed loop starts.
    measureSearch(state, QStringLiteral("5 kb ").repeated(bytes / 5));
}

// The second argument only labels the result; the third is the query. The first three range from a
// word near the end of kWords to one near its front, so the number of matches grows while the
// query stays one word.
BENCHMARK_CAPTURE(BM_Search, one_word_rare, "wireframe")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Search, one_word, "passport")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Search, one_word_common, "report")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Search, one_word_common_prefix, "inv")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Search, one_word_year, "2023")->Unit(benchmark::kMillisecond);
// Two letters cover many words at once, among them report, receipt, return, resume and recipe.
BENCHMARK_CAPTURE(BM_Search, one_word_two_letters, "re")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Search, two_words, "invoice 2023")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Search, two_prefixes, "tax ret")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Search, two_words_camera_name, "img 48")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Search, two_words_name_and_source, "screenshot github")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Search, two_words_name_and_folder, "meeting downloads")->Unit(benchmark::kMillisecond);
// Neither word occurs in the generated lists, so this times a search that finds nothing there.
BENCHMARK_CAPTURE(BM_Search, no_match, "zebra crossing")->Unit(benchmark::kMillisecond);
// The library benchmarks' broad phrases: camera and screenshot names, a word with a year.
BENCHMARK_CAPTURE(BM_Search, camera_prefix, "IMG")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Search, screenshot_prefix, "scr")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Search, word_and_year, "report 2024")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Search, two_words_rare, "tax receipt")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Search, two_letters_in, "in")->Unit(benchmark::kMillisecond);
// These reuse the labels and queries of the BM_Search cases, so each result can be set beside the
// one with the same label.
BENCHMARK_CAPTURE(BM_SearchByBm25InSql, one_word_common, "report")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SearchByBm25InSql, one_word_two_letters, "re")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SearchByBm25InSql, camera_prefix, "IMG")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SearchByBm25InSql, screenshot_prefix, "scr")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SearchByBm25InSql, word_and_year, "report 2024")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SearchByBm25InSql, two_words_rare, "tax receipt")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SearchByBm25InSql, two_letters_in, "in")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SearchPasted, repeated_64_kB, 64 * 1024)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SearchPasted, repeated_1_MB, 1024 * 1024)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The application object must exist before any QCoro::waitFor(), which runs a Qt event loop
    // while it waits.
    QCoreApplication app(argc, argv);
    // The bound leaves room for the value, so a trailing --index without a file is not consumed
    // here and is rejected as unrecognised below.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string_view(argv[i]) == "--index") {
            givenIndex = QString::fromLocal8Bit(argv[i + 1]);
            // Closes the gap left by the option and its value. With {bench, --index, FILE, --x},
            // the last entry moves to position 1 and argc drops from 4 to 2. This has to happen
            // before the benchmark library checks the arguments, as it would reject --index.
            std::copy(argv + i + 2, argv + argc, argv + i);
            argc -= 2;
            break;
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
