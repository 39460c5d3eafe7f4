#include "library/search/SearchIndexService.h"

#include "domain/UuidText.h"
#include "platform/core/Logging.h"
#include "platform/core/Paths.h"
#include "store/SqliteDatabase.h"
#include "store/SqliteError.h"

#include <QCoro/QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QHash>
#include <QSet>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <filesystem>
#include <map>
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

// The index the application installed; used on the GUI thread only.
SearchIndexService *sharedIndex = nullptr;

// The schema, run statement by statement every time the database is opened. Every statement
// is idempotent, so an existing index is kept as it is.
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
    content_rowid='rowid'
);)",
    R"(CREATE TRIGGER IF NOT EXISTS docs_ai AFTER INSERT ON docs BEGIN
  INSERT INTO docs_fts(rowid, file_id, name, body, source, path)
  VALUES (new.rowid, new.file_id, new.name, new.body, new.source, new.path);
END;)",
    R"(CREATE TRIGGER IF NOT EXISTS docs_ad AFTER DELETE ON docs BEGIN
  INSERT INTO docs_fts(docs_fts, rowid, file_id, name, body, source, path)
  VALUES ('delete', old.rowid, old.file_id, old.name, old.body, old.source, old.path);
END;)",
    R"(CREATE TRIGGER IF NOT EXISTS docs_au AFTER UPDATE ON docs BEGIN
  INSERT INTO docs_fts(docs_fts, rowid, file_id, name, body, source, path)
  VALUES ('delete', old.rowid, old.file_id, old.name, old.body, old.source, old.path);
  INSERT INTO docs_fts(rowid, file_id, name, body, source, path)
  VALUES (new.rowid, new.file_id, new.name, new.body, new.source, new.path);
END;)",
};

const QString kDeleteRow = QStringLiteral("DELETE FROM docs WHERE file_id = ?;");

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
    withChunkPlaces("SELECT file_id, path, name, body, source FROM docs WHERE file_id IN ", ";");
const QString kDeleteRows = withChunkPlaces("DELETE FROM docs WHERE file_id IN ", ";");
const QString kSelectRow = QStringLiteral("SELECT path, name, body, source FROM docs WHERE file_id = ?;");
const QString kInsertRow = QStringLiteral("INSERT INTO docs(file_id, path, name, body, source)\n"
                                          "VALUES (?, ?, ?, ?, ?);");
const QString kQuery = QStringLiteral("SELECT file_id, bm25(docs_fts) AS rank\n"
                                      "FROM docs_fts\n"
                                      "WHERE docs_fts MATCH ?\n"
                                      "ORDER BY rank\n"
                                      "LIMIT ?;");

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
    bool damaged = false; // a statement found the file damaged

    // How a document compares with the row the index holds for its file.
    enum class StoredRow { absent, same, different };

    void noteFailure(const SqliteError &error) { damaged = damaged || isDamage(error); }
    // Sets a file found damaged aside and starts a fresh index, once the operation that found
    // it is over: a damaged index would fail every later search.
    void recoverIfDamaged();

    // The statement for `sql`, prepared once and reset for another use.
    SqliteStatement &statement(const QString &sql);
    StoredRow storedRow(const Document &document);
    // How each document compares with its stored row, keyed by file id text; a failed read
    // leaves the chunk's documents out (they count as different).
    QHash<QString, StoredRow> storedRows(const QList<const Document *> &documents, const QStringList &ids);
    void insertRow(const QString &id, const Document &document);
    void writeRow(const Document &document);
    void writeBatch(const QList<Document> &documents);
    void deleteRow(const QUuid &fileID);
    void deleteRows(const QList<QUuid> &fileIDs);
    void deleteAll();
    void rollBack();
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

SearchIndexService *SearchIndexService::shared()
{
    return sharedIndex;
}

void SearchIndexService::installShared(SearchIndexService *index)
{
    sharedIndex = index;
}

