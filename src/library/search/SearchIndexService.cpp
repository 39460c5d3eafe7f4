#include "library/search/SearchIndexService.h"

#include "library/search/Bm25Ranker.h"

#include "domain/UuidText.h"
#include "platform/core/Logging.h"
#include "platform/core/Paths.h"
#include "store/SqliteDatabase.h"
#include "store/SqliteError.h"
#include "store/WalCheckpointer.h"

#include <QCoro/QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QHash>
#include <QSet>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <atomic>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <sqlite3.h>
#include <unicode/uchar.h>

namespace {

// Marks the files this index writes ("KAVS"), so that a foreign database is never touched.
constexpr qint64 kApplicationID = 0x4B415653;

// Appended to the path of a damaged index that was set aside.
const QLatin1String kDamagedSuffix(".corrupt");

// Whether `error` says that the file is not a database or is damaged.
bool isDamage(const SqliteError &error)
{
    const int primary = error.code() & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// The form of the index this code reads and writes, kept in the file's user_version. The form
// before it wrote its full-text rows from triggers on docs, one statement per row; an index of
// any form but this one is emptied and made anew, never read as this form, and the next scan
// (the library scans every folder at start) fills it again, as after clear().
constexpr qint64 kSchemaVersion = 2;

// The schema. Every statement is idempotent, so an index of this form is kept as it is. The
// full-text table takes its text from docs and is written by this code alone, a batch's rows in
// one statement: a statement per row would make it write its pending terms out as a segment of
// their own for each row, and merge them again. Two-character prefixes, which begin thousands of
// words (numbers above all), have an index of their own, which spares a search merging all of
// theirs; longer ones begin few enough words that another index would cost writes for little.
const char *const kSchema[] = {
    R"(CREATE TABLE IF NOT EXISTS docs (
    file_id TEXT PRIMARY KEY,
    path TEXT NOT NULL,
    name TEXT NOT NULL,
    body TEXT NOT NULL DEFAULT '',
    source TEXT NOT NULL DEFAULT ''
);)",
    R"(CREATE VIRTUAL TABLE IF NOT EXISTS docs_fts USING fts5(
    file_id UNINDEXED,
    name,
    body,
    source,
    path,
    content='docs',
    content_rowid='rowid',
    prefix='2'
);)",
};

// How many segments of a size the full-text table gathers before it merges them.
constexpr int kAutomerge = 16;
const QString kStoredAutomerge =
    QStringLiteral("SELECT coalesce((SELECT v FROM docs_fts_config WHERE k = 'automerge'), 0);");
const QString kSetAutomerge = QStringLiteral("INSERT INTO docs_fts(docs_fts, rank) VALUES ('automerge', %1);");

// The log is folded back into the file once it grew by this many pages (32 MB), as often as the
// automatic checkpoints that the schema's pragmas ask for would do it.
constexpr int kCheckpointFrames = 8192;

// Batch writes read and delete the rows of up to this many files in one statement; a shorter
// chunk fills the other places with NULL, which matches no row, so one statement serves all.
constexpr int kChunk = 150;

// "<head>(?, ?, …)<tail>" with kChunk places.
QString withChunkPlaces(const char *head, const char *tail)
{
    QStringList places(kChunk, QStringLiteral("?"));
    return QLatin1String(head) + QLatin1Char('(') + places.join(QLatin1String(", ")) + QLatin1Char(')')
        + QLatin1String(tail);
}

const QString kSelectRows =
    withChunkPlaces("SELECT rowid, file_id, path, name, body, source FROM docs WHERE file_id IN ", ";");
// Full-text rows are taken out with the text they were made from, which docs still holds.
const QString kUnindexRows =
    withChunkPlaces("INSERT INTO docs_fts(docs_fts, rowid, file_id, name, body, source, path)\n"
                    "SELECT 'delete', rowid, file_id, name, body, source, path FROM docs WHERE rowid IN ",
                    ";");
const QString kDeleteRows = withChunkPlaces("DELETE FROM docs WHERE rowid IN ", ";");
const QString kUnindexFiles =
    withChunkPlaces("INSERT INTO docs_fts(docs_fts, rowid, file_id, name, body, source, path)\n"
                    "SELECT 'delete', rowid, file_id, name, body, source, path FROM docs WHERE file_id IN ",
                    ";");
const QString kDeleteFiles = withChunkPlaces("DELETE FROM docs WHERE file_id IN ", ";");
const QString kPresentFiles = withChunkPlaces("SELECT file_id FROM docs WHERE file_id IN ", ";");
const QString kLastRow = QStringLiteral("SELECT coalesce(max(rowid), 0) FROM docs;");
const QString kInsertRow = QStringLiteral("INSERT INTO docs(file_id, path, name, body, source)\n"
                                          "VALUES (?, ?, ?, ?, ?);");
