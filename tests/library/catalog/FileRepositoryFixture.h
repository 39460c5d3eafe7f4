/*
 * Builds scanned files and batches from fixed values, and gives each test its own container with a
 * repository on top of it. SetUp opens both in the temporary home; addRoot then goes through the
 * repository, while addRecord and the membership helpers work directly on the container's main
 * context. reopen replaces container and repository together, so a context reference or repository
 * pointer taken before it must be fetched again afterwards.
 */
#pragma once

// A repository over a real store in a temporary data folder, with helpers that make scanned
// files, batches and records for the repository tests.

#include "domain/FileRecord.h"
#include "domain/FolderRoot.h"
#include "domain/IndexBatch.h"
#include "domain/RootMembership.h"
#include "library/catalog/FileRepository.h"
#include "library/catalog/LibraryContainer.h"
#include "store/ModelContext.h"
#include "support/PinnedLocale.h"
#include "support/TempHome.h"

#include <QDateTime>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace repositorytest {

using Records = FileRepository::Records;

inline QDateTime utc(int y, int m, int d, int h = 0, int min = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s, ms), QTimeZone::utc());
}

// A scanned file at `path`, below a root at `rootPath`.
inline IndexedFile scanned(const QString &path, const QString &rootPath = QString())
{
    IndexedFile file;
    file.path = path;
    // The extra one skips the slash after the root: "/r/n/c.txt" below "/r" gives mid(3),
    // "n/c.txt". The root must therefore come without a trailing slash. With no root, the file
    // name alone is used.
    file.relativePath = rootPath.isEmpty() ? path.section(u'/', -1) : path.mid(rootPath.size() + 1);
    file.displayName = path.section(u'/', -1);
    // section returns the whole string when the separator is absent, so without the check "README"
    // would get "README" as its extension.
    file.pathExtension = file.displayName.contains(u'.') ? file.displayName.section(u'.', -1) : QString();
    file.contentTypeIdentifier = QStringLiteral("text/plain");
    file.category = FileCategory::documents;
    // Size and dates are constants, so scanning the same path twice gives equal values unless a
    // test changes one.
    file.byteSize = 100;
    file.createdAt = utc(2024, 1, 1);
    file.modifiedAt = utc(2024, 1, 2);
    return file;
}

inline IndexBatch batch(const QUuid &rootID, qint64 generation, const QList<IndexedFile> &files, bool complete = true)
{
    IndexBatch b;
    b.rootID = rootID;
    b.generation = generation;
    b.files = files;
    b.totalSeen = files.size();
    b.isComplete = complete;
    return b;
}

inline std::vector<std::string> names(const Records &records)
{
    std::vector<std::string> result;
    for (const auto &record : records)
        result.push_back(record->displayName().toStdString());
    return result;
}

// Sorted by path, so an expectation does not depend on the order of the records; names keeps that
// order.
inline std::vector<std::string> sortedPaths(const Records &records)
{
    std::vector<std::string> result;
    for (const auto &record : records)
        result.push_back(record->normalizedPath().toStdString());
    std::sort(result.begin(), result.end());
    return result;
}

class RepositoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        opened = LibraryContainer::open(home.dataHome() + QStringLiteral("/Kavvo"));
        ASSERT_TRUE(opened.container);
        // An in-memory store would leave reopen nothing to read back.
        ASSERT_FALSE(opened.container->isInMemory());
        repository = std::make_unique<FileRepository>(*opened.container);
    }

    ModelContext &context() { return opened.container->mainContext(); }

    // Closes the store and opens it again, so that only saved work is seen.
    void reopen()
    {
        // The repository was built on the container, so it goes first; the container is then let
        // go before the same folder is opened again.
        repository.reset();
        opened = {};
        opened = LibraryContainer::open(home.dataHome() + QStringLiteral("/Kavvo"));
        repository = std::make_unique<FileRepository>(*opened.container);
    }

    std::shared_ptr<FolderRoot> addRoot(const QString &path, qint64 generation = 0)
    {
        auto root = std::make_shared<FolderRoot>(QByteArray("bookmark"), path.section(u'/', -1), path);
        root->setLastScanGeneration(generation);
        repository->insertRoot(root);
        return root;
    }

    // A record straight into the store, as a scan would have left it.
    std::shared_ptr<FileRecord> addRecord(FileRecord::Values values)
    {
        // Only missing values are filled in: a display name "a.txt" without a path becomes
        // "/lib/a.txt".
        if (values.normalizedPath.isEmpty())
            values.normalizedPath = QStringLiteral("/lib/") + values.displayName;
        if (!values.modifiedAt.isValid())
            values.modifiedAt = utc(2024, 1, 2);
        if (!values.createdAt.isValid())
            values.createdAt = utc(2024, 1, 1);
        auto record = std::make_shared<FileRecord>(values);
        context().insert(record);
        // Saves the whole main context, so changes a test left pending are written too.
        context().save();
        return record;
    }

    QList<std::shared_ptr<RootMembership>> memberships(const QUuid &rootID)
    {
        return context().fetch(
            FetchDescriptor<RootMembership>(Predicate::equal(RootMembership::rootIDAttribute, rootID),
                                            {SortDescriptor::forward(RootMembership::relativePathAttribute)}));
    }

    std::vector<std::string> relativePaths(const QUuid &rootID)
    {
        std::vector<std::string> result;
        for (const auto &membership : memberships(rootID))
            result.push_back(membership->relativePath().toStdString());
        return result;
    }

    // Members are destroyed in reverse order: the repository, then the container, and only then
    // the temporary home holding the store.
    PinnedLocale locale;
    TempHome home;
    LibraryContainer opened;
    std::unique_ptr<FileRepository> repository;
};

} // namespace repositorytest
