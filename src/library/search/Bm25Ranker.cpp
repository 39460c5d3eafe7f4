#include "library/search/Bm25Ranker.h"

#include "store/SqliteDatabase.h"
#include "store/SqliteError.h"

#include <algorithm>
#include <cmath>
#include <sqlite3.h>
#include <vector>

namespace {

// bm25's constants, as FTS5 has them.
constexpr double kK1 = 1.2;
constexpr double kB = 0.75;

// The name the ranking goes by in SQL, for the connection it is made known to.
constexpr char kFunctionName[] = "bm25_ranked_rows";

fts5_api *fts5Of(sqlite3 *db)
{
    fts5_api *api = nullptr;
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT fts5(?1);", -1, &statement, nullptr) == SQLITE_OK) {
        sqlite3_bind_pointer(statement, 1, static_cast<void *>(&api), "fts5_api_ptr", nullptr);
        sqlite3_step(statement);
    }
    sqlite3_finalize(statement);
    return api;
}

// bm25's inverse document frequency of a phrase that `hits` of `rows` rows contain, in bm25's own
// arithmetic, floored as it floors it.
double inverseFrequency(sqlite3_int64 rows, sqlite3_int64 hits)
{
    double idf = std::log((rows - hits + 0.5) / (hits + 0.5));
    if (idf <= 0.0)
        idf = 1e-6;
    return idf;
}

// Reads one varint of the form sqlite and FTS5 store (groups of seven bits, most significant
// first, the ninth byte whole) at `offset`, which it moves past it; false when it runs past the
// end. The value is cut to 32 bits, as FTS5 reads sizes.
bool readVarint(const unsigned char *data, int size, int &offset, quint32 &value)
{
    quint64 read = 0;
    for (int byteIndex = 0; byteIndex < 9; ++byteIndex) {
        if (offset >= size)
            return false;
        const unsigned char byte = data[offset++];
        if (byteIndex == 8) {
            read = (read << 8) | byte;
            break;
        }
        read = (read << 7) | (byte & 0x7f);
        if (!(byte & 0x80))
            break;
    }
    value = static_cast<quint32>(read);
    return true;
}

int countRow(const Fts5ExtensionApi *, Fts5Context *, void *count)
{
    ++*static_cast<sqlite3_int64 *>(count);
    return SQLITE_OK;
}

} // namespace

// What the ranking function gathers for each matching row, as bm25() would read it. Kept from
// one ranking to the next, so that its arrays are not grown and faulted in anew each time.
struct Bm25Ranker::Run
{
    Bm25Ranker *ranker = nullptr;
    bool active = false; // a ranking is under way
    QByteArray sizeTable;
    sqlite3_blob *sizes = nullptr; // on the size row read last, during a ranking

    bool started = false;
    int phrases = 0;
    int columns = 0;
    sqlite3_int64 tableRows = 0;
    double averageSize = 0;          // tokens per row over the table
    std::vector<double> inverse;     // per phrase; a lone phrase's is known only at the end
    std::vector<qint64> rowids;      // per row, in the order visited
    std::vector<int> tokens;         // per row: its size in tokens
    std::vector<double> frequencies; // per row, per phrase: its instances in the row

    ~Run() { finish(); }

    void begin()
    {
        active = true;
        started = false;
        phrases = 0;
        columns = 0;
        tableRows = 0;
        averageSize = 0;
        inverse.clear();
        rowids.clear();
        tokens.clear();
        frequencies.clear();
    }
    void finish()
    {
        active = false;
        if (sizes)
            sqlite3_blob_close(sizes);
        sizes = nullptr;
    }
    int start(const Fts5ExtensionApi *api, Fts5Context *fts);
    int add(const Fts5ExtensionApi *api, Fts5Context *fts);
    int rowSize(sqlite3_int64 rowid, int &size);
    static void collect(const Fts5ExtensionApi *api, Fts5Context *fts, sqlite3_context *context, int, sqlite3_value **);
};

int Bm25Ranker::Run::start(const Fts5ExtensionApi *api, Fts5Context *fts)
{
    started = true;
    phrases = api->xPhraseCount(fts);
    columns = api->xColumnCount(fts);
    inverse.assign(static_cast<size_t>(std::max(phrases, 0)), 0.0);
    sqlite3_int64 tableTokens = 0;
    int rc = api->xRowCount(fts, &tableRows);
    if (rc == SQLITE_OK)
        rc = api->xColumnTotalSize(fts, -1, &tableTokens);
    if (rc == SQLITE_OK)
        averageSize = static_cast<double>(tableTokens) / static_cast<double>(tableRows);
    // Each of several phrases is run once on its own for the rows that contain it, unless a
    // ranking since the data last changed counted them; a lone phrase is the query itself, so
    // its rows are the ones ranked, counted at the end.
    const bool known = static_cast<qsizetype>(phrases) == ranker->m_phrases.size();
    for (int phrase = 0; rc == SQLITE_OK && phrases > 1 && phrase < phrases; ++phrase) {
        const auto counted =
            known ? ranker->m_phraseHits.constFind(ranker->m_phrases.at(phrase)) : ranker->m_phraseHits.constEnd();
        sqlite3_int64 hits = 0;
        if (counted != ranker->m_phraseHits.constEnd()) {
            hits = *counted;
        } else {
            rc = api->xQueryPhrase(fts, phrase, &hits, countRow);
            if (rc == SQLITE_OK && known)
                ranker->noteHits(ranker->m_phrases.at(phrase), hits);
        }
        if (rc == SQLITE_OK)
            inverse[static_cast<size_t>(phrase)] = inverseFrequency(tableRows, hits);
    }
    return rc;
}