const QString kIndexRowsAfter = QStringLiteral("INSERT INTO docs_fts(rowid, file_id, name, body, source, path)\n"
                                               "SELECT rowid, file_id, name, body, source, path FROM docs\n"
                                               "WHERE rowid > ?;");
// The ranking when no Bm25Ranker could be made, in the order it gives: by bm25, equal scores in
// the order the rows were written in; docs is read only for the hits kept.
const QString kQuery = QStringLiteral("SELECT rowid, bm25(docs_fts) AS rank\n"
                                      "FROM docs_fts\n"
                                      "WHERE docs_fts MATCH ?\n"
                                      "ORDER BY rank, rowid\n"
                                      "LIMIT ?;");
const QString kFileOfRow = QStringLiteral("SELECT file_id FROM docs WHERE rowid = ?;");

// Binds the values from `start` to `end` to a chunk statement's places, NULL to the rest.
template <typename T>
SqliteStatement &bindChunk(SqliteStatement &statement, const QList<T> &values, qsizetype start, qsizetype end)
{
    for (int place = 0; place < kChunk; ++place) {
        if (start + place < end)
            statement.bind(place + 1, values.at(start + place));
        else
            statement.bindNull(place + 1);
    }
    return statement;
}

// Each token as an FTS5 phrase: quoted (quotes doubled) with a prefix star.
QStringList literalPrefixPhrases(const QStringList &tokens)
{
    QStringList phrases;
    for (QString token : tokens) {
        token.replace(QLatin1Char('"'), QLatin1String("\"\""));
        if (token.isEmpty())
            continue;
        phrases.append(QLatin1Char('"') + token + QLatin1String("\"*"));
    }
    return phrases;
}

// A user-perceived character counts as a letter or a number by its first code point.
bool isLetterOrNumber(QStringView cluster)
{
    char32_t first = cluster.at(0).unicode();
    if (cluster.size() > 1 && cluster.at(0).isHighSurrogate() && cluster.at(1).isLowSurrogate())
        first = QChar::surrogateToUcs4(cluster.at(0), cluster.at(1));
    return u_hasBinaryProperty(static_cast<UChar32>(first), UCHAR_ALPHABETIC)
        || u_getIntPropertyValue(static_cast<UChar32>(first), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

} // namespace

// The index's database, used only on the pool's thread; the jobs that use it keep it alive.
struct SearchIndexService::Connection
{
    QString path;
    std::unique_ptr<SqliteDatabase> db; // none when the index could not be opened
    // Statements of db, each prepared once; finalized before db closes.
    std::map<QString, std::unique_ptr<SqliteStatement>> statements;
    // Ranks the hits of a search; none when FTS5 could not take it, and bm25() ranks them.
    // Declared after db, so that it goes first.
    std::unique_ptr<Bm25Ranker> ranker;
    // Folds the log back into the file on a thread of its own, so that a write never pauses for
    // it; none when it could not open its connection (then the writes fold it themselves).
    // Declared after db, so that it goes first.
    std::unique_ptr<WalCheckpointer> checkpointer;
    bool damaged = false; // a statement found the file damaged

    // Batches handed over and not yet written, oldest first. A scan hands over a batch at a time
    // while the index is still writing the one before: a job writes every batch waiting in one
    // transaction, which commits, syncs and flushes the full-text table's pending terms as a
    // segment once for all of them instead of once each. A removal or clearing asked for after
    // a batch starts another round: a batch never overtakes one of them.
    struct Queued
    {
        quint64 round = 0;
        QList<Document> documents;
    };
    std::mutex queueMutex; // guards queue and round; taken on the callers' thread too
    std::deque<Queued> queue;
    quint64 round = 0;

    // Queues a batch; the round its job writes in.
    quint64 enqueue(QList<Document> documents);
    // Starts another round: batches queued after this are written after the caller's job.
    void startRound();
    // Takes the batches of `round` at the front of the queue; none when an earlier job took them.
    QList<Document> takeRound(quint64 round);

    // A document's stored row: its rowid, and whether its text is the document's.
    struct StoredRow
    {
        qint64 rowid = 0;
        bool same = false;
    };

    void noteFailure(const SqliteError &error) { damaged = damaged || isDamage(error); }
    // Opens the index at path, with its ranker.
    void open();
    // Tells the ranker, before a write, that what it counted may change.
    void writing()
    {
        if (ranker)
            ranker->dataChanged();
    }
    // Sets a file found damaged aside and starts a fresh index, once the operation that found
    // it is over: a damaged index would fail every later search.
    void recoverIfDamaged();

    // The statement for `sql`, prepared once and reset for another use.
    SqliteStatement &statement(const QString &sql);
    // The stored rows of the listed files, keyed by file id text; a failed read leaves the
    // chunk's files out, as if they had no row.
    QHash<QString, StoredRow> storedRows(const QList<const Document *> &documents, const QStringList &ids);
    bool removeStoredRows(const QList<qint64> &rowids, qsizetype start, qsizetype end);
    void removeStoredRows(const QList<qint64> &rowids);
    void insertRows(const QList<const Document *> &documents, const QStringList &ids);
    void writeBatch(const QList<Document> &documents);
    // The documents of files with no row, in their order; all of them when the read fails.
    QList<Document> missing(QList<Document> documents);
    void deleteRows(const QList<QUuid> &fileIDs);
    void deleteAll();
    void rollBack();
    void rollBackTo(const char *savepoint);
    void commitOrRollBack();
    QList<Hit> ftsSearch(const QString &text, int limit);
};

QStringList SearchIndexService::searchTokens(const QString &text)
{
    // Every extra term costs the match time over all the others' hits, so a long pasted text
    // would cost the square of its length; the first few distinct words find the same files
    // in practice, and the repository's keyword test still applies every word.
    QStringList tokens;
    QSet<QString> seen; // case-folded, as the index compares
    QString run;
    int runLength = 0;
    auto endRun = [&] {
        if (runLength >= 2 && !seen.contains(run.toCaseFolded())) {
            seen.insert(run.toCaseFolded());
            tokens.append(run);
        }
        run.clear();
        runLength = 0;
    };
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end > start && tokens.size() < maxSearchTokens;
         start = end, end = finder.toNextBoundary()) {
        const QStringView cluster = QStringView(text).mid(start, end - start);
        if (isLetterOrNumber(cluster)) {
            run += cluster;
            ++runLength;
        } else {
            endRun();
        }
    }
    if (tokens.size() < maxSearchTokens)
        endRun();
    return tokens;
}

