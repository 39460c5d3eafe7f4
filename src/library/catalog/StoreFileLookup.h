#pragma once

#include "domain/StoredFileLookup.h"
#include "store/ModelContext.h"

#include <QString>
#include <memory>
#include <mutex>
#include <vector>

class SqliteStatement;

// Looks files up over read connections of a store file, one per thread at a time, each with its
// statement prepared once.
class StoreFileLookup final : public StoredFileLookup
{
public:
    StoreFileLookup(QString path, std::shared_ptr<const ModelContext::CommitCounter> commits);
    ~StoreFileLookup() override;

    QList<std::optional<IndexBatch::Unchanged>> lookUp(const QUuid &rootID, const QList<IndexedFile> &files) override;

private:
    struct Reader;

    std::unique_ptr<Reader> take();
    void give(std::unique_ptr<Reader> reader);
    void lookUp(Reader &reader, const QUuid &rootID, const QList<IndexedFile> &files,
                QList<std::optional<IndexBatch::Unchanged>> &found);
    // What a row of the joined select tells of `file`: unchanged when its membership's path is
    // the file's and each value the scan sets is stored as the scan would store it, compared in
    // place. A value stored in another form that reads the same is taken for changed: the upsert
    // then judges it the usual way.
    static std::optional<IndexBatch::Unchanged> judgeRow(const SqliteStatement &row, const IndexedFile &file,
                                                         qint64 sequence);

    const QString m_path;
    const std::shared_ptr<const ModelContext::CommitCounter> m_commits;
    std::mutex m_mutex;
    std::vector<std::unique_ptr<Reader>> m_idle;
};
