#pragma once

// A store with its repository, opened in a folder of its own, for tests that give two stores the
// same work and compare what they hold.

#include "FileRepositoryFixture.h"

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace repositorytest {

// One store with its repository, opened in a folder of its own.
struct Store
{
    explicit Store(const QString &folder)
    {
        opened = LibraryContainer::open(folder);
        repository = std::make_unique<FileRepository>(*opened.container);
    }

    ModelContext &context() { return opened.container->mainContext(); }

    std::shared_ptr<FolderRoot> addRoot(const QUuid &id, const QString &path)
    {
        auto root = std::make_shared<FolderRoot>(id, QByteArray("bookmark"), path.section(u'/', -1), path);
        root->setLastScanGeneration(1);
        repository->insertRoot(root);
        return root;
    }

    std::shared_ptr<FileRecord> record(const QString &path)
    {
        const auto found =
            context().fetch(FetchDescriptor<FileRecord>(Predicate::equal(FileRecord::normalizedPathAttribute, path)));
        return found.isEmpty() ? nullptr : found.first();
    }

    // Everything the store holds of records and memberships, by content, ids aside.
    using RecordRow = std::tuple<std::string, std::string, qint64, qint64, std::string>;
    using MembershipRow = std::tuple<std::string, std::string, std::string, qint64>;
    std::pair<std::multiset<RecordRow>, std::multiset<MembershipRow>> contents()
    {
        std::pair<std::multiset<RecordRow>, std::multiset<MembershipRow>> result;
        std::map<QUuid, std::string> paths;
        for (const auto &record : context().fetch(FetchDescriptor<FileRecord>())) {
            paths[record->id()] = record->normalizedPath().toStdString();
            result.first.insert({record->normalizedPath().toStdString(), record->displayName().toStdString(),
                                 record->byteSize(), record->lastSeenGeneration(),
                                 record->ocrText().value_or(QString()).toStdString()});
        }
        for (const auto &membership : context().fetch(FetchDescriptor<RootMembership>()))
            result.second.insert({membership->rootID().toString().toStdString(), paths[membership->fileID()],
                                  membership->relativePath().toStdString(), membership->lastSeenGeneration()});
        return result;
    }

    LibraryContainer opened;
    std::unique_ptr<FileRepository> repository;
};

// What the index is handed, with each id given as the path of its record in its own store.
inline std::vector<std::string> described(Store &store, const QList<FileRepository::Searchable> &written)
{
    std::vector<std::string> result;
    for (const auto &file : written) {
        const auto record = store.repository->file(file.id);
        result.push_back((record ? record->normalizedPath() : QStringLiteral("(none)")).toStdString() + " | "
                         + file.path.toStdString() + " | " + file.displayName.toStdString() + " | "
                         + file.ocrText.toStdString() + " | " + file.downloadSource.toStdString());
    }
    return result;
}

} // namespace repositorytest