QString SearchIndexService::defaultDatabasePath()
{
    const QString folder = Paths::dataDir();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/search.sqlite");
}

SearchIndexService::SearchIndexService(WorkerPool &queue, const QString &databasePath)
    : m_connection(std::make_shared<Connection>()), m_pool(queue)
{
    // Opening is the pool's first piece of work, so every later operation finds it done.
    m_connection->path = databasePath;
    m_pool.run([connection = m_connection] { connection->open(); });
}

SearchIndexService::~SearchIndexService()
{
    // Writes still queued get a moment to finish; a job stuck beyond it keeps the connection
    // alive until it ends, and the next scan refills what was dropped.
    m_pool.stop();
}

std::unique_ptr<SqliteDatabase> SearchIndexService::openDatabase(const QString &path)
{
    if (path.isEmpty()) {
        qCWarning(lcStore) << "search index: no data folder; full-text search is off";
        return nullptr;
    }
    Paths::ensureDir(QFileInfo(path).absolutePath()); // a failure shows up as a failed open
    // A damaged file is set aside once and a fresh index made in its place; the next scan
    // refills it.
    for (bool mayStartAfresh = true;; mayStartAfresh = false) {
        try {
            // Used by one thread at a time (the pool's), so it needs no locks of its own.
            auto db = std::make_unique<SqliteDatabase>(
                path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX);
            if (!isOwnDatabase(*db)) {
                qCWarning(lcStore) << "search index:" << path
                                   << "belongs to another application; it is left alone and full-text search is off";
                return nullptr;
            }
            prepareSchema(*db);
            return db;
        } catch (const SqliteError &error) {
            if (isDamage(error) && mayStartAfresh && setAside(path)) {
                qCWarning(lcStore) << "search index:" << path << "is damaged (" << error.message() << "); kept as"
                                   << path + kDamagedSuffix << "and starting a fresh index";
                continue;
            }
            qCWarning(lcStore) << "search index: cannot open" << path << "-" << error.message()
                               << "; full-text search is off";
            return nullptr;
        }
    }
}

bool SearchIndexService::isOwnDatabase(SqliteDatabase &db)
{
    // Reading the header and the schema fails here for a file that is not a database or whose
    // first pages are damaged; a truncated file fails the header's page count.
    const qint64 applicationID = db.queryInt(QStringLiteral("PRAGMA application_id;"));
    const qint64 others = db.queryInt(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name <> 'docs' AND name "
                                                     "NOT GLOB 'docs_*' AND name NOT GLOB 'sqlite_*';"));
    // An index made before the file was marked has the index's tables and nothing else.
    return applicationID == kApplicationID || (applicationID == 0 && others == 0);
}