QString SearchIndexService::defaultDatabasePath()
{
    const QString folder = Paths::dataDir();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/search.sqlite");
}

SearchIndexService::SearchIndexService(const QString &databasePath)
    : m_connection(std::make_shared<Connection>()),
      m_pool(1, WorkerPool::Threads::keptForLife) // one thread for the service's whole life
{
    // Opening is the pool's first piece of work, so every later operation finds it done.
    m_connection->path = databasePath;
    m_pool.run([connection = m_connection] { connection->db = openDatabase(connection->path); });
}

SearchIndexService::~SearchIndexService()
{
    if (sharedIndex == this)
        sharedIndex = nullptr;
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
    // A page cache for the pages a search reads (a few thousand over 100,000 documents). A
    // write-ahead log with normal syncing makes a batch's commit one append to the log instead
    // of a journal, a rewrite and two full syncs; a crash can lose the last batches, which the
    // next scan writes again. A scan's batches touch the same pages of the id index and the
    // full-text segments over and over: folding the log back every 32 MB instead of every 4 MB
    // writes each of them back, and syncs, far less often (it halved a first scan's index
    // writes here); the log is cut back to that size should a long reader let it grow past.
    for (const char *pragma :
         {"PRAGMA cache_size = -16384;", "PRAGMA journal_mode = WAL;", "PRAGMA synchronous = NORMAL;",
          "PRAGMA wal_autocheckpoint = 8192;", "PRAGMA journal_size_limit = 33554432;"}) {
        try {
            db.execute(QString::fromLatin1(pragma));
        } catch (const SqliteError &error) {
            qCDebug(lcStore) << "search index:" << pragma << "failed:" << error.message();
        }
    }
    for (const char *statement : kSchema) {
        try {
            db.execute(QString::fromUtf8(statement));
        } catch (const SqliteError &error) {
            qCWarning(lcStore) << "search index: schema statement failed:" << error.message();
        }
    }
    // Written once: marking the file on every open would rewrite its first page each time.
    try {
        if (db.queryInt(QStringLiteral("PRAGMA application_id;")) != kApplicationID)
            db.execute(QStringLiteral("PRAGMA application_id = %1;").arg(kApplicationID));
    } catch (const SqliteError &error) {
        qCWarning(lcStore) << "search index: cannot mark the file:" << error.message();
    }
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
    db.reset();
    if (setAside(path))
        db = openDatabase(path);
}

SqliteStatement &SearchIndexService::Connection::statement(const QString &sql)
{
    auto it = statements.find(sql);
    if (it == statements.end())
        it = statements.emplace(sql, std::make_unique<SqliteStatement>(db->prepare(sql))).first;
    it->second->reset();
    return *it->second;
}

void SearchIndexService::Connection::deleteRow(const QUuid &fileID)
{
    try {
        SqliteStatement &del = statement(kDeleteRow);
        del.bind(1, UuidText::toString(fileID));
        del.step();
        del.reset();
    } catch (const SqliteError &error) {
        noteFailure(error);
        qCDebug(lcStore) << "search index: delete skipped:" << error.message();
    }
}

SearchIndexService::Connection::StoredRow SearchIndexService::Connection::storedRow(const Document &document)
{
    try {
        SqliteStatement &select = statement(kSelectRow);
        select.bind(1, UuidText::toString(document.fileID));
        StoredRow found = StoredRow::absent;
        if (select.step()) {
            found = select.text(0) == document.path && select.text(1) == document.name
                    && select.text(2) == document.body && select.text(3) == document.source
                ? StoredRow::same
                : StoredRow::different;
        }
        select.reset();
        return found;
    } catch (const SqliteError &error) {
        noteFailure(error);
        qCDebug(lcStore) << "search index: lookup failed:" << error.message();
        return StoredRow::different;
    }
}

