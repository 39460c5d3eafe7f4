#include "library/catalog/FileCatalogTable.h"

#include "domain/FileRecord.h"
#include "domain/StoredValueCoding.h"
#include "domain/TextFolding.h"
#include "library/tools/CleanupAnalyzer.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <thread>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

bool isAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// Plain ASCII folds to its lower case; a text that is already folded shares its data.
QString folded(const QString &text)
{
    QString result = isAscii(text) ? text.toLower() : TextFolding::fold(text);
    return result == text ? text : result;
}

// The first place at or after `from` where `needle` (not empty) lies in `text`, or -1: what
// QStringView::indexOf() finds, comparing code units, but testing eight places at a time for the
// needle's first and last code units before the rest is compared. Most places of a long text of
// names fail that test, so a search of every name costs little more than reading them.
qsizetype findIn(QStringView text, QStringView needle, qsizetype from)
{
    const qsizetype size = text.size();
    const qsizetype length = needle.size();
    if (from < 0 || from > size || length > size - from)
        return -1;
    const char16_t *h = text.utf16();
    const char16_t *n = needle.utf16();
    const char16_t first = n[0];
    const char16_t last = n[length - 1];
    const qsizetype lastStart = size - length;
    const auto restMatches = [h, n, length](qsizetype at) {
        return std::memcmp(h + at + 1, n + 1, size_t(length - 1) * sizeof(char16_t)) == 0;
    };
    qsizetype at = from;
#if defined(__SSE2__)
    const __m128i firsts = _mm_set1_epi16(short(first));
    const __m128i lasts = _mm_set1_epi16(short(last));
    for (; at + 7 <= lastStart; at += 8) {
        const __m128i starts = _mm_loadu_si128(reinterpret_cast<const __m128i *>(h + at));
        const __m128i ends = _mm_loadu_si128(reinterpret_cast<const __m128i *>(h + at + length - 1));
        // Two bits for each of the eight places whose first and last code units match.
        auto candidates =
            unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi16(starts, firsts), _mm_cmpeq_epi16(ends, lasts))));
        while (candidates != 0) {
            const int bit = std::countr_zero(candidates);
            if (restMatches(at + bit / 2))
                return at + bit / 2;
            candidates &= ~(3u << bit);
        }
    }
#endif
    for (; at <= lastStart; ++at) {
        if (h[at] == first && h[at + length - 1] == last && restMatches(at))
            return at;
    }
    return -1;
}

} // namespace

quint32 FileCatalogTable::intern(const QString &text)
{
    if (text.isEmpty())
        return 0;
    const auto it = m_stringIndex.constFind(text);
    if (it != m_stringIndex.constEnd())
        return *it;
    const auto index = quint32(m_strings.size());
    m_strings.push_back(text);
    m_stringIndex.insert(text, index);
    return index;
}

void FileCatalogTable::reserve(qsizetype size)
{
    // Names are some 30 characters long.
    constexpr qsizetype usualName = 32;
    for (QHash<QUuid, quint32> &shard : m_slots)
        shard.reserve(size / qsizetype(shardCount) + size / qsizetype(shardCount * 8) + 16);
    m_names.reserve(size * usualName);
    m_displayNames.reserve(size * usualName);
}

void FileCatalogTable::squeeze()
{
    // Room reserved for far more entries than came is given back. The texts' unused room holds
    // no memory until it is written.
    for (QHash<QUuid, quint32> &shard : m_slots) {
        if (shard.capacity() > 2 * shard.size() + 64)
            shard.squeeze();
    }
}

FileCatalogTable::Values FileCatalogTable::valuesOf(const FileRecord &record)
{
    Values values;
    values.id = record.id();
    values.displayName = record.displayName();
    values.byteSize = record.byteSize();
    values.modifiedAt = record.modifiedAtSeconds();
    values.createdAt = record.createdAtSeconds();
    values.downloadSource = record.downloadSource().value_or(QString());
    values.downloadAgent = record.downloadAgent().value_or(QString());
    values.ocrText = record.ocrText().value_or(QString());
    values.category = record.category();
    values.categoryKnown = fromCaseName<FileCategory>(record.categoryRaw()).has_value();
    values.availability = record.availability();
    values.zip = record.pathExtension().toLower() == QLatin1String("zip");
    values.isScreenshot = record.isScreenshot();
    values.inDownloads = CleanupAnalyzer::isInDownloads(record.normalizedPath());
    values.installer = CleanupAnalyzer::isInstaller(record.pathExtension());
    values.lastUsedAt = StoredValueCoding::toSeconds(record.storedValue(FileRecord::lastUsedAtAttribute));
    return values;
}

