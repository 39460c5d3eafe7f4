#include "library/catalog/StoreFileLookup.h"

#include "library/catalog/ScannedAttributes.h"

#include "domain/FileRecord.h"
#include "domain/StoredValueCoding.h"
#include "platform/core/Logging.h"
#include "store/SqliteStatement.h"
#include "store/StoreReadConnection.h"

#include <QStringList>
#include <algorithm>
#include <array>

struct StoreFileLookup::Reader
{
    explicit Reader(const QString &path) : connection(path), select(connection.prepare(selectSQL())) { }

    // The paths of a look-up are bound one by one, a fixed number at a time (?2 onwards).
    static constexpr qsizetype kPaths = 25;

    static QString selectSQL()
    {
        QStringList marks;
        for (qsizetype i = 0; i < kPaths; ++i)
            marks.append(QStringLiteral("?%1").arg(i + 2));
        const QString column = FileRecord::modelSchema().attributes.at(FileRecord::normalizedPathAttribute).name;
        return ScannedAttributes::joinedSelect() + QStringLiteral("r.\"") + column + QStringLiteral("\" IN (")
            + marks.join(u',') + QStringLiteral(") ORDER BY r.rowid, m.rowid");
    }

    StoreReadConnection connection;
    SqliteStatement select;
};

namespace {

// The columns of the joined select past the record's values: the membership's id, relative path,
// seen generation and rowid.
constexpr int kMembershipColumn = 1 + int(ScannedAttributes::ocrText) + 1;

} // namespace

StoreFileLookup::StoreFileLookup(QString path, std::shared_ptr<const ModelContext::CommitCounter> commits)
    : m_path(std::move(path)), m_commits(std::move(commits))
{ }

StoreFileLookup::~StoreFileLookup() = default;

QList<std::optional<IndexBatch::Unchanged>> StoreFileLookup::lookUp(const QUuid &rootID,
                                                                    const QList<IndexedFile> &files)
{
    QList<std::optional<IndexBatch::Unchanged>> found(files.size());
    try {
        std::unique_ptr<Reader> reader = take();
        lookUp(*reader, rootID, files, found);
        give(std::move(reader));
    } catch (const std::exception &error) {
        qCWarning(lcLibrary) << "Could not look scanned files up in the library:" << error.what();
        found = QList<std::optional<IndexBatch::Unchanged>>(files.size());
    }
    return found;
}

std::unique_ptr<StoreFileLookup::Reader> StoreFileLookup::take()
{
    {
        const std::lock_guard lock(m_mutex);
        if (!m_idle.empty()) {
            std::unique_ptr<Reader> reader = std::move(m_idle.back());
            m_idle.pop_back();
            return reader;
        }
    }
    return std::make_unique<Reader>(m_path);
}

void StoreFileLookup::give(std::unique_ptr<Reader> reader)
{
    const std::lock_guard lock(m_mutex);
    m_idle.push_back(std::move(reader));
}

void StoreFileLookup::lookUp(Reader &reader, const QUuid &rootID, const QList<IndexedFile> &files,
                             QList<std::optional<IndexBatch::Unchanged>> &found)
{
    // Counted before the read begins: every save counted by now is in what it reads.
    const qint64 sequence = m_commits->load(std::memory_order_acquire);
    SqliteStatement &select = reader.select;
    const StoredValue root = StoredValueCoding::fromUuid(rootID);
    for (qsizetype first = 0; first < files.size(); first += Reader::kPaths) {
        // A short last part names its last path again in the free places.
        const qsizetype count = std::min(Reader::kPaths, files.size() - first);
        select.bindValue(1, root);
        for (qsizetype i = 0; i < Reader::kPaths; ++i)
            select.bind(int(i) + 2, files[first + std::min(i, count - 1)].path);
        // For each file of the part, the first record with its path in the store's order,
        // judged at that record's first membership in the root.
        std::array<QUuid, Reader::kPaths> recordOf;
        std::array<bool, Reader::kPaths> judged{};
        try {
            while (select.step()) {
                const QUuid id = select.uuid(0);
                for (qsizetype i = 0; i < count; ++i) {
                    if (judged[i] || !select.textEquals(1, files[first + i].path))
                        continue;
                    if (recordOf[i].isNull())
                        recordOf[i] = id;
                    if (recordOf[i] != id || select.isNull(kMembershipColumn))
                        continue;
                    judged[i] = true;
                    found[first + i] = judgeRow(select, files[first + i], sequence);
                }
            }
        } catch (...) {
            select.reset();
            throw;
        }
        select.reset();
    }
}

std::optional<IndexBatch::Unchanged> StoreFileLookup::judgeRow(const SqliteStatement &row, const IndexedFile &file,
                                                               qint64 sequence)
{
    if (!row.textEquals(kMembershipColumn + 1, file.relativePath))
        return std::nullopt;
    FileRecord scanned{QUuid()};
    ScannedAttributes::apply(scanned, file);
    const QList<int> &attributes = ScannedAttributes::list();
    // The path is the one looked up; the recognised text is not the scan's.
    for (qsizetype a = 1; a < ScannedAttributes::ocrText; ++a) {
        if (!row.valueEquals(int(a) + 1, scanned.storedValue(attributes[a])))
            return std::nullopt;
    }
    return IndexBatch::Unchanged{sequence,
                                 row.uuid(0),
                                 row.uuid(kMembershipColumn),
                                 row.int64(kMembershipColumn + 3),
                                 row.int64(kMembershipColumn + 2),
                                 row.optionalText(int(ScannedAttributes::ocrText) + 1).value_or(QString())};
}
