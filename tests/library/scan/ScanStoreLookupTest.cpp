// Scans into a real store with the files looked up beside the walk: what the store ends with is
// what it ends with without the lookup, also when the store changes while the scan runs.

#include "domain/FileRecord.h"
#include "domain/FolderRoot.h"
#include "domain/RootMembership.h"
#include "library/catalog/FileRepository.h"
#include "library/catalog/LibraryContainer.h"
#include "library/scan/FileIndexer.h"
#include "store/ModelContext.h"
#include "support/OwnIndexer.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <tuple>

namespace {

const QUuid kRootID = QUuid::fromString(QStringLiteral("{5d0c7a52-3f7e-4c55-9b8e-0c1d2e3f4a5b}"));

// What a store ended with, ids aside, and what its scans handed the index.
struct Outcome
{
    std::multiset<std::tuple<std::string, qint64, qint64>> records; // path, size, generation
    std::multiset<std::tuple<std::string, std::string, qint64>> memberships;
    std::vector<std::string> written;
    qsizetype filesLookedUp = 0;
    bool operator==(const Outcome &other) const
    {
        return std::tie(records, memberships, written) == std::tie(other.records, other.memberships, other.written);
    }
};

void makeFiles(const QString &folder, int count)
{
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i) {
        QFile file(folder + QStringLiteral("/file %1.pdf").arg(i, 4, 10, QLatin1Char('0')));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
}

// Runs one scan of `tree` into the repository to its end, with `beforeBatch` called with each
// batch's number (from 1) before the batch is taken in; reconciles after a complete scan.
void scan(FileIndexer &indexer, FileRepository &repository, const QString &tree, qint64 generation, bool lookUp,
          Outcome &outcome, const std::function<void(int)> &beforeBatch = {})
{
    bool ended = false;
    int number = 0;
    indexer.scan(
        kRootID, QUrl::fromLocalFile(tree), generation,
        [&](IndexBatch batch) -> QCoro::Task<> {
            if (beforeBatch)
                beforeBatch(++number);
            for (const auto &found : batch.unchanged)
                outcome.filesLookedUp += found ? 1 : 0;
            for (const auto &file : repository.upsertSearchable(batch))
                outcome.written.push_back(file.path.toStdString() + " | " + file.displayName.toStdString());
            if (batch.isComplete)
                repository.reconcile(kRootID, generation);
            ended = batch.isComplete || batch.errorMessage;
            co_return;
        },
        lookUp ? repository.storedFileLookup(kRootID) : nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, 20000));
}

Outcome scanTwice(const QString &tree, const QString &data, bool lookUp)
{
    Outcome outcome;
    LibraryContainer library = LibraryContainer::open(data);
    FileRepository repository(*library.container);
    ModelContext &context = library.container->mainContext();
    auto root = std::make_shared<FolderRoot>(kRootID, QByteArray("bookmark"), QStringLiteral("tree"), tree);
    repository.insertRoot(root);
    OwnIndexer indexer;
    scan(indexer, repository, tree, 1, lookUp, outcome);
    const auto record = [&](const QString &relative) {
        return context
            .fetch(FetchDescriptor<FileRecord>(
                Predicate::equal(FileRecord::normalizedPathAttribute, tree + u'/' + relative)))
            .value(0);
    };
    // Before the rescan's first batch is taken in (its second may have been walked and looked up
    // by then, its third not), files of the later batches change in the store.
    scan(indexer, repository, tree, 2, lookUp, outcome, [&](int number) {
        if (number != 1)
            return;
        repository.deleteFile(record(QStringLiteral("b/file 0150.pdf")));
        record(QStringLiteral("b/file 0010.pdf"))->setNormalizedPath(tree + QStringLiteral("/b/renamed.pdf"));
        record(QStringLiteral("a/file 0160.pdf"))->setByteSize(12345);
        repository.save();
    });
    for (const auto &r : context.fetch(FetchDescriptor<FileRecord>()))
        outcome.records.insert({r->normalizedPath().toStdString(), r->byteSize(), r->lastSeenGeneration()});
    for (const auto &m : context.fetch(FetchDescriptor<RootMembership>())) {
        const auto file = repository.file(m->fileID());
        outcome.memberships.insert({file ? file->normalizedPath().toStdString() : std::string("(none)"),
                                    m->relativePath().toStdString(), m->lastSeenGeneration()});
    }
    return outcome;
}

} // namespace

TEST(ScanStoreLookup, ARescanEndsTheSameWithTheLookupAlsoWhenTheStoreChangesMeanwhile)
{
    TempHome home;
    QTemporaryDir tree;
    // Batches of 150: "a" 0–149; "a" 150–199 and "b" 0–99; "b" 100–199.
    makeFiles(tree.filePath(QStringLiteral("a")), 200);
    makeFiles(tree.filePath(QStringLiteral("b")), 200);

    const Outcome plain = scanTwice(tree.path(), home.dataHome() + QStringLiteral("/plain"), false);
    const Outcome looked = scanTwice(tree.path(), home.dataHome() + QStringLiteral("/looked"), true);
    EXPECT_EQ(plain.filesLookedUp, 0);
    // The rescan found the unchanged files: at least its first batch, walked before any change.
    EXPECT_GE(looked.filesLookedUp, 150);
    EXPECT_EQ(looked.records, plain.records);
    EXPECT_EQ(looked.memberships, plain.memberships);
    EXPECT_EQ(looked.written, plain.written);
    // The renamed record was left in no root's scan and went with the reconcile; the deleted
    // one's file came back.
    EXPECT_EQ(plain.records.size(), 400u);
}