QHash<QString, SearchIndexService::Connection::StoredRow> SearchIndexService::Connection::storedRows(
    const QList<const Document *> &documents, const QStringList &ids)
{
    QHash<QString, StoredRow> found;
    for (qsizetype start = 0; start < ids.size(); start += kChunk) {
        const qsizetype end = std::min(ids.size(), start + kChunk);
        QHash<QString, const Document *> chunk;
        for (qsizetype i = start; i < end; ++i)
            chunk.insert(ids.at(i), documents.at(i));
        try {
            SqliteStatement &select = statement(kSelectRows);
            for (int place = 0; place < kChunk; ++place) {
                if (start + place < end)
                    select.bind(place + 1, ids.at(start + place));
                else
                    select.bindNull(place + 1);
            }
            QHash<QString, StoredRow> rows;
            while (select.step()) {
                const QString id = select.text(0);
                const Document *document = chunk.value(id);
                if (!document)
                    continue;
                rows.insert(id,
                            select.text(1) == document->path && select.text(2) == document->name
                                    && select.text(3) == document->body && select.text(4) == document->source
                                ? StoredRow::same
                                : StoredRow::different);
            }
            select.reset();
            for (const QString &id : chunk.keys())
                found.insert(id, rows.value(id, StoredRow::absent));
        } catch (const SqliteError &error) {
            noteFailure(error);
            qCDebug(lcStore) << "search index: lookup failed:" << error.message();
        }
    }
    return found;
}

void SearchIndexService::Connection::writeRow(const Document &document)
{
    // A row whose text is unchanged is left alone: rewriting it would only add the same
    // terms to the FTS table again (and grow it until its segments are merged).
    const StoredRow stored = storedRow(document);
    if (stored == StoredRow::same)
        return;
    if (stored == StoredRow::different)
        deleteRow(document.fileID);
    insertRow(UuidText::toString(document.fileID), document);
}

