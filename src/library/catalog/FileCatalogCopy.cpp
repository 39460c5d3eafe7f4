#include "library/catalog/FileCatalogCopy.h"

#include "library/catalog/FileCatalogTable.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/LargeMemory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <thread>
#include <type_traits>
#include <vector>

namespace {

using Entry = FileCatalogTable::Entry;

// The first bytes of a copy, and the form of what follows them: a copy of another form (an
// older or newer build, another byte order) is not read. Raise the form whenever the table's
// members or their meaning change.
constexpr char kMagic[8] = {'K', 'A', 'V', 'V', 'O', 'C', 'A', 'T'};
constexpr quint32 kForm = 2;
// Payloads from this size on have their checksum taken beside the reading of their parts.
constexpr quint64 kSumApartFrom = 1 << 20;

struct Header
{
    char magic[8];
    quint32 form;
    quint32 entrySize;
    qint64 token;
    quint64 payloadSize; // every byte after the header
    quint64 checksum;    // of the payload
    quint64 entryCount;
    quint64 ownerCount;
    quint64 nameChars;
    quint64 displayChars;
    quint64 stringCount; // besides the empty text at index 0
    quint64 textCount;
    quint64 lastUseCount;
    quint64 deadSlots;
    quint64 unusedNameText;
    quint64 unusedDisplayText;
};
static_assert(std::is_trivially_copyable_v<Header>);
static_assert(std::is_trivially_copyable_v<Entry>);
static_assert(std::is_trivially_copyable_v<QUuid> && sizeof(QUuid) == 16);

constexpr quint64 kPrime1 = 11400714785074694791ULL;
constexpr quint64 kPrime2 = 14029467366897019727ULL;
constexpr quint64 kPrime3 = 1609587929392839161ULL;
constexpr quint64 kPrime5 = 2870177450012600261ULL;

quint64 rotl(quint64 x, int r)
{
    return (x << r) | (x >> (64 - r));
}

// A 64-bit hash of bytes given in pieces, four words at a time in independent lanes so that it
// runs at the speed of memory: it finds a copy damaged anywhere, not one made to deceive. The
// hash of the pieces is the hash of their bytes one after the other.
class Checksum
{
public:
    void add(const char *data, size_t size)
    {
        m_total += size;
        if (m_pending > 0) {
            const size_t taken = std::min(size, sizeof m_block - m_pending);
            std::memcpy(m_block + m_pending, data, taken);
            m_pending += taken;
            data += taken;
            size -= taken;
            if (m_pending < sizeof m_block)
                return;
            round(m_block);
            m_pending = 0;
        }
        for (; size >= 32; data += 32, size -= 32)
            round(data);
        if (size > 0)
            std::memcpy(m_block, data, size);
        m_pending = size;
    }

    quint64 value() const
    {
        quint64 h = rotl(m_lanes[0], 1) + rotl(m_lanes[1], 7) + rotl(m_lanes[2], 12) + rotl(m_lanes[3], 18) + m_total;
        for (size_t i = 0; i < m_pending; ++i)
            h = rotl(h ^ (quint64(uchar(m_block[i])) * kPrime5), 11) * kPrime1;
        h ^= h >> 33;
        h *= kPrime2;
        h ^= h >> 29;
        h *= kPrime3;
        h ^= h >> 32;
        return h;
    }

private:
    void round(const char *block)
    {
        for (int l = 0; l < 4; ++l) {
            quint64 word;
            std::memcpy(&word, block + 8 * l, 8);
            m_lanes[l] = rotl(m_lanes[l] + word * kPrime2, 31) * kPrime1;
        }
    }

    quint64 m_lanes[4] = {kPrime1 + kPrime2, kPrime2, 0, 0 - kPrime1};
    char m_block[32] = {};
    size_t m_pending = 0;
    quint64 m_total = 0;
};

// The payload written to a file as it is made, its checksum taken on the way: large parts go
// straight from the table's memory, small ones are gathered first.
class Output
{
public:
    explicit Output(QFile &file) : m_file(file) { m_buffer.reserve(kBuffer); }

