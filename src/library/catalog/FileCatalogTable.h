#pragma once

#include "domain/AvailabilityState.h"
#include "domain/FileCategory.h"
#include "library/catalog/FileCatalogChunks.h"
#include "platform/core/GrowingText.h"

#include <QHash>
#include <QString>
#include <QStringView>
#include <QUuid>
#include <array>
#include <atomic>
#include <optional>
#include <vector>

class FileRecord;

// The rows of the file catalogue, kept compact: one small fixed-size entry per record, its
// names in two shared texts, download sources and agents interned, recognised texts only for
// the records that have one. Entries keep their places while records are put and removed (a
// removed record leaves a dead slot) until tidy() drops the dead ones; the order of the others
// never changes. Not thread-safe: one thread at a time.
class FileCatalogTable
{
public:
    struct Entry
    {
        QUuid id;
        qint64 byteSize = 0;
        double modifiedAt = 0; // seconds since 2001, as stored
        double createdAt = 0;
        quint32 nameAt = 0; // the folded name in the folded-name text; see foldedName()
        quint32 nameSize = 0;
        quint32 displayAt = 0; // the display name in the display-name text, unless it is the folded one
        quint32 displaySize = 0;
        quint32 source = 0; // interned download source; 0 when absent or empty
        quint32 agent = 0;  // interned download agent; 0 when absent or empty
        quint8 categoryValue = quint8(FileCategory::documents);
        quint8 availabilityValue = quint8(AvailabilityState::available);
        bool categoryKnown : 1 = true; // the stored name names a category (else it reads as documents)
        bool zip : 1 = false;          // the extension, lower-cased, is "zip"
        bool isScreenshot : 1 = false;
        bool hasText : 1 = false;         // recognised text that is not empty: see foldedText()
        bool alive : 1 = false;           // false for the slot of a removed record
        bool displayIsFolded : 1 = false; // the display name is its own folded form
        bool inDownloads : 1 = false;     // the path lies in a Downloads folder (CleanupAnalyzer)
        bool installer : 1 = false;       // the extension is an installer's (CleanupAnalyzer)
        bool hasLastUse : 1 = false;      // a date of last use is kept: see lastUsedAt()

        FileCategory category() const { return FileCategory(categoryValue); }
        AvailabilityState availability() const { return AvailabilityState(availabilityValue); }
        bool isMissing() const { return availabilityValue == quint8(AvailabilityState::missing); }
    };

    // What an entry is made of, as a record or a stored row gives it.
    struct Values
    {
        QUuid id;
        QString displayName;
        qint64 byteSize = 0;
        double modifiedAt = 0;
        double createdAt = 0;
        QString downloadSource; // empty when absent
        QString downloadAgent;  // empty when absent
        QString ocrText;        // empty when absent
        FileCategory category = FileCategory::documents;
        bool categoryKnown = false; // the stored name names a category
        AvailabilityState availability = AvailabilityState::available;
        bool zip = false; // the extension, lower-cased, is "zip"
        bool isScreenshot = false;
        bool inDownloads = false;
        bool installer = false;
        std::optional<double> lastUsedAt; // seconds since 2001, as stored
    };

    // Every slot, in chunks: the table never copies its entries to make room for more.
    using Entries = FileCatalogChunks<Entry>;

    // The values of the record as the table keeps them.
    static Values valuesOf(const FileRecord &record);

    // Creates or replaces the entry of the record, with its current values.
    void put(const FileRecord &record) { put(valuesOf(record)); }
    void put(const Values &values);
    // Leaves a dead slot where the record's entry was; nothing when it has none.
    void remove(const QUuid &id);
    bool contains(const QUuid &id) const { return slotOf(id) >= 0; }
    // The slot of the record's entry in entries(), or -1 when it has none.
    qsizetype slotOf(const QUuid &id) const
    {
        const QHash<QUuid, quint32> &shard = m_slots[shardOf(id)];
        const auto it = shard.constFind(id);
        return it == shard.constEnd() ? -1 : qsizetype(*it);
    }
    // Drops the dead slots once they make up much of the table, and the texts of replaced and
    // removed names once they make up much of theirs. The live entries keep their order.
    void tidy();
    // Whether tidy() would change anything.
    bool needsTidy() const;
    // Makes room for `size` entries; squeeze() gives back what they did not use.
    void reserve(qsizetype size);
    void squeeze();