void SearchIndexService::prepareSchema(SqliteDatabase &db)
{
    // A small page cache: a search reads a few hundred pages once, and a larger cache mostly
    // holds memory for good (16 MB searched no faster than 2 MB over 100,000 documents, nor
    // 2 MB than 1 MB; a scan's batch writes no faster with 2 MB either, while the cache fills
    // up to its size over the first scan and stays resident for the session). A
    // write-ahead log with normal syncing makes a batch's commit one append to the log instead
    // of a journal, a rewrite and two full syncs; a crash can lose the last batches, which the
    // next scan writes again. A scan's batches touch the same pages of the id index and the
    // full-text segments over and over: folding the log back every 32 MB instead of every 4 MB
    // writes each of them back, and syncs, far less often (it halved a first scan's index
    // writes here); the log is cut back to that size should a long reader let it grow past.
    for (const char *pragma :
         {"PRAGMA cache_size = -1024;", "PRAGMA journal_mode = WAL;", "PRAGMA synchronous = NORMAL;",
          "PRAGMA wal_autocheckpoint = 8192;", "PRAGMA journal_size_limit = 33554432;"}) {
        try {
            db.execute(QString::fromLatin1(pragma));
        } catch (const SqliteError &error) {
            qCDebug(lcStore) << "search index:" << pragma << "failed:" << error.message();
        }
    }
    // An index of another form is emptied and made anew in one transaction; should that fail,
    // the index is not used at all rather than read as this form.
    if (db.queryInt(QStringLiteral("PRAGMA user_version;")) != kSchemaVersion) {
        db.execute(QStringLiteral("BEGIN IMMEDIATE;"));
        try {
            if (dropTables(db))
                qCInfo(lcStore) << "search index: an index of another form was emptied; the next scan refills it";
            for (const char *statement : kSchema)
                db.execute(QString::fromUtf8(statement));
            db.execute(QStringLiteral("PRAGMA user_version = %1;").arg(kSchemaVersion));
            db.execute(QStringLiteral("COMMIT;"));
        } catch (const SqliteError &) {
            if (db.inTransaction())
                db.execute(QStringLiteral("ROLLBACK;"));
            throw;
        }
    }
    for (const char *statement : kSchema) {
        try {
            db.execute(QString::fromUtf8(statement));
        } catch (const SqliteError &error) {
            qCWarning(lcStore) << "search index: schema statement failed:" << error.message();
        }
    }
    // The full-text table merges its segments once 16 of a size are there instead of 4: a scan
    // writes a segment for each batch, and merging them four at a time rewrote every term
    // about twice as often (a million documents took a third longer to write), while a search
    // over the few more segments takes a few per cent longer. Kept in the table's own settings,
    // so written only when they differ.
    try {
        if (db.queryInt(kStoredAutomerge) != kAutomerge)
            db.execute(kSetAutomerge.arg(kAutomerge));
    } catch (const SqliteError &error) {
        qCWarning(lcStore) << "search index: cannot set how segments merge:" << error.message();
    }
    // Written once: marking the file on every open would rewrite its first page each time.
    try {
        if (db.queryInt(QStringLiteral("PRAGMA application_id;")) != kApplicationID)
            db.execute(QStringLiteral("PRAGMA application_id = %1;").arg(kApplicationID));
    } catch (const SqliteError &error) {
        qCWarning(lcStore) << "search index: cannot mark the file:" << error.message();
    }
}

bool SearchIndexService::dropTables(SqliteDatabase &db)
{
    // Triggers and views first, then the full-text tables (which take their own tables along),
    // then what is left. Only the index's own names are here: isOwnDatabase saw to that.
    const auto names = [&db](const char *where) {
        QStringList found;
        SqliteStatement select = db.prepare(QStringLiteral("SELECT type, name FROM sqlite_master WHERE (name = 'docs' "
                                                           "OR name GLOB 'docs_*') AND ")
                                            + QLatin1String(where) + QLatin1Char(';'));
        while (select.step())
            found.append(QStringLiteral("DROP %1 IF EXISTS \"%2\";")
                             .arg(select.text(0).toUpper(), select.text(1).replace(u'"', QLatin1String("\"\""))));
        return found;
    };
    bool dropped = false;
    for (const char *where :
         {"type IN ('trigger', 'view')", "type = 'table' AND sql LIKE 'CREATE VIRTUAL TABLE%'", "type = 'table'"}) {
        for (const QString &drop : names(where)) {
            db.execute(drop);
            dropped = true;
        }
    }
    return dropped;
}