    void put(const void *data, size_t size)
    {
        const auto *bytes = static_cast<const char *>(data);
        m_checksum.add(bytes, size);
        m_size += size;
        if (qsizetype(size) >= kBuffer / 4) {
            flush();
            m_ok = m_ok && m_file.write(bytes, qint64(size)) == qint64(size);
            return;
        }
        m_buffer.append(bytes, qsizetype(size));
        if (m_buffer.size() >= kBuffer)
            flush();
    }

    template <typename T, size_t N>
    void putChunks(const FileCatalogChunks<T, N> &items)
    {
        for (size_t c = 0; c < items.chunkCount(); ++c)
            put(items.chunk(c), items.itemsInChunk(c) * sizeof(T));
    }

    void putText(QStringView text)
    {
        const auto chars = quint32(text.size());
        put(&chars, sizeof chars);
        put(text.data(), size_t(text.size()) * sizeof(QChar));
    }

    void flush()
    {
        if (!m_buffer.isEmpty()) {
            m_ok = m_ok && m_file.write(m_buffer) == m_buffer.size();
            m_buffer.resize(0);
        }
    }

    bool ok() const { return m_ok; }
    quint64 size() const { return m_size; }
    quint64 checksum() const { return m_checksum.value(); }

private:
    static constexpr qsizetype kBuffer = 256 * 1024;

    QFile &m_file;
    QByteArray m_buffer;
    Checksum m_checksum;
    quint64 m_size = 0;
    bool m_ok = true;
};

// Takes the payload's parts in order; every take fails once the bytes run out.
class Reader
{
public:
    Reader(const char *data, size_t size) : m_at(data), m_end(data + size) { }

    bool take(void *out, size_t size)
    {
        if (size_t(m_end - m_at) < size)
            return false;
        if (size > 0)
            std::memcpy(out, m_at, size);
        m_at += size;
        return true;
    }

    // `count` items of `itemSize` bytes, checked against what is left before anything is made.
    bool fits(quint64 count, size_t itemSize) const { return count <= quint64(m_end - m_at) / itemSize; }

    // Passes over `count` items of `itemSize` bytes, which another reader takes.
    bool skip(quint64 count, size_t itemSize)
    {
        if (!fits(count, itemSize))
            return false;
        m_at += count * itemSize;
        return true;
    }

    // `count` items into `items`, which is made to hold them.
    template <typename T, size_t N>
    bool takeChunks(FileCatalogChunks<T, N> &items, quint64 count)
    {
        if (!fits(count, sizeof(T)))
            return false;
        items.resize(count);
        for (size_t c = 0; c < items.chunkCount(); ++c) {
            if (!take(items.chunk(c), items.itemsInChunk(c) * sizeof(T)))
                return false;
        }
        return true;
    }

    bool takeText(QString &text, quint64 chars)
    {
        if (!fits(chars, sizeof(QChar)))
            return false;
        text = QString(qsizetype(chars), Qt::Uninitialized);
        if (chars > 0)
            std::memcpy(text.data(), m_at, chars * sizeof(QChar));
        m_at += chars * sizeof(QChar);
        return true;
    }

    // The names of a large library are tens of megabytes: made untouched, advised, then filled.
    bool takeText(GrowingText &text, quint64 chars)
    {
        if (!fits(chars, sizeof(QChar)))
            return false;
        text = GrowingText();
        text.resize(qsizetype(chars));
        LargeMemory::adviseHugePages(text.data(), chars * sizeof(QChar));
        if (chars > 0)
            std::memcpy(text.data(), m_at, chars * sizeof(QChar));
        m_at += chars * sizeof(QChar);
        return true;
    }

    bool takeText(QString &text)
    {
        quint32 chars = 0;
        return take(&chars, sizeof chars) && takeText(text, chars);
    }

    bool atEnd() const { return m_at == m_end; }

private:
    const char *m_at;
    const char *m_end;
};

} // namespace

