#pragma once

#include "domain/DuplicateGroup.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QUuid>

#include <stop_token>

class WorkerPool;

// Finds the library's files with byte-identical contents, by SHA-256 of the whole file.
//
// Only files that share their recorded size with another file are read, and only regular files
// (a FIFO or a device at an indexed path has no digest); several paths to one inode (hard links)
// count once, as the first of them. Files are compared in stages: recorded size, then a SHA-256
// digest of their first and last blocks, then their whole contents, read sequentially in 1 MiB
// pieces, several files at a time: two remaining candidates are compared byte for byte, more
// of them by their whole-file SHA-256 digests, so a group is always a set of files with equal
// whole-file digests. A file that changes while it is read, or cannot be read to its end, joins
// no group. Nothing is written; files are opened for reading only.
class DuplicateScanner
{
public:
    // One file of the library: its record's id, absolute path and recorded size.
    struct Entry
    {
        QUuid id;
        QString path;
        qint64 size = 0;
    };

    // The largest piece read at once; cancellation is noticed between pieces.
    static constexpr qint64 chunkSize = 1 << 20;
    // The parts of a file (at its start and at its end) compared before the whole of it is read.
    static constexpr qint64 outerBlockSize = 4096;

    // Scans run on `pool`, which must outlive the scanner. A scan under way when the scanner
    // goes runs on unwaited, on what it holds itself, until it ends or the pool leaves it behind.
    explicit DuplicateScanner(WorkerPool &pool);
    DuplicateScanner(const DuplicateScanner &) = delete;
    DuplicateScanner &operator=(const DuplicateScanner &) = delete;

    // Runs scan() on the pool. Never fails; gives no groups when the pool drops the scan (it is
    // shutting down).
    QCoro::Task<QList<DuplicateGroup>> findExactDuplicates(QList<Entry> entries, std::stop_token stop = {});

    // The groups among `entries`, largest reclaimable size first (stable), each with a fresh
    // id. Entries of size 0 or less never take part. When `stop` is requested the scan ends
    // between two pieces and returns, sorted, the groups of the files hashed completely by
    // then. Hashes up to `parallelism` files at once (0: a few, by the processor count).
    static QList<DuplicateGroup> scan(const QList<Entry> &entries, std::stop_token stop = {}, int parallelism = 0);

    // The SHA-256 digest of a regular file's whole content as 64 lower-case hexadecimal digits,
    // or an empty text when it is no regular file, cannot be read to its end, or `stop` was
    // requested while it was read.
    static QString sha256Hex(const QString &path, std::stop_token stop = {});

private:
    WorkerPool &m_pool;
};