bool SearchIndexService::setAside(const QString &path)
{
    const auto fsPath = [](const QString &name) {
        return std::filesystem::path(QFile::encodeName(name).toStdString());
    };
    std::error_code error;
    std::filesystem::rename(fsPath(path), fsPath(path + kDamagedSuffix), error);
    if (error) {
        qCWarning(lcStore) << "search index: cannot set aside" << path << "-" << error.message().c_str();
        return false;
    }
    // What sqlite left of a journal belongs to the damaged file; the fresh index must never take
    // it for its own.
    for (const char *companion : {"-journal", "-wal", "-shm"})
        std::filesystem::remove(fsPath(path + QLatin1String(companion)), error);
    return true;
}

void SearchIndexService::Connection::recoverIfDamaged()
{
    if (!damaged)
        return;
    damaged = false;
    qCWarning(lcStore) << "search index:" << path << "is damaged; setting it aside";
    statements.clear();
    ranker.reset();
    checkpointer.reset();
    db.reset();
    if (setAside(path))
        open();
}

void SearchIndexService::Connection::open()
{
    db = openDatabase(path);
    if (!db)
        return;
    try {
        checkpointer = std::make_unique<WalCheckpointer>(db->handle(), path, kCheckpointFrames);
    } catch (const SqliteError &error) {
        qCDebug(lcStore) << "search index: the log is folded back by the writes:" << error.message();
    }
    try {
        ranker = std::make_unique<Bm25Ranker>(*db, QStringLiteral("docs_fts"));
    } catch (const SqliteError &error) {
        qCWarning(lcStore) << "search index: ranking by bm25() alone:" << error.message();
    }
}

SqliteStatement &SearchIndexService::Connection::statement(const QString &sql)
{
    auto it = statements.find(sql);
    if (it == statements.end())
        it = statements.emplace(sql, std::make_unique<SqliteStatement>(db->prepare(sql))).first;
    it->second->reset();
    return *it->second;
}

QHash<QString, SearchIndexService::Connection::StoredRow> SearchIndexService::Connection::storedRows(
    const QList<const Document *> &documents, const QStringList &ids)
{
    QHash<QString, StoredRow> found;
    found.reserve(ids.size());
    for (qsizetype start = 0; start < ids.size(); start += kChunk) {
        const qsizetype end = std::min(ids.size(), start + kChunk);
        QHash<QString, const Document *> chunk;
        chunk.reserve(end - start);
        for (qsizetype i = start; i < end; ++i)
            chunk.insert(ids.at(i), documents.at(i));
        try {
            SqliteStatement &select = bindChunk(statement(kSelectRows), ids, start, end);
            while (select.step()) {
                const QString id = select.text(1);
                const Document *document = chunk.value(id);
                if (!document)
                    continue;
                found.insert(id,
                             StoredRow{select.int64(0),
                                       select.textEquals(2, document->path) && select.textEquals(3, document->name)
                                           && select.textEquals(4, document->body)
                                           && select.textEquals(5, document->source)});
            }
            select.reset();
        } catch (const SqliteError &error) {
            noteFailure(error);
            qCDebug(lcStore) << "search index: lookup failed:" << error.message();
        }
    }
    return found;
}

void SearchIndexService::Connection::rollBackTo(const char *savepoint)
{
    try {
        db->execute(QStringLiteral("ROLLBACK TO %1; RELEASE %1;").arg(QLatin1String(savepoint)));
    } catch (const SqliteError &error) {
        noteFailure(error);
        qCWarning(lcStore) << "search index: rollback failed:" << error.message();
    }
}

bool SearchIndexService::Connection::removeStoredRows(const QList<qint64> &rowids, qsizetype start, qsizetype end)
{
    // A row leaves the full-text table and docs together, or stays in both.
    try {
        db->execute(QStringLiteral("SAVEPOINT removal;"));
    } catch (const SqliteError &error) {
        noteFailure(error);
        qCDebug(lcStore) << "search index: removal skipped:" << error.message();
        return false;
    }
    try {
        bindChunk(statement(kUnindexRows), rowids, start, end).execute();
        bindChunk(statement(kDeleteRows), rowids, start, end).execute();
        db->execute(QStringLiteral("RELEASE removal;"));
        return true;
    } catch (const SqliteError &error) {
        noteFailure(error);
        qCDebug(lcStore) << "search index: removal undone:" << error.message();
        rollBackTo("removal");
        return false;
    }
}

