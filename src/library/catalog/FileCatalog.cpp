#include "library/catalog/FileCatalog.h"

#include "domain/FileRecord.h"
#include "domain/TextFolding.h"
#include "store/ModelContext.h"

#include <algorithm>

namespace {

// The attributes a catalogue entry is made of.
const QList<int> kAttributes = {
    FileRecord::displayNameAttribute,     FileRecord::pathExtensionAttribute,  FileRecord::categoryRawAttribute,
    FileRecord::byteSizeAttribute,        FileRecord::createdAtAttribute,      FileRecord::modifiedAtAttribute,
    FileRecord::availabilityRawAttribute, FileRecord::downloadSourceAttribute, FileRecord::ocrTextAttribute,
    FileRecord::isScreenshotAttribute,    FileRecord::downloadAgentAttribute,
};

bool isAscii(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

// Plain ASCII folds to its lower case; a name that is already folded shares its text.
QString folded(const QString &text)
{
    QString result = isAscii(text) ? text.toLower() : TextFolding::fold(text);
    return result == text ? text : result;
}

} // namespace

FileCatalog::FileCatalog(ModelContext &context) : m_context(context), m_listenedTo(&context)
{
    m_context.addListener(FileRecord::modelSchema(), this);
}

FileCatalog::~FileCatalog()
{
    if (m_listenedTo)
        m_listenedTo->removeListener(FileRecord::modelSchema(), this);
}

void FileCatalog::modelTouched(const std::shared_ptr<PersistentModel> &model)
{
    if (m_built)
        m_touched.insert(model->id(), model);
}

void FileCatalog::modelSaved(const PersistentModel &model)
{
    if (m_built && m_touched.remove(model.id()))
        put(static_cast<const FileRecord &>(model));
}

void FileCatalog::modelRemoved(const QUuid &id)
{
    if (!m_built)
        return;
    m_touched.remove(id);
    m_texts.remove(id);
    const auto it = m_slots.constFind(id);
    if (it == m_slots.constEnd())
        return;
    m_unusedNameText += m_entries[*it].nameSize + 1;
    m_entries[*it] = Entry();
    m_slots.erase(it);
    ++m_deadSlots;
}

quint32 FileCatalog::intern(const QString &text)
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

void FileCatalog::put(const FileRecord &record)
{
    Entry entry;
    entry.id = record.id();
    entry.name = record.displayName();
    const QString folding = folded(entry.name);
    entry.byteSize = record.byteSize();
    entry.modifiedAt = record.modifiedAtSeconds();
    entry.createdAt = record.createdAtSeconds();
    entry.source = intern(record.downloadSource().value_or(QString()));
    entry.agent = intern(record.downloadAgent().value_or(QString()));
    if (const QString text = record.ocrText().value_or(QString()); !text.isEmpty()) {
        entry.hasText = true;
        m_texts.insert(entry.id, folded(text));
    } else {
        m_texts.remove(entry.id);
    }
    entry.category = record.category();
    entry.categoryKnown = fromCaseName<FileCategory>(record.categoryRaw()).has_value();
    entry.availability = record.availability();
    entry.zip = record.pathExtension().toLower() == QLatin1String("zip");
    entry.isScreenshot = record.isScreenshot();
    entry.alive = true;

    const auto it = m_slots.constFind(entry.id);
    const quint32 slot = it != m_slots.constEnd() ? *it : quint32(m_entries.size());
    if (it != m_slots.constEnd() && m_entries[slot].alive && folding == foldedName(m_entries[slot])) {
        entry.nameAt = m_entries[slot].nameAt;
        entry.nameSize = m_entries[slot].nameSize;
    } else {
        if (it != m_slots.constEnd())
            m_unusedNameText += m_entries[slot].nameSize + 1;
        entry.nameAt = quint32(m_names.size());
        entry.nameSize = quint32(folding.size());
        m_names += folding;
        m_names += QChar(u'\0');
        m_nameOwners.push_back({entry.nameAt, slot});
    }
    if (it != m_slots.constEnd()) {
        m_entries[slot] = std::move(entry);
    } else {
        m_slots.insert(entry.id, slot);
        m_entries.push_back(std::move(entry));
    }
}

void FileCatalog::compactNames()
{
    QString names;
    names.reserve(m_names.size() - m_unusedNameText);
    m_nameOwners.clear();
    for (size_t slot = 0; slot < m_entries.size(); ++slot) {
        Entry &entry = m_entries[slot];
        if (!entry.alive)
            continue;
        const QStringView name = foldedName(entry);
        entry.nameAt = quint32(names.size());
        names += name;
        names += QChar(u'\0');
        m_nameOwners.push_back({entry.nameAt, quint32(slot)});
    }
    m_names = std::move(names);
    m_unusedNameText = 0;
}

void FileCatalog::markNamesContaining(QStringView keyword, std::vector<quint8> &marks) const
{
    marks.assign(m_entries.size(), 0);
    if (keyword.isEmpty() || keyword.contains(QChar(u'\0'))) {
        // The empty text is in every name; a NUL would match across names in the joined text.
        for (size_t slot = 0; slot < m_entries.size(); ++slot)
            marks[slot] = m_entries[slot].alive && foldedName(m_entries[slot]).contains(keyword);
        return;
    }
    const QStringView names(m_names);
    qsizetype from = 0;
    while (true) {
        const qsizetype at = names.indexOf(keyword, from);
        if (at < 0)
            break;
        // The name the match lies in: the last one that starts at or before it.
        const auto owner = std::prev(std::upper_bound(m_nameOwners.begin(), m_nameOwners.end(), quint32(at),
                                                      [](quint32 value, const NameOwner &o) { return value < o.at; }));
        const Entry &entry = m_entries[owner->slot];
        // A name written before the entry's current one is not the entry's any more.
        if (entry.alive && entry.nameAt == owner->at)
            marks[owner->slot] = 1;
        // The next name starts after this one's NUL.
        const qsizetype end = names.indexOf(QChar(u'\0'), at);
        from = end + 1;
    }
}

void FileCatalog::build()
{
    m_entries.clear();
    m_slots.clear();
    m_deadSlots = 0;
    m_touched.clear();
    m_texts.clear();
    m_names.clear();
    m_nameOwners.clear();
    m_unusedNameText = 0;
    m_context.visitAll(
        FileRecord::modelSchema(), kAttributes,
        [this](const QUuid &id, const QList<StoredValue> &values) {
            // The stored values read the way the record itself reads them.
            FileRecord record(id);
            for (int i = 0; i < kAttributes.size(); ++i)
                record.loadStoredValue(kAttributes[i], values[i]);
            put(record);
        },
        [this](const PersistentModel &model) { put(static_cast<const FileRecord &>(model)); });
    m_built = true;
}

void FileCatalog::refresh()
{
    if (!m_built) {
        build();
        return;
    }
    if (!m_touched.isEmpty()) {
        // Every touched record that nobody holds was saved, and read then.
        const auto touched = std::exchange(m_touched, {});
        for (const auto &weak : touched) {
            if (const auto model = weak.lock())
                put(static_cast<const FileRecord &>(*model));
        }
    }
    // Removed slots are dropped once they make up half of the catalogue; the order of the
    // others stays.
    if (m_deadSlots > 1024 && m_deadSlots * 2 > qsizetype(m_entries.size())) {
        std::erase_if(m_entries, [](const Entry &entry) { return !entry.alive; });
        m_slots.clear();
        for (size_t i = 0; i < m_entries.size(); ++i)
            m_slots.insert(m_entries[i].id, quint32(i));
        m_deadSlots = 0;
        compactNames();
    } else if (m_unusedNameText > 65536 && m_unusedNameText * 2 > m_names.size()) {
        compactNames();
    }
}

const std::vector<FileCatalog::Entry> &FileCatalog::entries()
{
    refresh();
    return m_entries;
}

void FileCatalog::forEach(const std::function<void(const Entry &)> &visit)
{
    for (const Entry &entry : entries()) {
        if (entry.alive)
            visit(entry);
    }
}