void FileCatalogTable::put(const Values &values)
{
    Entry entry;
    entry.id = values.id;
    QHash<QUuid, quint32> &shard = shardFor(entry.id);
    const auto it = shard.constFind(entry.id);
    const bool replacing = it != shard.constEnd();
    const QString &name = values.displayName;
    entry.byteSize = values.byteSize;
    entry.modifiedAt = values.modifiedAt;
    entry.createdAt = values.createdAt;
    entry.source = intern(values.downloadSource);
    entry.agent = intern(values.downloadAgent);
    if (!values.ocrText.isEmpty()) {
        entry.hasText = true;
        m_texts.insert(entry.id, folded(values.ocrText));
    } else if (replacing) {
        m_texts.remove(entry.id);
    }
    entry.categoryValue = quint8(values.category);
    entry.categoryKnown = values.categoryKnown;
    entry.availabilityValue = quint8(values.availability);
    entry.zip = values.zip;
    entry.isScreenshot = values.isScreenshot;
    entry.inDownloads = values.inDownloads;
    entry.installer = values.installer;
    if (values.lastUsedAt) {
        entry.hasLastUse = true;
        m_lastUses.insert(entry.id, *values.lastUsedAt);
    } else if (replacing) {
        m_lastUses.remove(entry.id);
    }
    entry.alive = true;

    const quint32 slot = replacing ? *it : quint32(m_entries.size());
    const Entry *old = replacing && m_entries[slot].alive ? &m_entries[slot] : nullptr;
    bool nameIsFolded = false;
    if (!old && isAscii(name)) {
        // The usual new name: lower-cased straight into the names, with no text in between.
        entry.nameAt = quint32(m_names.size());
        entry.nameSize = quint32(name.size());
        bool hasUpper = false;
        m_names.resize(m_names.size() + name.size() + 1);
        char16_t *out = m_names.data() + entry.nameAt;
        for (const QChar c : name) {
            const char16_t u = c.unicode();
            const bool upper = u >= u'A' && u <= u'Z';
            hasUpper |= upper;
            *out++ = upper ? char16_t(u + 32) : u;
        }
        *out = u'\0';
        nameIsFolded = !hasUpper;
        m_nameOwners.push_back({entry.nameAt, slot});
    } else {
        const QString folding = folded(name);
        nameIsFolded = folding == name;
        if (old && folding == foldedName(*old)) {
            entry.nameAt = old->nameAt;
            entry.nameSize = old->nameSize;
        } else {
            if (old)
                m_unusedNameText += old->nameSize + 1;
            entry.nameAt = quint32(m_names.size());
            entry.nameSize = quint32(folding.size());
            m_names.append(folding);
            m_names.append(QChar(u'\0'));
            m_nameOwners.push_back({entry.nameAt, slot});
        }
    }
    if (nameIsFolded) {
        entry.displayIsFolded = true;
    } else if (old && !old->displayIsFolded && name == displayName(*old)) {
        entry.displayAt = old->displayAt;
        entry.displaySize = old->displaySize;
    } else {
        entry.displayAt = quint32(m_displayNames.size());
        entry.displaySize = quint32(name.size());
        m_displayNames.append(name);
    }
    if (old && !old->displayIsFolded && entry.displayAt != old->displayAt)
        m_unusedDisplayText += old->displaySize;
    if (replacing) {
        m_entries[slot] = entry;
    } else {
        shard.insert(entry.id, slot);
        m_entries.push_back(entry);
    }
}

void FileCatalogTable::remove(const QUuid &id)
{
    m_texts.remove(id);
    m_lastUses.remove(id);
    QHash<QUuid, quint32> &shard = shardFor(id);
    const auto it = shard.constFind(id);
    if (it == shard.constEnd())
        return;
    const Entry &entry = m_entries[*it];
    m_unusedNameText += entry.nameSize + 1;
    if (!entry.displayIsFolded)
        m_unusedDisplayText += entry.displaySize;
    m_entries[*it] = Entry();
    shard.erase(it);
    ++m_deadSlots;
}

void FileCatalogTable::compactNames()
{
    GrowingText names, displayNames;
    names.reserve(m_names.size() - m_unusedNameText);
    displayNames.reserve(m_displayNames.size() - m_unusedDisplayText);
    m_nameOwners.clear();
    for (size_t slot = 0; slot < m_entries.size(); ++slot) {
        Entry &entry = m_entries[slot];
        if (!entry.alive)
            continue;
        const QStringView name = foldedName(entry);
        entry.nameAt = quint32(names.size());
        names.append(name);
        names.append(QChar(u'\0'));
        m_nameOwners.push_back({entry.nameAt, quint32(slot)});
        if (!entry.displayIsFolded) {
            const QStringView display = m_displayNames.view().mid(entry.displayAt, entry.displaySize);
            entry.displayAt = quint32(displayNames.size());
            displayNames.append(display);
        }
    }
    m_names = std::move(names);
    m_displayNames = std::move(displayNames);
    m_unusedNameText = 0;
    m_unusedDisplayText = 0;
}