// Fills the id lookup of every live entry, the shards split among a few threads (each shard is
// filled by one thread, in the order of the slots). False when an id comes twice.
bool FileCatalogCopy::fillIdShards(FileCatalogTable &t, quint64 entryCount)
{
    constexpr size_t kThreads = 4;
    constexpr quint8 kDead = 0xFF;
    static_assert(FileCatalogTable::shardCount % kThreads == 0 && FileCatalogTable::shardCount < kDead);
    // Each entry's shard, worked out once for all the threads.
    std::vector<quint8> shards(t.m_entries.size());
    for (size_t slot = 0; slot < t.m_entries.size(); ++slot) {
        const Entry &entry = t.m_entries[slot];
        shards[slot] = entry.alive ? quint8(FileCatalogTable::shardOf(entry.id)) : kDead;
    }
    const auto fill = [&t, &shards, entryCount](size_t part) {
        for (size_t s = part; s < FileCatalogTable::shardCount; s += kThreads)
            t.m_slots[s].reserve(qsizetype(entryCount / FileCatalogTable::shardCount + 16));
        for (size_t slot = 0; slot < shards.size(); ++slot) {
            const quint8 shard = shards[slot];
            if (shard == kDead || shard % kThreads != part)
                continue;
            QHash<QUuid, quint32> &ids = t.m_slots[shard];
            const qsizetype before = ids.size();
            ids.insert(t.m_entries[slot].id, quint32(slot));
            if (ids.size() == before)
                return false;
        }
        return true;
    };
    // A small table is not worth the threads.
    if (entryCount < 4096) {
        bool ok = true;
        for (size_t part = 0; part < kThreads; ++part)
            ok = ok && fill(part);
        return ok;
    }
    std::array<bool, kThreads> ok{};
    std::vector<std::thread> helpers;
    for (size_t part = 1; part < kThreads; ++part)
        helpers.emplace_back([&ok, &fill, part] { ok[part] = fill(part); });
    ok[0] = fill(0);
    for (std::thread &helper : helpers)
        helper.join();
    return std::all_of(ok.begin(), ok.end(), [](bool b) { return b; });
}

QString FileCatalogCopy::pathFor(const QString &storePath)
{
    const QFileInfo store(storePath);
    return store.dir().filePath(store.completeBaseName() + QStringLiteral(".catalogue"));
}

bool FileCatalogCopy::write(const FileCatalogTable &table, qint64 token, const QString &path)
{
    Header header{};
    std::memcpy(header.magic, kMagic, sizeof kMagic);
    header.form = kForm;
    header.entrySize = sizeof(Entry);
    header.token = token;
    header.entryCount = table.m_entries.size();
    header.ownerCount = table.m_nameOwners.size();
    header.nameChars = quint64(table.m_names.size());
    header.displayChars = quint64(table.m_displayNames.size());
    header.stringCount = table.m_strings.size() - 1;
    header.textCount = quint64(table.m_texts.size());
    header.lastUseCount = quint64(table.m_lastUses.size());
    header.deadSlots = quint64(table.m_deadSlots);
    header.unusedNameText = quint64(table.m_unusedNameText);
    header.unusedDisplayText = quint64(table.m_unusedDisplayText);

    // Written beside the file and renamed over it, not synced to the disk: a copy that a crash
    // leaves cut short or empty fails its length or checksum and is read from the store instead,
    // and syncing would hold up closing the library.
    const auto fill = [&](QFile &file) {
        bool ok = file.write(reinterpret_cast<const char *>(&header), sizeof header) == qint64(sizeof header);
        Output out(file);
        out.putChunks(table.m_entries);
        out.putChunks(table.m_nameOwners);
        out.put(table.m_names.data(), size_t(table.m_names.size()) * sizeof(QChar));
        out.put(table.m_displayNames.data(), size_t(table.m_displayNames.size()) * sizeof(QChar));
        for (size_t i = 1; i < table.m_strings.size(); ++i)
            out.putText(table.m_strings[i]);
        for (auto it = table.m_texts.cbegin(); it != table.m_texts.cend(); ++it) {
            out.put(&it.key(), sizeof(QUuid));
            out.putText(it.value());
        }
        for (auto it = table.m_lastUses.cbegin(); it != table.m_lastUses.cend(); ++it) {
            out.put(&it.key(), sizeof(QUuid));
            out.put(&it.value(), sizeof(double));
        }
        out.flush();
        header.payloadSize = out.size();
        header.checksum = out.checksum();
        return ok && out.ok() && file.seek(0)
            && file.write(reinterpret_cast<const char *>(&header), sizeof header) == qint64(sizeof header);
    };
    return AtomicFile::writeWith(path, fill, nullptr, AtomicFile::Sync::none);
}