void SearchIndexService::Connection::insertRow(const QString &id, const Document &document)
{
    try {
        SqliteStatement &insert = statement(kInsertRow);
        insert.bind(1, id);
        insert.bind(2, document.path);
        insert.bind(3, document.name);
        insert.bind(4, document.body);
        insert.bind(5, document.source);
        insert.step();
        insert.reset();
    } catch (const SqliteError &error) {
        noteFailure(error);
        qCDebug(lcStore) << "search index: insert skipped:" << error.message();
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
    const Document document{fileID, path, name, body, source};
    QFuture<void> done = m_pool.run([connection = m_connection, document] {
        if (connection->db)
            connection->writeRow(document);
        connection->recoverIfDamaged();
    });
    co_await done;
}

QCoro::Task<> SearchIndexService::upsertBatch(QList<Document> documents)
{
    if (documents.isEmpty())
        co_return;
    QFuture<void> done = m_pool.run([connection = m_connection, documents] {
        connection->writeBatch(documents);
        connection->recoverIfDamaged();
    });
    co_await done;
}

QCoro::Task<> SearchIndexService::remove(QList<QUuid> fileIDs)
{
    if (fileIDs.isEmpty())
        co_return;
    QFuture<void> done = m_pool.run([connection = m_connection, fileIDs] {
        connection->deleteRows(fileIDs);
        connection->recoverIfDamaged();
    });
    co_await done;
}

QCoro::Task<> SearchIndexService::remove(QUuid fileID)
{
    QFuture<void> done = m_pool.run([connection = m_connection, fileID] {
        if (connection->db)
            connection->deleteRow(fileID);
        connection->recoverIfDamaged();
    });
    co_await done;
}

QCoro::Task<> SearchIndexService::clear()
{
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

void SearchIndexService::Connection::writeBatch(const QList<Document> &documents)
{
    if (!db)
        return;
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

    // Rows whose text is unchanged are left alone (see writeRow); the others are deleted in
    // one statement per chunk and inserted afresh.
    const QHash<QString, StoredRow> stored = storedRows(written, writtenIDs);
    QList<const Document *> changed;
    QStringList changedIDs;
    QStringList replacedIDs;
    QList<QUuid> replaced;
    for (qsizetype i = 0; i < written.size(); ++i) {
        const StoredRow row = stored.value(writtenIDs.at(i), StoredRow::different);
        if (row == StoredRow::same)
            continue;
        changed.append(written.at(i));
        changedIDs.append(writtenIDs.at(i));
        if (row == StoredRow::different) {
            replacedIDs.append(writtenIDs.at(i));
            replaced.append(written.at(i)->fileID);
        }
    }
    for (qsizetype start = 0; start < replacedIDs.size(); start += kChunk) {
        const qsizetype end = std::min(replacedIDs.size(), start + kChunk);
        try {
            SqliteStatement &del = statement(kDeleteRows);
            for (int place = 0; place < kChunk; ++place) {
                if (start + place < end)
                    del.bind(place + 1, replacedIDs.at(start + place));
                else
                    del.bindNull(place + 1);
            }
            del.step();
            del.reset();
        } catch (const SqliteError &error) {
            // One row that cannot be deleted undoes the statement; the others still can be.
            noteFailure(error);
            for (qsizetype i = start; i < end; ++i)
                deleteRow(replaced.at(i));
        }
    }
    for (qsizetype i = 0; i < changed.size(); ++i)
        insertRow(changedIDs.at(i), *changed.at(i));
    commitOrRollBack();
}

void SearchIndexService::Connection::deleteRows(const QList<QUuid> &fileIDs)
{
    if (!db)
        return;
    try {
        db->execute(QStringLiteral("BEGIN IMMEDIATE;"));
    } catch (const SqliteError &error) {
        noteFailure(error);
        qCWarning(lcStore) << "search index: removal dropped:" << error.message();
        return;
    }
    bool completed = true;
    try {
        SqliteStatement &del = statement(kDeleteRow);
        for (const QUuid &fileID : fileIDs) {
            del.reset();
            del.bind(1, UuidText::toString(fileID));
            if (del.step()) { // a delete yields no rows; anything else is not completion
                completed = false;
                break;
            }
        }
        del.reset();
    } catch (const SqliteError &error) {
        noteFailure(error);
        qCWarning(lcStore) << "search index: removal rolled back:" << error.message();
        completed = false;
    }
    if (completed)
        commitOrRollBack();
    else
        rollBack();
}

void SearchIndexService::Connection::deleteAll()
{
    if (!db)
        return;
    for (const QString &sql :
         {QStringLiteral("DELETE FROM docs;"), QStringLiteral("INSERT INTO docs_fts(docs_fts) VALUES('rebuild');")}) {
        try {
            SqliteStatement statement = db->prepare(sql);
            statement.step();
        } catch (const SqliteError &error) {
            noteFailure(error);
            qCWarning(lcStore) << "search index: clearing failed:" << error.message();
        }
    }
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
        SqliteStatement statement = db->prepare(kQuery);
        statement.bind(1, literalPrefixQuery(tokens));
        statement.bind(2, limit);
        while (statement.step()) {
            const std::optional<QString> id = statement.optionalText(0);
            const std::optional<QUuid> fileID = id ? UuidText::parse(*id) : std::nullopt;
            if (!fileID)
                continue;
            const double score = statement.real(1) + 10.0;
            hits.append(Hit{*fileID, score >= 0 ? score : 0.0}); // NaN fails the test too
        }
    } catch (const SqliteError &error) {
        noteFailure(error);
        qCWarning(lcStore) << "search index: query failed:" << error.message();
    }
    return hits;
}

QString SearchIndexService::literalPrefixQuery(const QStringList &tokens)
{
    QStringList terms;
    for (QString token : tokens) {
        token.replace(QLatin1Char('"'), QLatin1String("\"\""));
        if (token.isEmpty())
            continue;
        terms.append(QLatin1Char('"') + token + QLatin1String("\"*"));
    }
    return terms.join(QLatin1String(" AND "));
}