bool FileCatalogTable::needsTidy() const
{
    return tooManyDeadSlots() || tooMuchUnusedText();
}

bool FileCatalogTable::tooManyDeadSlots() const
{
    return m_deadSlots > 1024 && m_deadSlots * 2 > qsizetype(m_entries.size());
}

bool FileCatalogTable::tooMuchUnusedText() const
{
    return (m_unusedNameText > 65536 && m_unusedNameText * 2 > m_names.size())
        || (m_unusedDisplayText > 65536 && m_unusedDisplayText * 2 > m_displayNames.size());
}

void FileCatalogTable::tidy()
{
    // Removed slots are dropped once they make up half of the table; the order of the others
    // stays.
    if (tooManyDeadSlots()) {
        size_t kept = 0;
        for (size_t slot = 0; slot < m_entries.size(); ++slot) {
            if (m_entries[slot].alive)
                m_entries[kept++] = m_entries[slot];
        }
        m_entries.resize(kept);
        for (QHash<QUuid, quint32> &shard : m_slots)
            shard.clear();
        for (size_t i = 0; i < m_entries.size(); ++i)
            shardFor(m_entries[i].id).insert(m_entries[i].id, quint32(i));
        m_deadSlots = 0;
        compactNames();
    } else if (tooMuchUnusedText()) {
        compactNames();
    }
}

void FileCatalogTable::markNamesContaining(QStringView keyword, std::vector<quint8> &marks, size_t parts,
                                           const std::atomic_bool *stop) const
{
    marks.assign(m_entries.size(), 0);
    if (keyword.isEmpty() || keyword.contains(QChar(u'\0'))) {
        // The empty text is in every name; a NUL would match across names in the joined text.
        for (size_t slot = 0; slot < m_entries.size(); ++slot)
            marks[slot] = m_entries[slot].alive && foldedName(m_entries[slot]).contains(keyword);
        return;
    }
    if (parts == 0)
        parts = std::clamp<size_t>(m_nameOwners.size() / kNamesPerPart, 1, kMaxParts);
    parts = std::min(parts, std::max<size_t>(m_nameOwners.size(), 1));
    // Every name ends in a NUL, which no keyword holds: a match never runs from one part of the
    // text into the next, and every part sets the marks of its own names only.
    // A search that may stop goes a stretch of names at a time, looking for the stop between.
    const auto markPart = [this, keyword, &marks, stop](size_t first, size_t end) {
        if (!stop) {
            markNamesIn(keyword, marks, first, end);
            return;
        }
        for (size_t from = first; from < end && !stop->load(std::memory_order_relaxed); from += kNamesPerStopCheck)
            markNamesIn(keyword, marks, from, std::min(end, from + kNamesPerStopCheck));
    };
    std::vector<std::thread> helpers;
    for (size_t part = 1; part < parts; ++part) {
        helpers.emplace_back([this, &markPart, part, parts] {
            markPart(m_nameOwners.size() * part / parts, m_nameOwners.size() * (part + 1) / parts);
        });
    }
    markPart(0, m_nameOwners.size() / parts);
    for (std::thread &helper : helpers)
        helper.join();
}

void FileCatalogTable::markNamesIn(QStringView keyword, std::vector<quint8> &marks, size_t firstOwner,
                                   size_t endOwner) const
{
    if (firstOwner >= endOwner)
        return;
    const qsizetype end = endOwner < m_nameOwners.size() ? qsizetype(m_nameOwners[endOwner].at) : m_names.size();
    const QStringView names = m_names.view().first(end);
    // Matches come in the order of the text, so the name each lies in is found by walking the
    // owners forward from the last one.
    size_t owner = firstOwner;
    qsizetype from = qsizetype(m_nameOwners[firstOwner].at);
    while (true) {
        const qsizetype at = findIn(names, keyword, from);
        if (at < 0)
            break;
        // The name the match lies in: the last one that starts at or before it.
        while (owner + 1 < endOwner && m_nameOwners[owner + 1].at <= quint32(at))
            ++owner;
        const NameOwner &found = m_nameOwners[owner];
        const Entry &entry = m_entries[found.slot];
        // A name written before the entry's current one is not the entry's any more.
        if (entry.alive && entry.nameAt == found.at)
            marks[found.slot] = 1;
        // The rest of this name need not be searched: the next name starts where its owner says.
        from = owner + 1 < endOwner ? qsizetype(m_nameOwners[owner + 1].at) : names.size();
    }
}