std::shared_ptr<FileCatalogTable> FileCatalogCopy::read(const QString &path, qint64 token)
{
    if (token == 0)
        return nullptr;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    const qint64 size = file.size();
    Header header;
    if (size < qint64(sizeof header) || file.read(reinterpret_cast<char *>(&header), sizeof header) != sizeof header)
        return nullptr;
    if (std::memcmp(header.magic, kMagic, sizeof kMagic) != 0 || header.form != kForm
        || header.entrySize != sizeof(Entry) || header.token != token
        || header.payloadSize != quint64(size) - sizeof header)
        return nullptr;

    // The file is replaced by renaming another over it, never rewritten in place, so the mapped
    // bytes stay as they are while they are read.
    QByteArray buffer;
    const char *data = nullptr;
    if (header.payloadSize == 0) {
        data = buffer.constData();
    } else if (const uchar *mapped = file.map(qint64(sizeof header), qint64(header.payloadSize))) {
        data = reinterpret_cast<const char *>(mapped);
    } else {
        buffer = file.readAll();
        if (quint64(buffer.size()) != header.payloadSize)
            return nullptr;
        data = buffer.constData();
    }
    // The checksum of a large copy is taken on a thread of its own while the parts are taken:
    // the parts are checked against what the copy holds as they are taken, whatever it says, so
    // a damaged copy is safe to read before its checksum is known, and is dropped after.
    quint64 sum = 0;
    const auto sumPayload = [&sum, data, size = header.payloadSize] {
        Checksum checksum;
        checksum.add(data, size);
        sum = checksum.value();
    };
    std::thread summing;
    if (header.payloadSize >= kSumApartFrom)
        summing = std::thread(sumPayload);
    else
        sumPayload();
    // Joined before anything the thread reads goes, and before the sum is read.
    const auto summed = qScopeGuard([&summing] {
        if (summing.joinable())
            summing.join();
    });
    const auto payloadSound = [&summing, &sum, &header] {
        if (summing.joinable())
            summing.join();
        return sum == header.checksum;
    };
    if (!summing.joinable() && !payloadSound())
        return nullptr;

    auto table = std::make_shared<FileCatalogTable>();
    FileCatalogTable &t = *table;
    // The large parts come first, each of a size the header gives: each is found and then taken
    // on a thread of its own, beside the rest. On a busy machine the copy then gets a share of
    // the cores for each part instead of one, and most of its time goes to the system handing
    // out the parts' fresh pages, which goes on side by side too.
    Reader in(data, header.payloadSize);
    if (header.entryCount >= quint64(UINT32_MAX))
        return nullptr;
    Reader entriesIn = in;
    if (!in.skip(header.entryCount, sizeof(Entry)))
        return nullptr;
    Reader ownersIn = in;
    if (!in.skip(header.ownerCount, sizeof(FileCatalogTable::NameOwner)))
        return nullptr;
    Reader namesIn = in;
    if (!in.skip(header.nameChars, sizeof(QChar)))
        return nullptr;
    Reader displayIn = in;
    if (!in.skip(header.displayChars, sizeof(QChar)))
        return nullptr;
    // The ids' lookup is filled from the entries once they are taken, beside the rest.
    bool entriesTaken = false;
    bool idsUnique = false;
    bool ownersTaken = false;
    bool namesTaken = false;
    std::vector<std::thread> parts;
    // Joined before anything the threads use goes, on every way out.
    const auto taken = qScopeGuard([&parts] {
        for (std::thread &part : parts) {
            if (part.joinable())
                part.join();
        }
    });
    parts.emplace_back([&t, &entriesIn, &entriesTaken, &idsUnique, count = header.entryCount] {
        entriesTaken = entriesIn.takeChunks(t.m_entries, count);
        if (entriesTaken)
            idsUnique = fillIdShards(t, count);
    });
    parts.emplace_back([&t, &ownersIn, &ownersTaken, count = header.ownerCount] {
        ownersTaken = ownersIn.takeChunks(t.m_nameOwners, count);
    });
    parts.emplace_back([&t, &namesIn, &namesTaken, chars = header.nameChars] {
        namesTaken = namesIn.takeText(t.m_names, chars);
    });
    if (!displayIn.takeText(t.m_displayNames, header.displayChars))
        return nullptr;
    if (!in.fits(header.stringCount, sizeof(quint32)))
        return nullptr;
    t.m_strings.reserve(header.stringCount + 1);
    for (quint64 i = 0; i < header.stringCount; ++i) {
        QString text;
        // Index 0 alone is the empty text: an entry with a source has one that is not empty.
        if (!in.takeText(text) || text.isEmpty())
            return nullptr;
        t.m_stringIndex.insert(text, quint32(t.m_strings.size()));
        t.m_strings.push_back(std::move(text));
    }
    if (!in.fits(header.textCount, sizeof(QUuid) + sizeof(quint32)))
        return nullptr;
    t.m_texts.reserve(qsizetype(header.textCount));
    for (quint64 i = 0; i < header.textCount; ++i) {
        QUuid id;
        QString text;
        if (!in.take(&id, sizeof id) || !in.takeText(text) || text.isEmpty())
            return nullptr;
        t.m_texts.insert(id, std::move(text));
    }
    if (qsizetype(header.textCount) != t.m_texts.size() || !in.fits(header.lastUseCount, sizeof(QUuid) + sizeof(double)))
        return nullptr;
    t.m_lastUses.reserve(qsizetype(header.lastUseCount));
    for (quint64 i = 0; i < header.lastUseCount; ++i) {
        QUuid id;
        double seconds = 0;
        if (!in.take(&id, sizeof id) || !in.take(&seconds, sizeof seconds))
            return nullptr;
        t.m_lastUses.insert(id, seconds);
    }
    if (!in.atEnd() || qsizetype(header.lastUseCount) != t.m_lastUses.size())
        return nullptr;

    for (std::thread &part : parts)
        part.join();
    if (!entriesTaken || !ownersTaken || !namesTaken)
        return nullptr;

    // Every place an entry or an owner names lies inside what the copy holds, whatever it says.
    const auto names = quint64(t.m_names.size());
    const auto displayNames = quint64(t.m_displayNames.size());
    const auto categories = quint64(allCases<FileCategory>().size());
    const auto availabilities = quint64(allCases<AvailabilityState>().size());
    quint64 dead = 0;
    qsizetype withText = 0;
    qsizetype withLastUse = 0;
    for (size_t slot = 0; slot < t.m_entries.size(); ++slot) {
        const Entry &entry = t.m_entries[slot];
        if (!entry.alive) {
            ++dead;
            continue;
        }
        if (quint64(entry.nameAt) + entry.nameSize > names
            || (!entry.displayIsFolded && quint64(entry.displayAt) + entry.displaySize > displayNames)
            || entry.source >= t.m_strings.size() || entry.agent >= t.m_strings.size()
            || entry.categoryValue >= categories || entry.availabilityValue >= availabilities)
            return nullptr;
        if (entry.hasText) {
            if (!t.m_texts.contains(entry.id))
                return nullptr;
            ++withText;
        }
        if (entry.hasLastUse) {
            if (!t.m_lastUses.contains(entry.id))
                return nullptr;
            ++withLastUse;
        }
    }
    if (!idsUnique)
        return nullptr; // an id twice
    if (dead != header.deadSlots || withText != t.m_texts.size() || withLastUse != t.m_lastUses.size() || header.unusedNameText > names
        || header.unusedDisplayText > displayNames)
        return nullptr;
    quint64 previous = 0;
    for (size_t i = 0; i < t.m_nameOwners.size(); ++i) {
        const FileCatalogTable::NameOwner &owner = t.m_nameOwners[i];
        if (owner.slot >= t.m_entries.size() || owner.at >= names || (i > 0 && owner.at <= previous))
            return nullptr;
        previous = owner.at;
    }
    t.m_deadSlots = qsizetype(dead);
    t.m_unusedNameText = qsizetype(header.unusedNameText);
    t.m_unusedDisplayText = qsizetype(header.unusedDisplayText);
    if (!payloadSound())
        return nullptr;
    return table;
}
