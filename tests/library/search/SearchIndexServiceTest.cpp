#include <gtest/gtest.h>

#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "domain/UuidText.h"
#include "library/search/QueryParser.h"
#include "library/search/SearchIndexService.h"
#include "platform/core/Executors.h"
#include "platform/core/Paths.h"
#include "store/SqliteDatabase.h"
#include "store/SqliteError.h"
#include "support/TempHome.h"

namespace {

using Document = SearchIndexService::Document;
using Hit = SearchIndexService::Hit;

QUuid idFor(int n)
{
    return QUuid(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

template <typename T>
T await(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

QList<QUuid> idsOf(const QList<Hit> &hits)
{
    QList<QUuid> ids;
    for (const Hit &hit : hits)
        ids.append(hit.fileID);
    return ids;
}

class SearchIndexServiceTest : public ::testing::Test
{
protected:
    QString path() const { return m_dir.filePath(QStringLiteral("search.sqlite")); }

    // A queue of its own for each service made, as the app makes one for its index.
    WorkerPool &queue() { return m_executors.serialQueue(QStringLiteral("full-text index")); }

    SearchIndexService &index()
    {
        if (!m_index)
            m_index = std::make_unique<SearchIndexService>(queue(), path());
        return *m_index;
    }

    QList<QUuid> find(const QString &text, int limit = 200) { return idsOf(await(index().search(text, limit))); }

    // A second connection, as another process would have it.
    std::unique_ptr<SqliteDatabase> raw() { return std::make_unique<SqliteDatabase>(path()); }

    // Throws when the FTS index and the docs table disagree in any row.
    void expectInStep()
    {
        auto db = raw();
        EXPECT_NO_THROW(
            db->execute(QStringLiteral("INSERT INTO docs_fts(docs_fts, rank) VALUES('integrity-check', 1);")));
    }

    qint64 rowCount() { return raw()->queryInt(QStringLiteral("SELECT count(*) FROM docs;")); }

    QTemporaryDir m_dir;
    Executors m_executors;
    std::unique_ptr<SearchIndexService> m_index;
};

const Document kInvoice{idFor(1), QStringLiteral("/home/ada/Taxes/2023/Invoice March.pdf"),
                        QStringLiteral("Invoice March.pdf"), QStringLiteral("total amount due"),
                        QStringLiteral("billing.example.com")};
const Document kReceipt{idFor(2), QStringLiteral("/home/ada/Downloads/receipt-42.png"),
                        QStringLiteral("receipt-42.png"), QString(), QStringLiteral("shop.example.org")};
const Document kResume{idFor(3), QStringLiteral("/home/ada/Documents/Résumé.pdf"), QStringLiteral("Résumé.pdf"),
                       QString(), QString()};
const Document kOperators{idFor(4), QStringLiteral("/home/ada/Notes/Cats OR Dogs NOT birds.txt"),
                          QStringLiteral("Cats OR Dogs NOT birds.txt"), QString(), QString()};

} // namespace

TEST_F(SearchIndexServiceTest, KeepsItsFileInTheDataFolderAcrossLaunches)
{
    TempHome home;
    const QString expected = Paths::dataDir() + QStringLiteral("/search.sqlite");
    EXPECT_EQ(SearchIndexService::defaultDatabasePath(), expected);
    {
        SearchIndexService service(queue());
        await(service.upsert(kInvoice.fileID, kInvoice.path, kInvoice.name, kInvoice.body, kInvoice.source));
    }
    ASSERT_TRUE(QFile::exists(expected));
    SqliteDatabase db(expected);
    EXPECT_EQ(db.queryInt(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name IN ('docs', 'docs_fts');")), 2);
    EXPECT_EQ(db.queryInt(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'trigger';")), 0);
    EXPECT_EQ(db.queryInt(QStringLiteral("PRAGMA user_version;")), 2);
    EXPECT_EQ(db.queryInt(
                  QStringLiteral("SELECT count(*) FROM docs WHERE file_id = '00000000-0000-4000-8000-000000000001';")),
              1);

    SearchIndexService reopened(queue());
    EXPECT_EQ(idsOf(await(reopened.search(QStringLiteral("invoice")))), QList<QUuid>{kInvoice.fileID});
}

TEST_F(SearchIndexServiceTest, InsertReplaceAndRemoveKeepTheFullTextTableInStep)
{
    await(index().upsertBatch({kInvoice, kReceipt, kResume}));
    expectInStep();
    EXPECT_EQ(rowCount(), 3);

    // Replacing a row twice leaves one row, found once, under its new words only.
    Document renamed = kInvoice;
    renamed.name = QStringLiteral("Statement April.pdf");
    renamed.path = QStringLiteral("/home/ada/Statement April.pdf");
    await(index().upsert(renamed.fileID, renamed.path, renamed.name, renamed.body, renamed.source));
    await(index().upsertBatch({renamed}));
    expectInStep();
    EXPECT_EQ(rowCount(), 3);
    EXPECT_EQ(find(QStringLiteral("statement")), QList<QUuid>{kInvoice.fileID});
    EXPECT_TRUE(find(QStringLiteral("invoice")).isEmpty());

    await(index().remove(QList<QUuid>{kReceipt.fileID, idFor(99)}));
    expectInStep();
    EXPECT_TRUE(find(QStringLiteral("receipt")).isEmpty());

    await(index().remove(kResume.fileID));
    expectInStep();
    EXPECT_EQ(rowCount(), 1);

    await(index().upsertBatch({}));
    await(index().remove(QList<QUuid>{}));
    EXPECT_EQ(rowCount(), 1);
}

TEST_F(SearchIndexServiceTest, RowsWhoseTextIsUnchangedAreNotRewritten)
{
    await(index().upsertBatch({kInvoice, kReceipt}));
    raw()->execute(QStringLiteral("CREATE TABLE replaced (name TEXT); "
                                  "CREATE TRIGGER noted AFTER DELETE ON docs BEGIN "
                                  "INSERT INTO replaced VALUES (old.name); END;"));
    const auto replaced = [this] { return raw()->queryInt(QStringLiteral("SELECT count(*) FROM replaced;")); };

    // The same rows again, one of them with a new source: only that one is replaced.
    Document moved = kReceipt;
    moved.source = QStringLiteral("store.example.net");
    await(index().upsertBatch({kInvoice, moved}));
    await(index().upsert(kInvoice.fileID, kInvoice.path, kInvoice.name, kInvoice.body, kInvoice.source));
    EXPECT_EQ(replaced(), 1);
    EXPECT_EQ(raw()->queryInt(QStringLiteral("SELECT count(*) FROM replaced WHERE name = 'receipt-42.png';")), 1);
    expectInStep();
    EXPECT_EQ(rowCount(), 2);
    EXPECT_EQ(find(QStringLiteral("store")), QList<QUuid>{kReceipt.fileID});
    EXPECT_TRUE(find(QStringLiteral("shop")).isEmpty());
    EXPECT_EQ(find(QStringLiteral("invoice")), QList<QUuid>{kInvoice.fileID});

    // Each column counts: a new recognised text, path or name replaces the row.
    for (const auto &change : std::initializer_list<std::function<void(Document &)>>{
             [](Document &d) { d.body = QStringLiteral("total amount due, paid"); },
             [](Document &d) { d.path = QStringLiteral("/home/ada/Invoice March.pdf"); },
             [](Document &d) { d.name = QStringLiteral("Invoice march.pdf"); }}) {
        Document changed = kInvoice;
        change(changed);
        const qint64 before = replaced();
        await(index().upsertBatch({changed}));
        EXPECT_EQ(replaced(), before + 1);
        await(index().upsertBatch({kInvoice}));
    }
    EXPECT_EQ(find(QStringLiteral("paid")), QList<QUuid>{});
    expectInStep();
}

namespace {

// Files of a library, in scan batches of 150.
QList<QList<Document>> libraryBatches(int files, const QString &word = QStringLiteral("report"))
{
    QList<QList<Document>> batches;
    for (int n = 0; n < files; ++n) {
        if (n % 150 == 0)
            batches.append(QList<Document>());
        const QString name = QStringLiteral("%1 %2.pdf").arg(word).arg(n);
        batches.last().append({idFor(n), QStringLiteral("/home/ada/Documents/") + name, name,
                               n % 5 == 0 ? QStringLiteral("recognised words %1").arg(n) : QString(),
                               n % 3 == 0 ? QStringLiteral("example.org") : QString()});
    }
    return batches;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// A rescan of an unchanged library writes nothing: the file (its log folded in when the
// service closes) stays byte for byte what it was, however often it is rescanned.
TEST_F(SearchIndexServiceTest, RescanningUnchangedFilesWritesNothing)
{
    const QList<QList<Document>> batches = libraryBatches(400);
    for (const QList<Document> &batch : batches)
        await(index().upsertBatch(batch));
    m_index.reset();
    const QByteArray filled = fileBytes(path());
    ASSERT_FALSE(filled.isEmpty());

    for (int rescan = 0; rescan < 3; ++rescan) {
        for (const QList<Document> &batch : batches)
            await(index().upsertBatch(batch));
        await(index().upsertBatch(batches.first() + batches.first())); // a batch that lists files twice
    }
    EXPECT_EQ(find(QStringLiteral("report")).size(), 200); // the default limit
    m_index.reset();
    EXPECT_EQ(fileBytes(path()), filled);
}

// Files a scan found unchanged cost the index a read: those it holds are left as they are (even
// when the document handed in differs), and only those it lacks, after a clear or in a fresh
// index, are written; more files than one statement reads.
TEST_F(SearchIndexServiceTest, MissingDocumentsAreWrittenAndHeldOnesLeftUnwritten)
{
    const QList<QList<Document>> batches = libraryBatches(400);
    QList<Document> all;
    for (const QList<Document> &batch : batches)
        all.append(batch);
    QList<Document> renamed = all;
    for (Document &document : renamed)
        document.name = QStringLiteral("zebra ") + document.name;

    // Every file held: nothing is committed, and the rows keep their words.
    for (const QList<Document> &batch : batches)
        await(index().upsertBatch(batch));
    auto observer = raw();
    const qint64 version = observer->queryInt(QStringLiteral("PRAGMA data_version;"));
    await(index().upsertMissing(renamed));
    EXPECT_EQ(observer->queryInt(QStringLiteral("PRAGMA data_version;")), version) << "no write";
    EXPECT_TRUE(find(QStringLiteral("zebra")).isEmpty());
    EXPECT_EQ(find(QStringLiteral("report"), 1000).size(), 400);

    // Some files lost: exactly those are written, with the document handed in.
    await(index().remove(QList<QUuid>{idFor(7), idFor(160), idFor(399)}));
    await(index().upsertMissing(renamed));
    const QList<QUuid> rewritten = find(QStringLiteral("zebra"));
    EXPECT_EQ(QSet<QUuid>(rewritten.begin(), rewritten.end()), (QSet<QUuid>{idFor(7), idFor(160), idFor(399)}));
    EXPECT_EQ(rowCount(), 400);
    expectInStep();

    // A cleared index is filled again.
    await(index().clear());
    await(index().upsertMissing(all));
    EXPECT_EQ(rowCount(), 400);
    EXPECT_EQ(find(QStringLiteral("report"), 1000).size(), 400);
    EXPECT_EQ(find(QStringLiteral("recognised")).size(), 80);
    expectInStep();
}

// Within one batch only the changed rows are replaced, across more files than one statement
// reads; a file listed twice ends with its last document; a row that refuses to be deleted
// keeps its old text without keeping the others from being replaced.
TEST_F(SearchIndexServiceTest, ABatchReplacesOnlyItsChangedRowsAndEndsWithEachFilesLastDocument)
{
    QList<Document> library;
    for (const QList<Document> &batch : libraryBatches(400))
        library += batch;
    await(index().upsertBatch(library));
    raw()->execute(QStringLiteral("CREATE TABLE replaced (name TEXT); "
                                  "CREATE TRIGGER noted AFTER DELETE ON docs BEGIN "
                                  "INSERT INTO replaced VALUES (old.name); END;"));
    const auto replaced = [this] { return raw()->queryInt(QStringLiteral("SELECT count(*) FROM replaced;")); };

    QList<Document> rescan = library;
    for (int n = 0; n < 400; n += 7)
        rescan[n].name = QStringLiteral("invoice %1.pdf").arg(n); // 58 changed
    const Document added{idFor(1000), QStringLiteral("/home/ada/new.txt"), QStringLiteral("new.txt"), {}, {}};
    Document renamedBack = library.at(1); // changed, then back to what is stored
    renamedBack.name = QStringLiteral("draft.pdf");
    Document renamedTwice = library.at(2); // stored, then changed
    renamedTwice.name = QStringLiteral("final.pdf");
    rescan << added << renamedBack << library.at(1) << library.at(2) << renamedTwice;
    await(index().upsertBatch(rescan));

    EXPECT_EQ(replaced(), 58 + 1);
    EXPECT_EQ(rowCount(), 401);
    expectInStep();
    EXPECT_EQ(find(QStringLiteral("invoice"), 1000).size(), 58);
    EXPECT_EQ(find(QStringLiteral("new")), QList<QUuid>{added.fileID});
    EXPECT_EQ(find(QStringLiteral("final")), QList<QUuid>{renamedTwice.fileID});
    EXPECT_TRUE(find(QStringLiteral("draft")).isEmpty());

    // One row of the changed ones refuses to be deleted: it alone keeps its old text.
    raw()->execute(QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON docs WHEN old.file_id = '%1' "
                                  "BEGIN SELECT RAISE(ABORT, 'refused'); END;")
                       .arg(UuidText::toString(idFor(7))));
    for (Document &document : rescan)
        document.name.replace(QLatin1String("invoice"), QLatin1String("receipt"));
    await(index().upsertBatch(rescan));
    expectInStep();
    EXPECT_EQ(find(QStringLiteral("invoice")), QList<QUuid>{idFor(7)});
    EXPECT_EQ(find(QStringLiteral("receipt"), 1000).size(), 57);
}

TEST_F(SearchIndexServiceTest, EveryWordMustBeginAnIndexedWordInAnySearchableColumn)
{
    await(index().upsertBatch({kInvoice, kReceipt, kResume, kOperators}));
    struct Case
    {
        const char *text;
        QList<QUuid> expected;
    };
    const QList<QUuid> none;
    const Case cases[] = {
        {"inv", {kInvoice.fileID}},                       // prefix of a name word, case ignored
        {"in", {kInvoice.fileID}},                        // two characters, which have a prefix index
        {"R\xc3\xa9", {kReceipt.fileID, kResume.fileID}}, // ... with diacritics ignored
        {"  INVOICE\n", {kInvoice.fileID}},               // trimmed
        {"amount", {kInvoice.fileID}},                    // recognised text
        {"billing", {kInvoice.fileID}},                   // download source
        {"taxes 2023", {kInvoice.fileID}},                // path
        {"amou exam", {kInvoice.fileID}},                 // two words in two different columns
        {"invoice receipt", none},                        // both words must match the same file
        {"resume", {kResume.fileID}},                     // diacritics ignored
        {"tax-2023", {kInvoice.fileID}},                  // punctuation separates
        {"i inv", {kInvoice.fileID}},                     // one-character words are dropped
        {"q\xcc\x81 inv", {kInvoice.fileID}},             // ... counted in user-perceived characters
        {"a b c", none},                                  // nothing left to search for
        {"", none},
        {" \t\n ", none},
        {"zzz", none},
    };
    for (const Case &c : cases) {
        QList<QUuid> found = find(QString::fromUtf8(c.text));
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, c.expected) << c.text;
    }
}

TEST_F(SearchIndexServiceTest, QuotesAndQuerySyntaxInTheSearchTextAreOnlyWords)
{
    await(index().upsertBatch({kInvoice, kReceipt, kOperators}));
    struct Case
    {
        const char *text;
        QList<QUuid> expected;
    };
    const QList<QUuid> none;
    const Case cases[] = {
        {"inv OR receipt", none},              // OR is a word that neither file has
        {"cats OR dogs", {kOperators.fileID}}, // ... and one that this file has
        {"NOT receipt", none},
        {"receipt NOT", none},
        {"\"inv", {kInvoice.fileID}},
        {"inv\"", {kInvoice.fileID}},
        {"\"\"\"", none},
        {"name:receipt", none}, // no column filter: "name" is a word too
        {"{name path}: receipt", none},
        {"inv*", {kInvoice.fileID}},
        {"(inv", {kInvoice.fileID}},
        {"-receipt ^42", {kReceipt.fileID}},
        {"NEAR(cats dogs)", none},
        {"inv AND", none},
        {"'; DROP TABLE docs; --", none},
    };
    for (const Case &c : cases)
        EXPECT_EQ(find(QString::fromUtf8(c.text)), c.expected) << c.text;
    EXPECT_EQ(rowCount(), 3);
}

TEST_F(SearchIndexServiceTest, QuotedTermsStayValidMatchSyntax)
{
    EXPECT_EQ(SearchIndexService::literalPrefixQuery(
                  {QStringLiteral("Tax"), QStringLiteral("receipt"), QStringLiteral("2023")}),
              QStringLiteral("\"Tax\"* AND \"receipt\"* AND \"2023\"*"));
    EXPECT_EQ(SearchIndexService::literalPrefixQuery({QStringLiteral("say\"hi"), QString(), QStringLiteral("OR")}),
              QStringLiteral("\"say\"\"hi\"* AND \"OR\"*"));
    EXPECT_EQ(SearchIndexService::literalPrefixQuery({}), QString());

    await(index().upsertBatch({kOperators}));
    auto db = raw();
    SqliteStatement query = db->prepare(QStringLiteral("SELECT count(*) FROM docs_fts WHERE docs_fts MATCH ?;"));
    query.bind(1, SearchIndexService::literalPrefixQuery({QStringLiteral("say\"hi"), QStringLiteral("NOT")}));
    ASSERT_NO_THROW(query.step());
    EXPECT_EQ(query.int64(0), 0);
}

// Each extra term of the match costs time over every other term's hits: a pasted text that
// repeats a few words must not make the one index thread work for hours.
TEST_F(SearchIndexServiceTest, ALongTextSearchesItsFirstDistinctWordsOnly)
{
    const Document sized{idFor(5), QStringLiteral("/home/ada/5 kb limit.txt"), QStringLiteral("5 kb limit.txt"),
                         QString(), QString()};
    await(index().upsertBatch({kInvoice, sized}));

    // A megabyte of "5 kb ", as pasted: the parser reads only its start, and the index, handed
    // all of it, looks for "kb" once.
    const QString pasted = QStringLiteral("5 kb ").repeated((1 << 20) / 5);
    EXPECT_EQ(QueryParser::parse(pasted).keywords.size(), 2 * (QueryParser::maxParsedLength / 5));
    const QString freeText = pasted.trimmed();
    EXPECT_EQ(SearchIndexService::searchTokens(freeText), QStringList{QStringLiteral("kb")});
    EXPECT_EQ(find(freeText), QList<QUuid>{sized.fileID});

    // Repeats are dropped ignoring case, keeping the first spelling and the typed order.
    EXPECT_EQ(SearchIndexService::searchTokens(QStringLiteral("Invoice, march INVOICE march-invoice Mar")),
              (QStringList{QStringLiteral("Invoice"), QStringLiteral("march"), QStringLiteral("Mar")}));
    EXPECT_EQ(find(QStringLiteral("invoice INVOICE march invoice")), QList<QUuid>{kInvoice.fileID});

    // Only the first distinct words count: the 33rd on is not looked for.
    QStringList words;
    for (int n = 1; n <= 2 * SearchIndexService::maxSearchTokens; ++n)
        words.append(QStringLiteral("w%1").arg(n, 3, 10, QLatin1Char('0')));
    const QStringList tokens = SearchIndexService::searchTokens(words.join(u' '));
    EXPECT_EQ(tokens, words.mid(0, SearchIndexService::maxSearchTokens));
    const Document wordy{idFor(6), QStringLiteral("/w"), QStringLiteral("words.txt"), tokens.join(u' '), QString()};
    await(index().upsertBatch({wordy}));
    EXPECT_EQ(find(words.join(u' ')), QList<QUuid>{wordy.fileID});
}

TEST_F(SearchIndexServiceTest, HitsComeBestFirstScoredByBm25PlusTenFlooredAtZero)
{
    QList<Document> documents;
    for (int n = 1; n <= 6; ++n) {
        // More mentions of "report" in shorter texts rank higher.
        documents.append(Document{idFor(n), QStringLiteral("/files/%1").arg(n), QStringLiteral("report %1").arg(n),
                                  QStringLiteral("report ").repeated(n % 3) + QStringLiteral("filler ").repeated(n),
                                  QString()});
    }
    for (int n = 7; n <= 30; ++n) // so that "report" is a rare word
        documents.append(Document{idFor(n), QStringLiteral("/files/%1").arg(n), QStringLiteral("notes %1").arg(n),
                                  QString(), QString()});
    await(index().upsertBatch(documents));

    const QList<Hit> hits = await(index().search(QStringLiteral("report")));
    ASSERT_EQ(hits.size(), 6);
    auto db = raw();
    SqliteStatement bm25 = db->prepare(QStringLiteral("SELECT file_id, bm25(docs_fts) FROM docs_fts "
                                                      "WHERE docs_fts MATCH '\"report\"*' ORDER BY 2;"));
    for (const Hit &hit : hits) {
        ASSERT_TRUE(bm25.step());
        EXPECT_EQ(hit.fileID, UuidText::parse(bm25.text(0)));
        EXPECT_DOUBLE_EQ(hit.score, std::max(0.0, bm25.real(1) + 10.0));
        EXPECT_GE(hit.score, 0.0);
    }
    // bm25 is lower for better matches, so scores never fall along the hit order.
    for (qsizetype i = 1; i < hits.size(); ++i)
        EXPECT_LE(hits[i - 1].score, hits[i].score);

    EXPECT_EQ(await(index().search(QStringLiteral("report"), 4)).size(), 4);
}

// Equal scores keep the order the rows were written in, over batches, for whole words and
// prefixes alike; a rewritten or re-added row is written anew, so it comes after the others.
TEST_F(SearchIndexServiceTest, EqualScoresComeInTheOrderTheRowsWereWritten)
{
    // Each row has the same words in the same number: "report", a number and "r" in the path.
    const auto document = [](int n, const QString &folder = QStringLiteral("r")) {
        return Document{idFor(n), QStringLiteral("/%1/%2").arg(folder).arg(n), QStringLiteral("report %1").arg(n),
                        QString(), QString()};
    };
    await(index().upsertBatch({document(5), document(2), document(9)}));
    await(index().upsertBatch({document(1), document(7)}));
    await(index().upsert(idFor(4), document(4).path, document(4).name, {}, {}));
    const QList<QUuid> written{idFor(5), idFor(2), idFor(9), idFor(1), idFor(7), idFor(4)};
    for (const char *text : {"report", "rep", "REPORT r"}) {
        const QList<Hit> hits = await(index().search(QString::fromUtf8(text)));
        EXPECT_EQ(idsOf(hits), written) << text;
        for (const Hit &hit : hits)
            EXPECT_DOUBLE_EQ(hit.score, hits.first().score) << text;
    }
    EXPECT_EQ(find(QStringLiteral("report"), 3), written.mid(0, 3));

    // Rewritten with other words of the same count, removed and added again, unchanged.
    await(index().upsertBatch({document(2, QStringLiteral("s")), document(7), document(5)}));
    await(index().remove(idFor(9)));
    await(index().upsertBatch({document(9)}));
    EXPECT_EQ(find(QStringLiteral("report")),
              (QList<QUuid>{idFor(5), idFor(1), idFor(7), idFor(4), idFor(2), idFor(9)}));
    expectInStep();
}

// The hits and their scores are exactly what ranking by bm25() in SQL gives, ties included, over
// a library where many rows score alike, a prefix begins several words of one row, a row mentions
// a word many times, one or several words are searched, rows were rewritten and removed, and the
// limit cuts through a run of equal scores.
TEST_F(SearchIndexServiceTest, HitsAreThoseOfRankingByBm25InSql)
{
    const QStringList words{QStringLiteral("report"),  QStringLiteral("repair"),  QStringLiteral("reply"),
                            QStringLiteral("receipt"), QStringLiteral("invoice"), QStringLiteral("img")};
    QList<Document> documents;
    for (int n = 1; n <= 1200; ++n) {
        // Names repeat every 40 rows, so most scores come in runs of equal values; some rows
        // carry a body or more words, which sets them apart.
        const int kind = n % 40;
        QString name = QStringLiteral("%1 %2 20%3.pdf")
                           .arg(words.at(kind % words.size()), words.at((kind / 6) % words.size()))
                           .arg(20 + kind % 6);
        if (kind % 7 == 0)
            name = QStringLiteral("IMG_2024%1_%2.jpg").arg(1000 + kind, 4, 10, QLatin1Char('0')).arg(kind);
        const QString body = n % 9 == 0 ? QStringLiteral("report ").repeated(1 + n % 5) + words.at(n % 4) : QString();
        documents.append(Document{idFor(n), QStringLiteral("/home/ada/%1/%2").arg(kind % 3).arg(name), name, body,
                                  n % 11 == 0 ? QStringLiteral("reports.example.com") : QString()});
    }
    for (qsizetype start = 0; start < documents.size(); start += 150)
        await(index().upsertBatch(documents.mid(start, 150)));
    // Rewritten rows move to the end; removed ones leave gaps.
    QList<Document> rewritten;
    QList<QUuid> removed;
    for (int n = 5; n <= 1200; n += 97) {
        Document document = documents.at(n - 1);
        document.body += QStringLiteral(" reprint");
        rewritten.append(document);
        removed.append(idFor(n + 1));
    }
    await(index().upsertBatch(rewritten));
    await(index().remove(removed));

    auto db = raw();
    SqliteStatement bm25 = db->prepare(QStringLiteral("SELECT file_id, bm25(docs_fts) AS rank FROM docs_fts "
                                                      "WHERE docs_fts MATCH ? ORDER BY rank, rowid LIMIT ?;"));
    struct Case
    {
        const char *text;
        int limit;
    };
    const Case cases[] = {
        {"report", 400},
        {"report", 37},
        {"rep", 400},
        {"re", 1000},
        {"re", 25},
        {"img", 400},
        {"2024", 400},
        {"20", 300},
        {"report 2024", 400},
        {"rep re", 400},
        {"reply invoice", 50},
        {"receipt reports", 400},
        {"img 2024 jpg", 400},
        {"reprint", 400},
        {"zebra", 400},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const QList<Hit> hits = await(index().search(text, c.limit));
        bm25.reset();
        bm25.bind(1, SearchIndexService::literalPrefixQuery(SearchIndexService::searchTokens(text)));
        bm25.bind(2, c.limit);
        QList<Hit> expected;
        while (bm25.step())
            expected.append(Hit{*UuidText::parse(bm25.text(0)), std::max(0.0, bm25.real(1) + 10.0)});
        EXPECT_EQ(hits, expected) << c.text << " limit " << c.limit; // scores compared exactly
        if (c.limit <= 100) {
            EXPECT_EQ(hits.size(), c.limit) << c.text;
        }
    }
}

// A search of several words counts the rows that contain each word for bm25, and keeps the
// counts for later searches; any change to the rows, through the service or another connection,
// must make it count again. Each change here leaves the hits of "report 2024" as they were and
// changes only how many rows contain one of the words, so only a stale count shows.
TEST_F(SearchIndexServiceTest, ScoresFollowEveryChangeToTheRows)
{
    QList<Document> documents;
    for (int n = 1; n <= 60; ++n) {
        const QString name = n % 3 == 0 ? QStringLiteral("report %1 2024.pdf").arg(n)
                                        : QStringLiteral("%1 %2.pdf").arg(n % 2 ? "report" : "photo").arg(2020 + n % 5);
        documents.append(Document{idFor(n), QStringLiteral("/d/") + name, name, QString(), QString()});
    }
    await(index().upsertBatch(documents));

    const auto expectBm25 = [&](const char *after) {
        // Whole words and prefixes, alone and together, each word counted once more.
        for (const char *text : {"report 2024", "2024", "report", "rep 20"}) {
            const QList<Hit> hits = await(index().search(QString::fromUtf8(text), 400));
            auto db = raw();
            SqliteStatement bm25 = db->prepare(QStringLiteral("SELECT file_id, bm25(docs_fts) AS rank FROM docs_fts "
                                                              "WHERE docs_fts MATCH ? ORDER BY rank, rowid;"));
            bm25.bind(
                1, SearchIndexService::literalPrefixQuery(SearchIndexService::searchTokens(QString::fromUtf8(text))));
            QList<Hit> expected;
            while (bm25.step())
                expected.append(Hit{*UuidText::parse(bm25.text(0)), std::max(0.0, bm25.real(1) + 10.0)});
            EXPECT_EQ(hits, expected) << text << " after " << after;
        }
    };
    expectBm25("the first write");
    const auto photo = [](int n) {
        const QString name = QStringLiteral("photo %1 2024.jpg").arg(n);
        return Document{idFor(n), QStringLiteral("/p/") + name, name, QString(), QString()};
    };
    await(index().upsertBatch({photo(101), photo(102), photo(103)}));
    expectBm25("a batch");
    await(index().remove(QList<QUuid>{idFor(101), idFor(102)}));
    expectBm25("a removal");
    // The last row removed, another takes its rowid, with more words.
    await(index().remove(idFor(103)));
    Document longer = photo(104);
    longer.body = QStringLiteral("beach sunset family holiday");
    await(index().upsertBatch({longer}));
    expectBm25("another row in the last one's place");
    raw()->execute(
        QStringLiteral("INSERT INTO docs(file_id, path, name) VALUES ('00000000-0000-4000-8000-000000000201', '/o', "
                       "'other 2024 20240101');"
                       "INSERT INTO docs_fts(rowid, file_id, name, body, source, path) "
                       "SELECT rowid, file_id, name, body, source, path FROM docs WHERE path = '/o';"));
    expectBm25("another connection's write");
    await(index().clear());
    await(index().upsertBatch(documents.mid(0, 30)));
    expectBm25("clearing and writing again");
}

// A row of the full-text table without its size is damage, as bm25() finds it: the index is set
// aside and a fresh one made.
TEST_F(SearchIndexServiceTest, ARowWithoutItsSizeIsDamage)
{
    await(index().upsertBatch({kInvoice, kReceipt}));
    EXPECT_EQ(find(QStringLiteral("invoice")), QList<QUuid>{kInvoice.fileID});
    raw()->execute(QStringLiteral("DELETE FROM docs_fts_docsize WHERE id = (SELECT rowid FROM docs WHERE file_id = "
                                  "'00000000-0000-4000-8000-000000000001');"));
    EXPECT_TRUE(find(QStringLiteral("invoice")).isEmpty());
    EXPECT_TRUE(QFile::exists(path() + QStringLiteral(".corrupt")));
    await(index().upsertBatch({kReceipt}));
    EXPECT_EQ(find(QStringLiteral("receipt")), QList<QUuid>{kReceipt.fileID});
}

// Searches queued behind a write each answer for their own text, after the write: a caller
// may reuse an earlier answer, so none is cut short by a newer one.
TEST_F(SearchIndexServiceTest, SearchesQueuedBehindAWriteEachGetTheirOwnHits)
{
    await(index().upsertBatch({kInvoice, kReceipt}));
    auto locker = raw();
    locker->execute(QStringLiteral("BEGIN EXCLUSIVE;")); // the next write waits for it
    QCoro::Task<> write = index().upsertBatch({kResume});
    QCoro::Task<QList<Hit>> earlier = index().search(QStringLiteral("invoice"));
    QCoro::Task<QList<Hit>> later = index().search(QStringLiteral("receipt"));
    locker->execute(QStringLiteral("ROLLBACK;"));
    QCoro::waitFor(std::move(write));
    EXPECT_EQ(idsOf(await(std::move(earlier))), QList<QUuid>{kInvoice.fileID});
    EXPECT_EQ(idsOf(await(std::move(later))), QList<QUuid>{kReceipt.fileID});
}

// Batches that wait behind a write are written together, yet as if one after the other: a later
// document of a file wins, and a removal or clearing between batches stays between them. Each
// caller resumes once its own batch is in.
TEST_F(SearchIndexServiceTest, BatchesWaitingBehindAWriteKeepTheirOrderAroundRemovalsAndClearing)
{
    const Document invoiceRenamed{kInvoice.fileID, QStringLiteral("/home/ada/Taxes/2023/Bill March.pdf"),
                                  QStringLiteral("Bill March.pdf"), QString(), QString()};
    struct Case
    {
        const char *name;
        std::function<std::vector<QCoro::Task<>>(SearchIndexService &)> queue;
        QList<QUuid> invoice, bill, receipt, resume; // what each search finds afterwards
    };
    const Case cases[] = {
        {"a later document wins",
         [&](SearchIndexService &index) {
             std::vector<QCoro::Task<>> tasks;
             tasks.push_back(index.upsertBatch({kInvoice, kReceipt}));
             tasks.push_back(index.upsertBatch({invoiceRenamed}));
             return tasks;
         },
         {},
         {kInvoice.fileID},
         {kReceipt.fileID},
         {}},
        {"a removal between batches",
         [&](SearchIndexService &index) {
             std::vector<QCoro::Task<>> tasks;
             tasks.push_back(index.upsertBatch({kInvoice}));
             tasks.push_back(index.upsertBatch({kReceipt}));
             tasks.push_back(index.remove(QList<QUuid>{kInvoice.fileID, kReceipt.fileID}));
             tasks.push_back(index.upsertBatch({kReceipt}));
             tasks.push_back(index.upsertBatch({kResume}));
             return tasks;
         },
         {},
         {},
         {kReceipt.fileID},
         {kResume.fileID}},
        {"clearing between batches",
         [&](SearchIndexService &index) {
             std::vector<QCoro::Task<>> tasks;
             tasks.push_back(index.upsertBatch({kInvoice, kReceipt}));
             tasks.push_back(index.clear());
             tasks.push_back(index.upsertBatch({kResume}));
             return tasks;
         },
         {},
         {},
         {},
         {kResume.fileID}},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        await(index().clear());
        auto locker = raw();
        locker->execute(QStringLiteral("BEGIN EXCLUSIVE;")); // the writes queue up behind it
        std::vector<QCoro::Task<>> tasks = test.queue(index());
        locker->execute(QStringLiteral("ROLLBACK;"));
        // The last caller alone is awaited: the batches before it are in when it resumes.
        QCoro::waitFor(std::move(tasks.back()));
        EXPECT_EQ(find(QStringLiteral("invoice")), test.invoice);
        EXPECT_EQ(find(QStringLiteral("bill")), test.bill);
        EXPECT_EQ(find(QStringLiteral("receipt")), test.receipt);
        EXPECT_EQ(find(QStringLiteral("resume")), test.resume);
        expectInStep();
        for (std::size_t i = 0; i + 1 < tasks.size(); ++i)
            QCoro::waitFor(std::move(tasks[i]));
    }
}

TEST_F(SearchIndexServiceTest, DefaultLimitIsTwoHundredAndRowsWithoutAUuidAreSkipped)
{
    QList<Document> documents;
    for (int n = 1; n <= 250; ++n)
        documents.append(Document{idFor(n), QStringLiteral("/scans/page %1.png").arg(n),
                                  QStringLiteral("page %1.png").arg(n), QString(), QString()});
    await(index().upsertBatch(documents.mid(0, 150)));
    await(index().upsertBatch(documents.mid(150)));
    EXPECT_EQ(find(QStringLiteral("page")).size(), 200);
    EXPECT_EQ(find(QStringLiteral("page"), 400).size(), 250);

    raw()->execute(QStringLiteral(
        "INSERT INTO docs(file_id, path, name) VALUES ('not-a-uuid', '/x', 'odd page');"
        "INSERT INTO docs(file_id, path, name) VALUES ('00000000-0000-4000-8000-000000000999', '/y', 'odd page');"
        "INSERT INTO docs_fts(rowid, file_id, name, body, source, path) "
        "SELECT rowid, file_id, name, body, source, path FROM docs WHERE name = 'odd page';"));
    EXPECT_EQ(find(QStringLiteral("odd page")), QList<QUuid>{idFor(999)});
}

TEST_F(SearchIndexServiceTest, ClearEmptiesTheIndexUntilTheNextWrite)
{
    await(index().upsertBatch({kInvoice, kReceipt}));
    await(index().clear());
    EXPECT_EQ(rowCount(), 0);
    expectInStep();
    EXPECT_TRUE(find(QStringLiteral("invoice")).isEmpty());
    EXPECT_TRUE(find(QStringLiteral("receipt")).isEmpty());

    await(index().upsertBatch({kReceipt}));
    EXPECT_EQ(find(QStringLiteral("receipt")), QList<QUuid>{kReceipt.fileID});
    expectInStep();
}

TEST_F(SearchIndexServiceTest, ARemovalThatFailsPartWayRemovesNothing)
{
    await(index().upsertBatch({kInvoice, kReceipt, kResume}));
    raw()->execute(QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON docs WHEN old.file_id = '%1' "
                                  "BEGIN SELECT RAISE(ABORT, 'refused'); END;")
                       .arg(UuidText::toString(kReceipt.fileID)));
    const QList<QUuid> all{kInvoice.fileID, kReceipt.fileID, kResume.fileID};
    await(index().remove(all));
    EXPECT_EQ(rowCount(), 3);
    expectInStep();

    raw()->execute(QStringLiteral("DROP TRIGGER refuse;"));
    await(index().remove(all));
    EXPECT_EQ(rowCount(), 0);
}

// A commit that fails (here: another connection still reads the file) must not leave the
// transaction open, or every later batch would fail to begin and be dropped.
TEST_F(SearchIndexServiceTest, AFailedCommitDoesNotStrandLaterWrites)
{
    await(index().upsertBatch({kInvoice}));
    // The index keeps a write-ahead log, which readers don't block. Back in a rollback journal,
    // with a reader that stays from before the service opens (so that it cannot switch to its
    // log), every commit fails.
    m_index.reset();
    raw()->execute(QStringLiteral("PRAGMA journal_mode = DELETE;"));
    {
        auto reader = raw();
        reader->execute(QStringLiteral("BEGIN; SELECT count(*) FROM docs;"));
        await(index().upsertBatch({kReceipt}));
        await(index().remove(QList<QUuid>{kInvoice.fileID}));
    }
    EXPECT_EQ(find(QStringLiteral("invoice")), QList<QUuid>{kInvoice.fileID});
    EXPECT_TRUE(find(QStringLiteral("receipt")).isEmpty());

    await(index().upsertBatch({kResume}));
    await(index().remove(QList<QUuid>{kInvoice.fileID}));
    EXPECT_EQ(find(QStringLiteral("resume")), QList<QUuid>{kResume.fileID});
    EXPECT_TRUE(find(QStringLiteral("invoice")).isEmpty());
    EXPECT_EQ(rowCount(), 1); // committed, as another connection sees it
    expectInStep();
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A file that is an index, damaged or not, or another application's database: nothing of it is
// changed, and the service neither writes nor finds anything.
TEST_F(SearchIndexServiceTest, ADatabaseThatCannotBeUsedLeavesTheServiceInert)
{
    struct Case
    {
        const char *name;
        std::function<QString()> prepare; // returns the database path
    };
    const auto foreign = [&](const QString &name, const QString &sql) {
        const QString databasePath = m_dir.filePath(name);
        SqliteDatabase(databasePath).execute(sql);
        return databasePath;
    };
    const Case cases[] = {
        {"path is a folder",
         [&] {
             QDir().mkpath(m_dir.filePath(QStringLiteral("folder/search.sqlite")));
             return m_dir.filePath(QStringLiteral("folder/search.sqlite"));
         }},
        {"folder cannot be made",
         [&] {
             QFile blocker(m_dir.filePath(QStringLiteral("blocker")));
             EXPECT_TRUE(blocker.open(QIODevice::WriteOnly));
             return m_dir.filePath(QStringLiteral("blocker/search.sqlite"));
         }},
        {"no data folder", [] { return QString(); }},
        {"another application's tables",
         [&] {
             return foreign(QStringLiteral("notes.sqlite"),
                            QStringLiteral("CREATE TABLE notes (title TEXT); INSERT INTO notes VALUES ('invoice');"));
         }},
        {"another application's mark on tables like the index's",
         [&] {
             return foreign(QStringLiteral("marked.sqlite"),
                            QStringLiteral("PRAGMA application_id = 1129270354;"
                                           "CREATE TABLE docs (file_id TEXT PRIMARY KEY, path TEXT, name TEXT);"));
         }},
        {"another application's mark on an empty database",
         [&] { return foreign(QStringLiteral("empty.sqlite"), QStringLiteral("PRAGMA application_id = 42;")); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString databasePath = c.prepare();
        const QByteArray before = contents(databasePath);
        {
            SearchIndexService service(queue(), databasePath);
            await(service.upsert(kInvoice.fileID, kInvoice.path, kInvoice.name, kInvoice.body, kInvoice.source));
            await(service.upsertBatch({kInvoice, kReceipt}));
            await(service.remove(QList<QUuid>{kInvoice.fileID}));
            await(service.remove(kReceipt.fileID));
            await(service.clear());
            EXPECT_TRUE(await(service.search(QStringLiteral("invoice"))).isEmpty());
            EXPECT_TRUE(await(service.search(QStringLiteral("receipt"), 400)).isEmpty());
        }
        EXPECT_EQ(contents(databasePath), before); // never written
        EXPECT_FALSE(QFileInfo::exists(databasePath + QStringLiteral(".corrupt")));
    }
}

// A damaged index would fail every search for good: it is kept aside, byte for byte, and a
// fresh one is started for the next scan to fill.
TEST_F(SearchIndexServiceTest, ADamagedIndexIsSetAsideAndAFreshOneTakesItsPlace)
{
    struct Case
    {
        const char *name;
        std::function<QByteArray(const QByteArray &)> damage; // of a working index's bytes
    };
    const Case cases[] = {
        {"truncated to half", [](const QByteArray &index) { return index.left(index.size() / 2); }},
        {"truncated within its header", [](const QByteArray &index) { return index.left(50); }},
        {"not a database",
         [](const QByteArray &) {
             return QByteArray("this is not a database, only some words: invoice receipt. ").repeated(40);
         }},
        {"schema page overwritten",
         [](const QByteArray &index) { return index.left(100) + QByteArray(index.size() - 100, '\xA5'); }},
    };
    QList<Document> documents{kInvoice};
    for (int n = 10; n < 200; ++n) // a few pages of index
        documents.append(Document{idFor(n), QStringLiteral("/scans/page %1.png").arg(n),
                                  QStringLiteral("page %1.png").arg(n), QStringLiteral("invoice number %1").arg(n),
                                  QString()});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString databasePath = folder.filePath(QStringLiteral("search.sqlite"));
        {
            SearchIndexService service(queue(), databasePath);
            await(service.upsertBatch(documents));
        }
        const QByteArray damaged = c.damage(contents(databasePath));
        writeFile(databasePath, damaged);

        {
            SearchIndexService service(queue(), databasePath);
            EXPECT_TRUE(await(service.search(QStringLiteral("invoice"))).isEmpty());
            await(service.upsertBatch({kReceipt}));
            EXPECT_EQ(idsOf(await(service.search(QStringLiteral("receipt")))), QList<QUuid>{kReceipt.fileID});
        }
        EXPECT_EQ(contents(databasePath + QStringLiteral(".corrupt")), damaged);
        SqliteDatabase fresh(databasePath);
        EXPECT_EQ(fresh.queryInt(QStringLiteral("SELECT count(*) FROM docs;")), 1);
        EXPECT_NO_THROW(
            fresh.execute(QStringLiteral("INSERT INTO docs_fts(docs_fts, rank) VALUES('integrity-check', 1);")));

        // The fresh index is kept across launches.
        SearchIndexService reopened(queue(), databasePath);
        EXPECT_EQ(idsOf(await(reopened.search(QStringLiteral("receipt")))), QList<QUuid>{kReceipt.fileID});
        EXPECT_EQ(contents(databasePath + QStringLiteral(".corrupt")), damaged);
    }
}

// Damage past the first pages shows only when a statement reads it: the index is then set aside
// like one found damaged at opening, and the next writes go to a fresh one.
TEST_F(SearchIndexServiceTest, DamageFoundWhileSearchingSetsTheIndexAside)
{
    QList<Document> documents;
    for (int n = 10; n < 400; ++n)
        documents.append(Document{idFor(n), QStringLiteral("/scans/page %1.png").arg(n),
                                  QStringLiteral("page %1.png").arg(n), QStringLiteral("invoice number %1").arg(n),
                                  QString()});
    await(index().upsertBatch(documents));
    m_index.reset();
    QByteArray damaged = contents(path());
    const qsizetype page = 4096;
    ASSERT_GT(damaged.size(), 8 * page);
    damaged.replace(2 * page, damaged.size() - 3 * page, QByteArray(damaged.size() - 3 * page, '\xA5'));
    writeFile(path(), damaged);

    EXPECT_TRUE(find(QStringLiteral("invoice")).isEmpty()); // opens, then the search meets the damage
    EXPECT_EQ(contents(path() + QStringLiteral(".corrupt")), damaged);
    await(index().upsertBatch({kReceipt}));
    EXPECT_EQ(find(QStringLiteral("receipt")), QList<QUuid>{kReceipt.fileID});
    EXPECT_EQ(rowCount(), 1);
    expectInStep();
}

// An index of another form, older or newer, is never read as this one: it is emptied and made
// anew in place, and the next scan refills it.
TEST_F(SearchIndexServiceTest, AnIndexOfAnotherFormIsEmptiedAndMadeAnew)
{
    struct Case
    {
        const char *name;
        const char *sql;
    };
    const Case cases[] = {
        {"the form whose triggers wrote the full-text rows",
         R"(CREATE TABLE docs (file_id TEXT PRIMARY KEY, path TEXT NOT NULL, name TEXT NOT NULL,
                body TEXT NOT NULL DEFAULT '', source TEXT NOT NULL DEFAULT '');
            CREATE VIRTUAL TABLE docs_fts USING fts5(file_id UNINDEXED, name, body, source, path,
                content='docs', content_rowid='rowid');
            CREATE TRIGGER docs_ai AFTER INSERT ON docs BEGIN
                INSERT INTO docs_fts(rowid, file_id, name, body, source, path)
                VALUES (new.rowid, new.file_id, new.name, new.body, new.source, new.path); END;
            CREATE TRIGGER docs_ad AFTER DELETE ON docs BEGIN
                INSERT INTO docs_fts(docs_fts, rowid, file_id, name, body, source, path)
                VALUES ('delete', old.rowid, old.file_id, old.name, old.body, old.source, old.path); END;
            INSERT INTO docs(file_id, path, name) VALUES ('00000000-0000-4000-8000-000000000001', '/a', 'invoice');
            PRAGMA application_id = 1262573139;)"},
        {"a newer form",
         R"(CREATE TABLE docs (file_id BLOB PRIMARY KEY, terms TEXT);
            CREATE TABLE docs_ids (file_id BLOB, doc INTEGER);
            CREATE VIRTUAL TABLE docs_fts USING fts5(terms, prefix='2');
            CREATE VIEW docs_view AS SELECT * FROM docs;
            INSERT INTO docs VALUES (x'01', 'invoice');
            INSERT INTO docs_fts(rowid, terms) VALUES (1, 'invoice');
            PRAGMA application_id = 1262573139;
            PRAGMA user_version = 3;)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString databasePath = folder.filePath(QStringLiteral("search.sqlite"));
        SqliteDatabase(databasePath).execute(QString::fromUtf8(c.sql));
        {
            SearchIndexService service(queue(), databasePath);
            EXPECT_TRUE(await(service.search(QStringLiteral("invoice"))).isEmpty());
            await(service.upsertBatch({kInvoice, kReceipt}));
            await(service.remove(kReceipt.fileID));
            EXPECT_EQ(idsOf(await(service.search(QStringLiteral("invoice")))), QList<QUuid>{kInvoice.fileID});
        }
        EXPECT_FALSE(QFileInfo::exists(databasePath + QStringLiteral(".corrupt")));
        SqliteDatabase made(databasePath);
        EXPECT_EQ(made.queryInt(QStringLiteral("PRAGMA user_version;")), 2);
        EXPECT_EQ(made.queryInt(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type IN ('trigger', 'view') "
                                               "OR name = 'docs_ids';")),
                  0);
        EXPECT_EQ(made.queryInt(QStringLiteral("SELECT count(*) FROM docs;")), 1);
        EXPECT_NO_THROW(
            made.execute(QStringLiteral("INSERT INTO docs_fts(docs_fts, rank) VALUES('integrity-check', 1);")));
    }
}

// An index written before the file carried its mark is still the index.
TEST_F(SearchIndexServiceTest, AnUnmarkedIndexIsKeptAndMarked)
{
    await(index().upsertBatch({kInvoice}));
    m_index.reset();
    raw()->execute(QStringLiteral("PRAGMA application_id = 0;"));
    EXPECT_EQ(find(QStringLiteral("invoice")), QList<QUuid>{kInvoice.fileID});
    EXPECT_NE(raw()->queryInt(QStringLiteral("PRAGMA application_id;")), 0);
    EXPECT_FALSE(QFileInfo::exists(path() + QStringLiteral(".corrupt")));
}

// An index made with the full-text table's default merging merges like a new one from its next
// opening on, and keeps its rows.
TEST_F(SearchIndexServiceTest, AnIndexMergingFourSegmentsAtATimeIsSetToSixteen)
{
    await(index().upsertBatch({kInvoice}));
    m_index.reset();
    raw()->execute(QStringLiteral("DELETE FROM docs_fts_config WHERE k = 'automerge';"));
    EXPECT_EQ(find(QStringLiteral("invoice")), QList<QUuid>{kInvoice.fileID});
    EXPECT_EQ(raw()->queryInt(QStringLiteral("SELECT v FROM docs_fts_config WHERE k = 'automerge';")), 16);
}

// Quitting waits on the index's thread for a moment at most, however much work is queued or
// however long a statement waits; what was dropped is refilled by the next scan.
TEST_F(SearchIndexServiceTest, DestroyingTheServiceWaitsForItsWorkOnlyAMoment)
{
    await(index().upsertBatch({kInvoice}));
    auto locker = raw();
    locker->execute(QStringLiteral("BEGIN EXCLUSIVE;")); // each statement of the index now waits 2 s
    std::vector<QCoro::Task<>> writes;
    for (int n = 0; n < 8; ++n)
        writes.push_back(index().upsert(idFor(100 + n), QStringLiteral("/w"), QStringLiteral("waiting"), {}, {}));
    QCoro::Task<QList<Hit>> search = index().search(QStringLiteral("invoice"));

    QElapsedTimer clock;
    clock.start();
    m_index.reset();
    EXPECT_LT(clock.elapsed(), 2 * WorkerPool::shutdownGrace.count()); // the queue holds 30 s of waiting
    locker->execute(QStringLiteral("ROLLBACK;"));

    // The callers resume without a result, though the invoice is in the index.
    EXPECT_TRUE(await(std::move(search)).isEmpty());
    for (QCoro::Task<> &write : writes)
        QCoro::waitFor(std::move(write));
}
