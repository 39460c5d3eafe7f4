#pragma once

#include <QList>
#include <QtGlobal>
#include <memory>

class FileCatalog;
class FileCatalogRootFiles;
class FileRecord;
class ModelContainer;
class ModelContext;
class WorkerPool;

// What the parts of the library's repository share: the container whose main context they work
// over, the compact catalogue of every record (FileCatalog), which follows that context as its
// fetches do, and the ids of each root's records (FileCatalogRootFiles).
class FileRepositoryState
{
public:
    using Records = QList<std::shared_ptr<FileRecord>>;

    // The most ids put into one id list of a fetch.
    static constexpr qsizetype inClauseChunk = 500;

    // The catalogue works on `catalogQueue` when given (see FileCatalog).
    explicit FileRepositoryState(ModelContainer &container, WorkerPool *catalogQueue = nullptr);
    ~FileRepositoryState();
    FileRepositoryState(const FileRepositoryState &) = delete;
    FileRepositoryState &operator=(const FileRepositoryState &) = delete;

    ModelContainer &container() const { return *m_container; }
    ModelContext &context() const;
    FileCatalog &catalog() const { return *m_catalog; }
    FileCatalogRootFiles &rootFiles() const { return *m_rootFiles; }

private:
    ModelContainer *m_container;
    std::unique_ptr<FileCatalog> m_catalog;
    std::unique_ptr<FileCatalogRootFiles> m_rootFiles;
};
