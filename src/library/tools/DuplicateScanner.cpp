#include "library/tools/DuplicateScanner.h"

#include "platform/core/WorkerPool.h"

#include <QCoro/QCoroFuture>
#include <QFile>
#include <QHash>
#include <QSet>

#include <openssl/evp.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// A file opened for reading without blocking on FIFOs or devices, kept only when it is a
// regular file. Closing errors are ignored: nothing was written.
class RegularFile
{
public:
    explicit RegularFile(const QString &path)
    {
        const QByteArray native = QFile::encodeName(path);
        m_fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (m_fd < 0)
            return;
        if (::fstat(m_fd, &m_stat) != 0 || !S_ISREG(m_stat.st_mode)) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~RegularFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    RegularFile(const RegularFile &) = delete;
    RegularFile &operator=(const RegularFile &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    const struct stat &status() const { return m_stat; }

    // Reads up to `length` bytes, retrying interrupted reads; -1 on an error.
    qint64 read(char *buffer, qint64 length)
    {
        for (;;) {
            const ssize_t got = ::read(m_fd, buffer, std::size_t(length));
            if (got >= 0)
                return got;
            if (errno != EINTR)
                return -1;
        }
    }

    // Reads up to `length` bytes at `offset`, retrying interrupted reads; -1 on an error.
    qint64 readAt(char *buffer, qint64 length, qint64 offset)
    {
        for (;;) {
            const ssize_t got = ::pread(m_fd, buffer, std::size_t(length), off_t(offset));
            if (got >= 0)
                return got;
            if (errno != EINTR)
                return -1;
        }
    }

    // Whether the file still has the size and modification time it had when it was opened.
    bool isUnchanged() const
    {
        struct stat now = {};
        return ::fstat(m_fd, &now) == 0 && sameContentStamp(now, m_stat);
    }

    void adviseSequential() const { ::posix_fadvise(m_fd, 0, 0, POSIX_FADV_SEQUENTIAL); }

    static bool sameContentStamp(const struct stat &a, const struct stat &b)
    {
        return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
    }

private:
    int m_fd = -1;
    struct stat m_stat = {};
};

// One hashing thread's SHA-256 state and read buffer, reused for every file it hashes.
class Hasher
{
public:
    Hasher() : m_context(EVP_MD_CTX_new()), m_digest(EVP_MD_fetch(nullptr, "SHA256", nullptr)) { }
    ~Hasher()
    {
        EVP_MD_CTX_free(m_context);
        EVP_MD_free(m_digest);
    }
    Hasher(const Hasher &) = delete;
    Hasher &operator=(const Hasher &) = delete;

    char *buffer()
    {
        if (!m_buffer)
            m_buffer = std::make_unique<char[]>(std::size_t(DuplicateScanner::chunkSize));
        return m_buffer.get();
    }

    char *secondBuffer()
    {
        if (!m_secondBuffer)
            m_secondBuffer = std::make_unique<char[]>(std::size_t(DuplicateScanner::chunkSize));
        return m_secondBuffer.get();
    }

    bool begin() { return m_context && m_digest && EVP_DigestInit_ex(m_context, m_digest, nullptr) == 1; }
    bool update(const char *data, qint64 length) { return EVP_DigestUpdate(m_context, data, std::size_t(length)) == 1; }
    QByteArray finish()
    {
        unsigned char out[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        if (EVP_DigestFinal_ex(m_context, out, &length) != 1)
            return {};
        return QByteArray(reinterpret_cast<const char *>(out), int(length));
    }

private:
    EVP_MD_CTX *m_context;
    EVP_MD *m_digest;
    std::unique_ptr<char[]> m_buffer;
    std::unique_ptr<char[]> m_secondBuffer;
};

// What the first look at a candidate found.
struct Probe
{
    bool ok = false;
    bool complete = false; // the first block was the whole file, so `digest` is the file's digest
    dev_t device = 0;
    ino_t inode = 0;
    struct stat status = {};
    QByteArray digest; // of the first and last blocks, or of the whole file when complete
};

Probe probe(const QString &path, Hasher &hasher)
{
    Probe result;
    RegularFile file(path);
    if (!file.isOpen() || !hasher.begin())
        return result;
    char block[DuplicateScanner::outerBlockSize];
    qint64 filled = 0;
    while (filled < DuplicateScanner::outerBlockSize) {
        const qint64 got = file.read(block + filled, DuplicateScanner::outerBlockSize - filled);
        if (got < 0)
            return result;
        if (got == 0)
            break;
        filled += got;
    }
    result.complete = filled < DuplicateScanner::outerBlockSize;
    if (result.complete && (filled != file.status().st_size || !file.isUnchanged()))
        return result; // changed while we looked
    if (!hasher.update(block, filled))
        return result;
    // Files that differ often differ at their end (appended or patched data), so the last
    // block joins the first in the key before whole files are read.
    const qint64 size = file.status().st_size;
    if (!result.complete && size > DuplicateScanner::outerBlockSize) {
        const qint64 tailLength = std::min<qint64>(DuplicateScanner::outerBlockSize, size - filled);
        const qint64 got = file.readAt(block, tailLength, size - tailLength);
        if (got != tailLength || !hasher.update(block, got))
            return result;
    }
    result.digest = hasher.finish();
    result.ok = !result.digest.isEmpty();
    result.device = file.status().st_dev;
    result.inode = file.status().st_ino;
    result.status = file.status();
    return result;
}

// The digest of the whole file, when it is still the file `expected` describes and stays so
// while it is read; empty otherwise or when `stop` is requested.
QByteArray wholeDigest(const QString &path, const struct stat *expected, Hasher &hasher, const std::stop_token &stop)
{
    RegularFile file(path);
    if (!file.isOpen() || !hasher.begin())
        return {};
    const struct stat &status = file.status();
    if (expected
        && (status.st_dev != expected->st_dev || status.st_ino != expected->st_ino
            || !RegularFile::sameContentStamp(status, *expected)))
        return {};
    file.adviseSequential();
    char *buffer = hasher.buffer();
    qint64 total = 0;
    for (;;) {
        if (stop.stop_requested())
            return {};
        const qint64 got = file.read(buffer, DuplicateScanner::chunkSize);
        if (got < 0)
            return {};
        if (got == 0)
            break;
        if (!hasher.update(buffer, got))
            return {};
        total += got;
    }
    if (stop.stop_requested() || total != status.st_size || !file.isUnchanged())
        return {};
    return hasher.finish();
}

// Reads up to `length` bytes, fewer only at the end of the file; -1 on an error.
qint64 readFully(RegularFile &file, char *buffer, qint64 length)
{
    qint64 filled = 0;
    while (filled < length) {
        const qint64 got = file.read(buffer + filled, length - filled);
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        filled += got;
    }
    return filled;
}

// Whether two files, still the ones `expectedA` and `expectedB` describe and unchanged while
// they are read, have the same content; false also when either cannot be read to its end or
// `stop` is requested.
bool sameContent(const QString &pathA, const struct stat &expectedA, const QString &pathB, const struct stat &expectedB,
                 Hasher &hasher, const std::stop_token &stop)
{
    RegularFile a(pathA);
    RegularFile b(pathB);
    auto isExpected = [](const RegularFile &file, const struct stat &expected) {
        return file.isOpen() && file.status().st_dev == expected.st_dev && file.status().st_ino == expected.st_ino
            && RegularFile::sameContentStamp(file.status(), expected);
    };
    if (!isExpected(a, expectedA) || !isExpected(b, expectedB))
        return false;
    a.adviseSequential();
    b.adviseSequential();
    char *bufferA = hasher.buffer();
    char *bufferB = hasher.secondBuffer();
    qint64 total = 0;
    for (;;) {
        if (stop.stop_requested())
            return false;
        const qint64 gotA = readFully(a, bufferA, DuplicateScanner::chunkSize);
        const qint64 gotB = readFully(b, bufferB, DuplicateScanner::chunkSize);
        if (gotA < 0 || gotA != gotB || std::memcmp(bufferA, bufferB, std::size_t(gotA)) != 0)
            return false;
        total += gotA;
        if (gotA < DuplicateScanner::chunkSize)
            break;
    }
    return !stop.stop_requested() && total == a.status().st_size && a.isUnchanged() && b.isUnchanged();
}

// Calls work(i, hasher) for every i below count on up to `threads` threads, each with its
// own hasher; stops handing out work once `stop` is requested.
template <typename Work>
void forEachIndex(qsizetype count, int threads, const std::stop_token &stop, Work work)
{
    std::atomic<qsizetype> next{0};
    auto run = [&] {
        Hasher hasher;
        for (;;) {
            if (stop.stop_requested())
                return;
            const qsizetype i = next.fetch_add(1, std::memory_order_relaxed);
            if (i >= count)
                return;
            work(i, hasher);
        }
    };
    threads = int(std::min<qsizetype>(threads, count));
    if (threads <= 1) {
        run();
        return;
    }
    std::vector<std::jthread> helpers;
    helpers.reserve(std::size_t(threads - 1));
    for (int t = 1; t < threads; ++t)
        helpers.emplace_back(run);
    run();
}

QString hex(const QByteArray &digest)
{
    return QString::fromLatin1(digest.toHex());
}

} // namespace

DuplicateScanner::DuplicateScanner(WorkerPool &pool) : m_pool(pool)
{ }

QCoro::Task<QList<DuplicateGroup>> DuplicateScanner::findExactDuplicates(QList<Entry> entries, std::stop_token stop)
{
    // The future is made before the first suspension point, so the captures never live in a
    // temporary of the co_await expression.
    QFuture<QList<DuplicateGroup>> groups = m_pool.run([entries, stop] { return scan(entries, stop); });
    co_await QFuture<void>(groups);
    if (groups.isCanceled() || groups.resultCount() == 0)
        co_return {};
    co_return groups.result();
}

QString DuplicateScanner::sha256Hex(const QString &path, std::stop_token stop)
{
    Hasher hasher;
    return hex(wholeDigest(path, nullptr, hasher, stop));
}

QList<DuplicateGroup> DuplicateScanner::scan(const QList<Entry> &entries, std::stop_token stop, int parallelism)
{
    if (parallelism <= 0)
        parallelism = int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));

