#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class SqliteDatabase;
class SqliteStatement;

// Ranks the matches of a full-text query by bm25, giving each row exactly the value FTS5's own
// bm25() with its default weights gives it, and the best first (lowest value, then lowest rowid),
// as "ORDER BY bm25(table), rowid LIMIT n" would, for less work per row:
//  - a row's size in tokens is read straight from the table's docsize rows through a blob
//    handle, where bm25() runs a statement per row for it, and kept by rowid, so that a row seen
//    once costs nothing more;
//  - a query of one phrase takes the phrase's document count from the rows it ranks instead of
//    running the phrase a second time, and a phrase's count is kept until the data changes, so
//    a query of several phrases runs again only those it has not counted;
//  - the best rows are picked in memory, with no sorter.
// The rows' frequencies, sizes, the table's averages and the formula are bm25()'s own, computed
// in the same order, so scores agree to the last bit and equal scores stay equal.
//
// One per connection, used on that connection's thread only; it must be destroyed before the
// connection closes.
class Bm25Ranker
{
public:
    struct Ranked
    {
        qint64 rowid = 0;
        double rank = 0; // bm25's value: lower is better
        bool operator==(const Ranked &) const = default;
    };

    // Makes the ranking known to `db` for the FTS5 table `table` (a name of letters, digits and
    // underscores). Throws SqliteError when FTS5 cannot take it.
    Bm25Ranker(SqliteDatabase &db, const QString &table);
    ~Bm25Ranker();
    Bm25Ranker(const Bm25Ranker &) = delete;
    Bm25Ranker &operator=(const Bm25Ranker &) = delete;

    // The rows matching every one of `phrases` (FTS5 query texts of one phrase each, such as
    // "tax"* with its quotes), best first, at most `limit` of them (all when negative). Throws
    // SqliteError, with a damage code for a size row that is missing or malformed, as bm25()
    // reports it.
    QList<Ranked> rank(const QStringList &phrases, int limit);

    // Must be called for every write through this connection (before or after it): the counts
    // kept for phrases are then forgotten. Other connections' commits are noticed unasked, and
    // make the ranker forget the sizes it kept too.
    void dataChanged();
    // Must be called before rows are written through this connection with rowids above
    // `rowid`: the sizes kept for those rowids are forgotten. (A row's size never changes under
    // its rowid otherwise: rows are removed and written anew, never changed in place.)
    void rowsWrittenAfter(qint64 rowid);

private:
    struct Run;
    struct Scored
    {
        bool null; // bm25 gave no number: NULL in SQL, first in its order
        double rank;
        qint64 rowid;
    };

    static constexpr qsizetype kKeptCounts = 256;
    // Sizes are kept for rowids below this (2 bytes each), and up to this many tokens.
    static constexpr qint64 kKeptSizeRowids = 8 * 1024 * 1024;
    static constexpr int kKeptSizeTokens = 0xFFFF;
    // Rows whose room is kept for the next ranking: a broad search of a typical library.
    static constexpr size_t kKeptRows = 50'000;

    void noteHits(const QString &phrase, qint64 hits);

    SqliteDatabase &m_db;
    QString m_table;
    std::unique_ptr<SqliteStatement> m_query;       // prepared at the first ranking
    std::unique_ptr<SqliteStatement> m_dataVersion; // likewise
    std::unique_ptr<Run> m_run;
    std::vector<Scored> m_scored;
    QStringList m_phrases;               // of the ranking under way
    QHash<QString, qint64> m_phraseHits; // rows containing each phrase, at m_countsVersion
    qint64 m_countsVersion = -1;
    std::vector<quint16> m_sizes; // each row's size in tokens by rowid, 0 when not known
};