int Bm25Ranker::Run::rowSize(sqlite3_int64 rowid, int &size)
{
    std::vector<quint16> &kept = ranker->m_sizes;
    if (rowid >= 0 && rowid < static_cast<sqlite3_int64>(kept.size()) && kept[static_cast<size_t>(rowid)] != 0) {
        size = kept[static_cast<size_t>(rowid)];
        return SQLITE_OK;
    }
    int rc = sizes ? sqlite3_blob_reopen(sizes, rowid)
                   : sqlite3_blob_open(ranker->m_db.handle(), "main", sizeTable.constData(), "sz", rowid, 0, &sizes);
    if (rc != SQLITE_OK)
        return rc == SQLITE_ERROR ? SQLITE_CORRUPT_VTAB : rc; // no size row: FTS5 calls it damage
    // A size per column, nothing more: five bytes at most for each.
    unsigned char data[64];
    const int bytes = sqlite3_blob_bytes(sizes);
    if (bytes > static_cast<int>(sizeof data))
        return SQLITE_CORRUPT_VTAB;
    rc = sqlite3_blob_read(sizes, data, bytes, 0);
    if (rc != SQLITE_OK)
        return rc;
    unsigned total = 0;
    int offset = 0;
    for (int column = 0; column < columns; ++column) {
        quint32 columnSize = 0;
        if (!readVarint(data, bytes, offset, columnSize))
            return SQLITE_CORRUPT_VTAB;
        total += columnSize;
    }
    if (offset != bytes)
        return SQLITE_CORRUPT_VTAB;
    size = static_cast<int>(total);
    // A row that matches has a token at least, so 0 can stand for a size not known.
    if (rowid >= 0 && rowid < kKeptSizeRowids && size > 0 && size < kKeptSizeTokens) {
        if (rowid >= static_cast<sqlite3_int64>(kept.size()))
            kept.resize(static_cast<size_t>(rowid) + 1, 0);
        kept[static_cast<size_t>(rowid)] = static_cast<quint16>(size);
    }
    return SQLITE_OK;
}

int Bm25Ranker::Run::add(const Fts5ExtensionApi *api, Fts5Context *fts)
{
    int rc = started ? SQLITE_OK : start(api, fts);
    if (rc != SQLITE_OK)
        return rc;
    const size_t base = frequencies.size();
    frequencies.resize(base + static_cast<size_t>(phrases), 0.0);
    int instances = 0;
    rc = api->xInstCount(fts, &instances);
    for (int i = 0; rc == SQLITE_OK && i < instances; ++i) {
        int phrase = 0;
        int column = 0;
        int offset = 0;
        rc = api->xInst(fts, i, &phrase, &column, &offset);
        if (rc == SQLITE_OK && phrase >= 0 && phrase < phrases)
            frequencies[base + static_cast<size_t>(phrase)] += 1.0; // every column weighs 1
    }
    const sqlite3_int64 rowid = api->xRowid(fts);
    int size = 0;
    if (rc == SQLITE_OK)
        rc = rowSize(rowid, size);
    if (rc != SQLITE_OK)
        return rc;
    rowids.push_back(rowid);
    tokens.push_back(size);
    return SQLITE_OK;
}

void Bm25Ranker::Run::collect(const Fts5ExtensionApi *api, Fts5Context *fts, sqlite3_context *context, int,
                              sqlite3_value **)
{
    Run *run = static_cast<Bm25Ranker *>(api->xUserData(fts))->m_run.get();
    if (!run->active) {
        sqlite3_result_error(context, "ranking outside a ranking run", -1);
        return;
    }
    const int rc = run->add(api, fts);
    if (rc != SQLITE_OK)
        sqlite3_result_error_code(context, rc);
    else
        sqlite3_result_int(context, 0); // the row is kept here, not in the statement's result
}