    // Every slot, dead ones with `alive` false.
    const Entries &entries() const { return m_entries; }
    // The number of live entries.
    qsizetype size() const { return qsizetype(m_entries.size()) - m_deadSlots; }

    QStringView displayName(const Entry &entry) const
    {
        return entry.displayIsFolded ? foldedName(entry)
                                     : m_displayNames.view().mid(entry.displayAt, entry.displaySize);
    }
    // The display name with case and diacritics removed.
    QStringView foldedName(const Entry &entry) const { return m_names.view().mid(entry.nameAt, entry.nameSize); }
    // An interned text (source or agent); index 0 is the empty text.
    const QString &text(quint32 index) const { return m_strings[index]; }
    // The number of interned texts; indexes run below it.
    size_t textCount() const { return m_strings.size(); }
    // The folded recognised text of an entry (empty without one).
    QString foldedText(const Entry &entry) const { return entry.hasText ? m_texts.value(entry.id) : QString(); }
    // When the file was last opened, else last modified, in seconds since 2001 as stored.
    double touchedAt(const Entry &entry) const
    {
        return entry.hasLastUse ? m_lastUses.value(entry.id, entry.modifiedAt) : entry.modifiedAt;
    }
    // Sets marks[i] (resized to the slots) to 1 for the live entries whose folded name contains
    // `keyword`, 0 for the others. The folded names lie in one text, so this is one search of it,
    // in `parts` pieces searched on as many threads (0: as many as the table's size is worth).
    // Once `stop` is set the search ends early, with some names left unmarked.
    void markNamesContaining(QStringView keyword, std::vector<quint8> &marks, size_t parts = 0,
                             const std::atomic_bool *stop = nullptr) const;

private:
    // Writes and reads the members as they are.
    friend class FileCatalogCopy;

    // A name search of a large table is split among threads, each given this many names or more.
    static constexpr size_t kNamesPerPart = 65536;
    static constexpr size_t kMaxParts = 4;
    // A search that may stop looks for the stop after this many names.
    static constexpr size_t kNamesPerStopCheck = 16384;

    quint32 intern(const QString &text);
    // markNamesContaining() over the names of the owners in [firstOwner, endOwner).
    void markNamesIn(QStringView keyword, std::vector<quint8> &marks, size_t firstOwner, size_t endOwner) const;
    bool tooManyDeadSlots() const;
    bool tooMuchUnusedText() const;
    // Writes the names of the live entries anew, in the entries' order, without the texts of
    // replaced or removed ones.
    void compactNames();

    // The slot of each id, in shards picked by the id's hash: a shard grows (and rehashes) on its
    // own, a small part of the whole at a time.
    static constexpr size_t shardCount = 64;
    static size_t shardOf(const QUuid &id) { return qHash(id) % shardCount; }
    QHash<QUuid, quint32> &shardFor(const QUuid &id) { return m_slots[shardOf(id)]; }

    Entries m_entries;
    std::array<QHash<QUuid, quint32>, shardCount> m_slots;
    qsizetype m_deadSlots = 0;
    QHash<QUuid, QString> m_texts;
    // The dates of last use, kept only for the few records that have one.
    QHash<QUuid, double> m_lastUses;
    // Every folded name, each followed by a NUL (which no file name holds), written as entries
    // are put; the text of a replaced or removed name stays until the next compaction.
    GrowingText m_names;
    // The display names that differ from their folded form, one after the other.
    GrowingText m_displayNames;
    qsizetype m_unusedNameText = 0;
    qsizetype m_unusedDisplayText = 0;
    struct NameOwner
    {
        quint32 at;
        quint32 slot;
    };
    // The slot each name in m_names was written for, in the order of the text.
    FileCatalogChunks<NameOwner> m_nameOwners;
    std::vector<QString> m_strings{QString()};
    QHash<QString, quint32> m_stringIndex;
};