void SearchIndexService::Connection::removeStoredRows(const QList<qint64> &rowids)
{
    for (qsizetype start = 0; start < rowids.size(); start += kChunk) {
        const qsizetype end = std::min(rowids.size(), start + kChunk);
        // One row that cannot be removed undoes its chunk; the others still can be, one by one.
        if (!removeStoredRows(rowids, start, end) && end - start > 1) {
            for (qsizetype i = start; i < end; ++i)
                removeStoredRows(rowids, i, i + 1);
        }
    }
}

void SearchIndexService::Connection::insertRows(const QList<const Document *> &documents, const QStringList &ids)
{
    if (documents.isEmpty())
        return;
    try {
        db->execute(QStringLiteral("SAVEPOINT insertion;"));
    } catch (const SqliteError &error) {
        noteFailure(error);
        qCWarning(lcStore) << "search index:" << documents.size() << "rows skipped:" << error.message();
        return;
    }
    try {
        // New rows take rowids after the last one, in the order they are written; the
        // full-text table then takes them all in one statement.
        SqliteStatement &last = statement(kLastRow);
        const qint64 lastRowid = last.step() ? last.int64(0) : 0;
        last.reset();
        if (ranker)
            ranker->rowsWrittenAfter(lastRowid);
        for (qsizetype i = 0; i < documents.size(); ++i) {
            try {
                SqliteStatement &insert = statement(kInsertRow);
                insert.bind(1, ids.at(i));
                insert.bind(2, documents.at(i)->path);
                insert.bind(3, documents.at(i)->name);
                insert.bind(4, documents.at(i)->body);
                insert.bind(5, documents.at(i)->source);
                insert.execute();
            } catch (const SqliteError &error) {
                noteFailure(error);
                qCDebug(lcStore) << "search index: insert skipped:" << error.message();
            }
        }
        SqliteStatement &index = statement(kIndexRowsAfter);
        index.bind(1, lastRowid);
        index.execute();
        db->execute(QStringLiteral("RELEASE insertion;"));
    } catch (const SqliteError &error) {
        noteFailure(error);
        qCWarning(lcStore) << "search index:" << documents.size() << "rows skipped:" << error.message();
        rollBackTo("insertion");
    }
}

void SearchIndexService::Connection::rollBack()
{
    if (!db->inTransaction())
        return;
    try {
        db->execute(QStringLiteral("ROLLBACK;"));
    } catch (const SqliteError &error) {
        noteFailure(error);
        qCWarning(lcStore) << "search index: rollback failed:" << error.message();
    }
}

void SearchIndexService::Connection::commitOrRollBack()
{
    try {
        db->execute(QStringLiteral("COMMIT;"));
    } catch (const SqliteError &error) {
        noteFailure(error);
        // A transaction left open would make every later "BEGIN IMMEDIATE;" fail, and with it
        // every later batch; give this one up instead.
        qCWarning(lcStore) << "search index: commit failed:" << error.message();
        rollBack();
    }
}

// Each operation hands a copy of its arguments and the connection to the pool and awaits the
// result; the work itself is in the Connection functions, which run on the pool's thread only.
// After an await nothing of the service is touched: it may be gone, and its pool then cancels
// the job.

QCoro::Task<> SearchIndexService::upsert(QUuid fileID, QString path, QString name, QString body, QString source)
{
    QList<Document> documents;
    documents.append(Document{fileID, path, name, body, source});
    co_await upsertBatch(std::move(documents));
}

QCoro::Task<> SearchIndexService::upsertBatch(QList<Document> documents)
{
    if (documents.isEmpty())
        co_return;
    // Jobs run in the order they were queued, and the first of a round writes every batch of the
    // round queued by then: when this job runs, its batch is written, by itself or by one before.
    const quint64 round = m_connection->enqueue(std::move(documents));
    QFuture<void> done = m_pool.run([connection = m_connection, round] {
        const QList<Document> waiting = connection->takeRound(round);
        if (waiting.isEmpty())
            return;
        connection->writeBatch(waiting);
        connection->recoverIfDamaged();
    });
    co_await done;
}

QCoro::Task<> SearchIndexService::upsertMissing(QList<Document> documents)
{
    if (documents.isEmpty())
        co_return;
    // Runs in the order queued like every job; a row written by a job before it is there.
    QFuture<void> done = m_pool.run([connection = m_connection, documents = std::move(documents)]() mutable {
        const QList<Document> absent = connection->missing(std::move(documents));
        if (absent.isEmpty())
            return;
        connection->writeBatch(absent);
        connection->recoverIfDamaged();
    });
    co_await done;
}