Bm25Ranker::Bm25Ranker(SqliteDatabase &db, const QString &table)
    : m_db(db), m_table(table), m_run(std::make_unique<Run>())
{
    m_run->ranker = this;
    m_run->sizeTable = (table + QStringLiteral("_docsize")).toUtf8();
    fts5_api *api = fts5Of(db.handle());
    if (!api || api->iVersion < 2)
        throw SqliteError(SQLITE_ERROR, QStringLiteral("FTS5 is not available"));
    const int rc = api->xCreateFunction(api, kFunctionName, this, &Run::collect, nullptr);
    if (rc != SQLITE_OK)
        throw SqliteError(rc, QStringLiteral("cannot make the ranking known to FTS5"));
}

Bm25Ranker::~Bm25Ranker() = default;

void Bm25Ranker::dataChanged()
{
    m_phraseHits.clear();
}

void Bm25Ranker::rowsWrittenAfter(qint64 rowid)
{
    if (rowid < static_cast<qint64>(m_sizes.size()))
        m_sizes.resize(static_cast<size_t>(std::max<qint64>(rowid + 1, 0)));
    if (m_sizes.empty())
        m_sizes.shrink_to_fit();
}

void Bm25Ranker::noteHits(const QString &phrase, qint64 hits)
{
    if (m_phraseHits.size() >= kKeptCounts)
        m_phraseHits.clear();
    m_phraseHits.insert(phrase, hits);
}

QList<Bm25Ranker::Ranked> Bm25Ranker::rank(const QStringList &phrases, int limit)
{
    QList<Ranked> ranked;
    if (limit == 0 || phrases.isEmpty())
        return ranked;
    if (!m_query) {
        m_query = std::make_unique<SqliteStatement>(
            m_db.prepare(QStringLiteral("SELECT count(*) FROM %1 WHERE %1 MATCH ?1 AND %2(%1);")
                             .arg(m_table, QLatin1String(kFunctionName))));
        m_dataVersion = std::make_unique<SqliteStatement>(m_db.prepare(QStringLiteral("PRAGMA data_version;")));
    }
    // Another connection's commit changes the data version this one sees; this connection's own
    // writes are told through dataChanged().
    m_dataVersion->reset();
    const qint64 version = m_dataVersion->step() ? m_dataVersion->int64(0) : -1;
    m_dataVersion->reset();
    if (version != m_countsVersion) {
        m_phraseHits.clear();
        m_sizes.clear();
        m_countsVersion = version;
    }

    Run &run = *m_run;
    m_phrases = phrases;
    run.begin();
    try {
        SqliteStatement &query = *m_query;
        query.reset();
        query.bind(1, phrases.join(QLatin1String(" AND ")));
        query.execute();
    } catch (...) {
        run.finish();
        throw;
    }
    run.finish();
    const size_t rows = run.rowids.size();
    if (rows == 0)
        return ranked;
    if (run.phrases == 1) {
        run.inverse[0] = inverseFrequency(run.tableRows, static_cast<sqlite3_int64>(rows));
        if (phrases.size() == 1)
            noteHits(phrases.constFirst(), static_cast<qint64>(rows));
    }

    // bm25's formula, term by term in its order, in plain double operations as the system's
    // sqlite evaluates it (a build that fused multiplies and adds here would part from it; the
    // tests compare every score with bm25() itself). A value that is not a number goes back to
    // SQL as NULL, which sorts first and reads as 0.
    std::vector<Scored> &scored = m_scored;
    scored.clear();
    scored.reserve(rows);
    const size_t phraseCount = static_cast<size_t>(run.phrases);
    for (size_t row = 0; row < rows; ++row) {
        const double size = static_cast<double>(run.tokens[row]);
        double score = 0.0;
        for (size_t phrase = 0; phrase < phraseCount; ++phrase) {
            const double frequency = run.frequencies[row * phraseCount + phrase];
            score += run.inverse[phrase]
                * ((frequency * (kK1 + 1.0)) / (frequency + kK1 * (1 - kB + kB * size / run.averageSize)));
        }
        const double value = -1.0 * score;
        const bool null = std::isnan(value);
        scored.push_back(Scored{null, null ? 0.0 : value, run.rowids[row]});
    }
    const auto before = [](const Scored &a, const Scored &b) {
        if (a.null != b.null)
            return a.null;
        if (a.rank != b.rank)
            return a.rank < b.rank;
        return a.rowid < b.rowid;
    };
    const size_t kept = limit < 0 ? rows : std::min(rows, static_cast<size_t>(limit));
    std::partial_sort(scored.begin(), scored.begin() + static_cast<std::ptrdiff_t>(kept), scored.end(), before);
    ranked.reserve(static_cast<qsizetype>(kept));
    for (size_t i = 0; i < kept; ++i)
        ranked.append(Ranked{scored[i].rowid, scored[i].rank});
    // A search of a million files can leave hundreds of thousands of rows here; what one of a
    // typical library needs is kept.
    if (rows > kKeptRows) {
        run.rowids = {};
        run.tokens = {};
        run.frequencies = {};
        m_scored = {};
    }
    return ranked;
}