    // 1. Recorded sizes: only sizes that two entries share are read.
    QHash<qint64, QList<qsizetype>> bySize;
    QList<qint64> sizeOrder;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const qint64 size = entries[i].size;
        if (size <= 0)
            continue;
        auto it = bySize.find(size);
        if (it == bySize.end()) {
            sizeOrder.append(size);
            it = bySize.insert(size, {});
        }
        it->append(i);
    }
    QList<qsizetype> candidates; // entry indexes, in input order
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (entries[i].size > 0 && bySize.value(entries[i].size).size() >= 2)
            candidates.append(i);
    }

    // 2. First and last blocks of every candidate, with its inode.
    std::vector<Probe> probes(std::size_t(candidates.size()));
    forEachIndex(candidates.size(), parallelism, stop, [&](qsizetype c, Hasher &hasher) {
        probes[std::size_t(c)] = probe(entries[candidates[c]].path, hasher);
    });

    // 3. One entry per inode: further paths to it (hard links, repeated paths) drop out.
    QSet<QPair<quint64, quint64>> inodes;
    for (Probe &p : probes) {
        if (!p.ok)
            continue;
        const auto inode = qMakePair(quint64(p.device), quint64(p.inode));
        if (inodes.contains(inode))
            p.ok = false;
        else
            inodes.insert(inode);
    }

    // 4. Whole files, for the candidates whose size and outer blocks match another's. Most
    //    such sets are pairs, which are compared byte for byte (cheaper than two digests);
    //    larger sets are told apart by each member's whole-file digest.
    QHash<QString, QList<qsizetype>> sets;
    QList<QString> setOrder;
    for (qsizetype c = 0; c < candidates.size(); ++c) {
        const Probe &p = probes[std::size_t(c)];
        if (!p.ok)
            continue;
        const QString key = QString::number(entries[candidates[c]].size) + QLatin1Char(':')
            + QString::number(qint64(p.status.st_size)) + QLatin1Char(':') + QString::fromLatin1(p.digest.toHex());
        auto it = sets.find(key);
        if (it == sets.end()) {
            setOrder.append(key);
            it = sets.insert(key, {});
        }
        it->append(c);
    }
    std::vector<QByteArray> digests(std::size_t(candidates.size()));
    struct Work
    {
        qsizetype first;
        qsizetype second = -1; // a pair to compare; -1 for one file to hash
    };
    std::vector<Work> work;
    for (const QString &key : std::as_const(setOrder)) {
        const QList<qsizetype> &members = sets[key];
        if (members.size() < 2)
            continue;
        if (probes[std::size_t(members.first())].complete) {
            for (qsizetype c : members)
                digests[std::size_t(c)] = probes[std::size_t(c)].digest;
        } else if (members.size() == 2) {
            work.push_back({members[0], members[1]});
        } else {
            for (qsizetype c : members)
                work.push_back({c});
        }
    }
    forEachIndex(qsizetype(work.size()), parallelism, stop, [&](qsizetype w, Hasher &hasher) {
        const Work &item = work[std::size_t(w)];
        const qsizetype a = item.first;
        if (item.second < 0) {
            digests[std::size_t(a)] =
                wholeDigest(entries[candidates[a]].path, &probes[std::size_t(a)].status, hasher, stop);
            return;
        }
        const qsizetype b = item.second;
        if (sameContent(entries[candidates[a]].path, probes[std::size_t(a)].status, entries[candidates[b]].path,
                        probes[std::size_t(b)].status, hasher, stop)) {
            // Equal contents have equal digests; a key of its own stands for the pair's.
            const QByteArray token = QByteArray("pair:") + QByteArray::number(qlonglong(a));
            digests[std::size_t(a)] = token;
            digests[std::size_t(b)] = token;
        }
    });

    // 5. Groups: per recorded size, entries with equal digests, in input order.
    QHash<qsizetype, qsizetype> candidateOfEntry;
    for (qsizetype c = 0; c < candidates.size(); ++c)
        candidateOfEntry.insert(candidates[c], c);
    QList<DuplicateGroup> groups;
    for (qint64 size : std::as_const(sizeOrder)) {
        const QList<qsizetype> &members = bySize[size];
        if (members.size() < 2)
            continue;
        QList<QByteArray> digestOrder;
        QHash<QByteArray, QList<QUuid>> byDigest;
        for (qsizetype i : members) {
            const QByteArray &digest = digests[std::size_t(candidateOfEntry.value(i))];
            if (digest.isEmpty())
                continue;
            auto it = byDigest.find(digest);
            if (it == byDigest.end()) {
                digestOrder.append(digest);
                it = byDigest.insert(digest, {});
            }
            it->append(entries[i].id);
        }
        for (const QByteArray &digest : std::as_const(digestOrder)) {
            const QList<QUuid> &ids = byDigest[digest];
            if (ids.size() >= 2)
                groups.append(DuplicateGroup{QUuid::createUuid(), size, ids});
        }
    }
    std::stable_sort(groups.begin(), groups.end(), [](const DuplicateGroup &a, const DuplicateGroup &b) {
        return a.reclaimableBytes() > b.reclaimableBytes();
    });
    return groups;
}