QCoro::Task<> SearchIndexService::remove(QList<QUuid> fileIDs)
{
    if (fileIDs.isEmpty())
        co_return;
    m_connection->startRound();
    QFuture<void> done = m_pool.run([connection = m_connection, fileIDs] {
        connection->deleteRows(fileIDs);
        connection->recoverIfDamaged();
    });
    co_await done;
}

QCoro::Task<> SearchIndexService::remove(QUuid fileID)
{
    QList<QUuid> fileIDs;
    fileIDs.append(fileID);
    co_await remove(std::move(fileIDs));
}

QCoro::Task<> SearchIndexService::clear()
{
    m_connection->startRound();
    QFuture<void> done = m_pool.run([connection = m_connection] {
        connection->deleteAll();
        connection->recoverIfDamaged();
    });
    co_await done;
}

QCoro::Task<QList<SearchIndexService::Hit>> SearchIndexService::search(QString freeText, int limit)
{
    const QString text = freeText.trimmed();
    if (text.isEmpty())
        co_return QList<Hit>();
    const QFuture<QList<Hit>> hits = m_pool.run([connection = m_connection, text, limit] {
        const QList<Hit> hits = connection->ftsSearch(text, limit);
        connection->recoverIfDamaged();
        return hits;
    });
    QFuture<void> done(hits);
    co_await done;
    if (hits.isCanceled() || hits.resultCount() == 0) // the service went away meanwhile
        co_return QList<Hit>();
    co_return hits.result();
}

quint64 SearchIndexService::Connection::enqueue(QList<Document> documents)
{
    const std::lock_guard lock(queueMutex);
    queue.push_back(Queued{round, std::move(documents)});
    return round;
}

void SearchIndexService::Connection::startRound()
{
    const std::lock_guard lock(queueMutex);
    ++round;
}

QList<SearchIndexService::Document> SearchIndexService::Connection::takeRound(quint64 jobRound)
{
    QList<Document> documents;
    const std::lock_guard lock(queueMutex);
    // Only the round's own batches can be at the front: every earlier round's jobs ran before.
    while (!queue.empty() && queue.front().round == jobRound) {
        if (documents.isEmpty())
            documents = std::move(queue.front().documents);
        else
            documents.append(std::move(queue.front().documents));
        queue.pop_front();
    }
    return documents;
}

void SearchIndexService::Connection::writeBatch(const QList<Document> &documents)
{
    if (!db)
        return;
    writing();
    try {
        db->execute(QStringLiteral("BEGIN IMMEDIATE;"));
    } catch (const SqliteError &error) {
        noteFailure(error);
        qCWarning(lcStore) << "search index: batch of" << documents.size() << "dropped:" << error.message();
        return;
    }
    // A file listed twice ends with its last document, as if the rows were written in turn.
    QHash<QString, qsizetype> lastOf;
    QStringList ids;
    ids.reserve(documents.size());
    lastOf.reserve(documents.size());
    for (qsizetype i = 0; i < documents.size(); ++i) {
        ids.append(UuidText::toString(documents.at(i).fileID));
        lastOf.insert(ids.constLast(), i);
    }
    QList<const Document *> written;
    QStringList writtenIDs;
    for (qsizetype i = 0; i < documents.size(); ++i) {
        if (lastOf.value(ids.at(i)) == i) {
            written.append(&documents.at(i));
            writtenIDs.append(ids.at(i));
        }
    }

    // A row whose text is unchanged is left alone: rewriting it would only add the same terms
    // to the full-text table again (and grow it until its segments are merged). The others are
    // removed and written afresh, at the end of the table.
    const QHash<QString, StoredRow> stored = storedRows(written, writtenIDs);
    QList<const Document *> changed;
    QStringList changedIDs;
    QList<qint64> replaced;
    for (qsizetype i = 0; i < written.size(); ++i) {
        const auto row = stored.constFind(writtenIDs.at(i));
        if (row != stored.constEnd() && row->same)
            continue;
        changed.append(written.at(i));
        changedIDs.append(writtenIDs.at(i));
        if (row != stored.constEnd())
            replaced.append(row->rowid);
    }
    removeStoredRows(replaced);
    insertRows(changed, changedIDs);
    commitOrRollBack();
}

