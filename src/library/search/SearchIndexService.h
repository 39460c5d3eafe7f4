#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include "platform/core/WorkerPool.h"

#include <memory>

class SqliteDatabase;

// The full-text index of the library: one row per file record (id, path, display name,
// recognised text, download source) in "search.sqlite" in the data folder, with an FTS5 table
// over it that the service keeps in step. Searches give file ids best match first.
//
// Every use of the connection runs on the service's serial queue, one at a time, on the one
// thread the queue keeps for its life; the database is opened there as the first piece of
// work. A file that is damaged is renamed to "search.sqlite.corrupt" and a fresh index made in
// its place; a database of another application is left untouched. When no index can be opened
// the service stays inert for its whole life: writes do nothing and searches give no hits. No
// operation reports an error; the index holds derived data only and the next scan refills it.
class SearchIndexService
{
public:
    // One full-text match. The score is the row's bm25 value plus 10, floored at 0, so a
    // better match never scores below a weaker one; callers rely on the order of hits only.
    struct Hit
    {
        QUuid fileID;
        double score = 0;
        bool operator==(const Hit &) const = default;
    };

    // One row of the index, as the view model fills it from a file record.
    struct Document
    {
        QUuid fileID;
        QString path;
        QString name;
        QString body;   // recognised text, or empty
        QString source; // download source host, or empty
        bool operator==(const Document &) const = default;
    };

    // "search.sqlite" in the data folder.
    static QString defaultDatabasePath();

    // `queue` is the service's own (a serial queue of the executors), which it stops when it goes.
    explicit SearchIndexService(WorkerPool &queue, const QString &databasePath = defaultDatabasePath());
    // Lets queued work finish for a moment (WorkerPool::shutdownGrace), then drops the rest and
    // leaves a stuck job behind; awaiting callers resume without a result.
    ~SearchIndexService();
    SearchIndexService(const SearchIndexService &) = delete;
    SearchIndexService &operator=(const SearchIndexService &) = delete;

    // Replaces the file's row (delete, then insert), as a batch of one.
    QCoro::Task<> upsert(QUuid fileID, QString path, QString name, QString body, QString source);
    // Replaces the rows of all listed files in one immediate transaction. Rows that fail to
    // write are skipped; when the transaction cannot begin nothing of the batch is written.
    QCoro::Task<> upsertBatch(QList<Document> documents);
    // Writes, as upsertBatch() does, the documents of the files that have no row; those that
    // have one are left as they are. For files a scan found unchanged: the index was written when
    // they last changed, and they cost it a read, never a write, unless the index lost their rows
    // (cleared, made afresh).
    QCoro::Task<> upsertMissing(QList<Document> documents);
    // Deletes the rows of the listed files in one immediate transaction, all or nothing.
    QCoro::Task<> remove(QList<QUuid> fileIDs);
    // Deletes one file's row, as a removal of one.
    QCoro::Task<> remove(QUuid fileID);
    // Deletes every row and rebuilds the FTS table.
    QCoro::Task<> clear();
    // Hits for the words of `freeText` (searchTokens), best first, at most `limit`. Every such
    // word must begin some indexed word of the name, text, source or path. Equal scores come in
    // the order the rows were written.
    QCoro::Task<QList<Hit>> search(QString freeText, int limit = 200);

    static constexpr int maxSearchTokens = 32;
    // The words a search looks for: the maximal runs of letters and numbers at least two
    // user-perceived characters long, as typed (everything else only separates); each word
    // once, ignoring case, and only the first maxSearchTokens of them.
    static QStringList searchTokens(const QString &text);

    // The FTS5 MATCH text for `tokens`: each token a quoted phrase (quotes doubled) with a
    // prefix star, joined by " AND ". Nothing in a token can act as query syntax.
    static QString literalPrefixQuery(const QStringList &tokens);

private:
    struct Connection;

    static std::unique_ptr<SqliteDatabase> openDatabase(const QString &path);
    static bool isOwnDatabase(SqliteDatabase &db);
    // Makes the schema; empties an index of another form first. Throws when that fails.
    static void prepareSchema(SqliteDatabase &db);
    // Drops the index's tables, triggers and views; whether there were any.
    static bool dropTables(SqliteDatabase &db);
    static bool setAside(const QString &path);

    std::shared_ptr<Connection> m_connection; // shared with the jobs under way
    WorkerPool &m_pool;
};