QList<SearchIndexService::Document> SearchIndexService::Connection::missing(QList<Document> documents)
{
    if (!db)
        return {};
    QStringList ids;
    ids.reserve(documents.size());
    for (const Document &document : std::as_const(documents))
        ids.append(UuidText::toString(document.fileID));
    QSet<QString> present;
    try {
        // One read transaction for every chunk's statement.
        db->execute(QStringLiteral("BEGIN;"));
        for (qsizetype start = 0; start < ids.size(); start += kChunk) {
            SqliteStatement &select = bindChunk(statement(kPresentFiles), ids, start, std::min(ids.size(), start + kChunk));
            while (select.step())
                present.insert(select.text(0));
            select.reset();
        }
        db->execute(QStringLiteral("COMMIT;"));
    } catch (const SqliteError &error) {
        noteFailure(error);
        rollBack();
        qCWarning(lcStore) << "search index: could not read which files it holds:" << error.message();
        return documents;
    }
    QList<Document> absent;
    for (qsizetype i = 0; i < documents.size(); ++i) {
        if (!present.contains(ids.at(i)))
            absent.append(std::move(documents[i]));
    }
    return absent;
}

void SearchIndexService::Connection::deleteRows(const QList<QUuid> &fileIDs)
{
    if (!db)
        return;
    writing();
    try {
        db->execute(QStringLiteral("BEGIN IMMEDIATE;"));
    } catch (const SqliteError &error) {
        noteFailure(error);
        qCWarning(lcStore) << "search index: removal dropped:" << error.message();
        return;
    }
    QStringList ids;
    ids.reserve(fileIDs.size());
    for (const QUuid &fileID : fileIDs)
        ids.append(UuidText::toString(fileID));
    try {
        for (qsizetype start = 0; start < ids.size(); start += kChunk) {
            const qsizetype end = std::min(ids.size(), start + kChunk);
            bindChunk(statement(kUnindexFiles), ids, start, end).execute();
            bindChunk(statement(kDeleteFiles), ids, start, end).execute();
        }
    } catch (const SqliteError &error) {
        noteFailure(error);
        qCWarning(lcStore) << "search index: removal rolled back:" << error.message();
        rollBack();
        return;
    }
    commitOrRollBack();
}

void SearchIndexService::Connection::deleteAll()
{
    if (!db)
        return;
    writing();
    if (ranker)
        ranker->rowsWrittenAfter(0);
    try {
        db->execute(QStringLiteral("BEGIN IMMEDIATE;"));
        db->execute(QStringLiteral("DELETE FROM docs;"));
        db->execute(QStringLiteral("INSERT INTO docs_fts(docs_fts) VALUES('delete-all');"));
    } catch (const SqliteError &error) {
        noteFailure(error);
        qCWarning(lcStore) << "search index: clearing failed:" << error.message();
        rollBack();
        return;
    }
    commitOrRollBack();
}

QList<SearchIndexService::Hit> SearchIndexService::Connection::ftsSearch(const QString &text, int limit)
{
    QList<Hit> hits;
    if (!db)
        return hits;
    const QStringList tokens = searchTokens(text);
    if (tokens.isEmpty())
        return hits;
    try {
        // One read transaction for the query and the hits' ids: each statement on its own would
        // take and give back the log's read lock, two file-lock calls apiece.
        db->execute(QStringLiteral("BEGIN;"));
        QList<Bm25Ranker::Ranked> ranked;
        if (ranker) {
            ranked = ranker->rank(literalPrefixPhrases(tokens), limit);
        } else {
            SqliteStatement &query = statement(kQuery);
            query.bind(1, literalPrefixQuery(tokens));
            query.bind(2, limit);
            while (query.step())
                ranked.append({query.int64(0), query.real(1)});
            query.reset();
        }
        SqliteStatement &fileOf = statement(kFileOfRow);
        for (const auto &[rowid, rank] : std::as_const(ranked)) {
            fileOf.reset();
            fileOf.bind(1, rowid);
            const std::optional<QString> id = fileOf.step() ? fileOf.optionalText(0) : std::nullopt;
            const std::optional<QUuid> fileID = id ? UuidText::parse(*id) : std::nullopt;
            if (!fileID)
                continue;
            const double score = rank + 10.0;
            hits.append(Hit{*fileID, score >= 0 ? score : 0.0}); // NaN fails the test too
        }
        fileOf.reset();
        db->execute(QStringLiteral("COMMIT;"));
    } catch (const SqliteError &error) {
        noteFailure(error);
        rollBack();
        hits.clear();
        qCWarning(lcStore) << "search index: query failed:" << error.message();
    }
    return hits;
}

QString SearchIndexService::literalPrefixQuery(const QStringList &tokens)
{
    return literalPrefixPhrases(tokens).join(QLatin1String(" AND "));
}
