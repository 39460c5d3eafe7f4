#pragma once

#include "domain/AvailabilityState.h"
#include "domain/FileCategory.h"
#include "store/ModelChangeListener.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringView>
#include <QUuid>
#include <functional>
#include <memory>
#include <vector>

class FileRecord;
class ModelContext;

// A compact copy of what the library's queries read of every file record: id, display name
// and its folded form, size, dates, category, availability, download source and agent, and the
// folded recognised text. It follows the main context as its fetches do (saved rows and pending
// work alike): built from the store on first use, then kept current by the context's change
// notices, so a query filters and orders every file in one pass without building an object per
// record, and only the records it returns are built. GUI thread only, like the context.
class FileCatalog final : private ModelChangeListener
{
public:
    struct Entry
    {
        QUuid id;
        QString name;         // display name
        quint32 nameAt = 0;   // where the folded name starts in the catalogue's name text
        quint32 nameSize = 0; // its length; see foldedName()
        qint64 byteSize = 0;
        double modifiedAt = 0; // seconds since 2001, as stored
        double createdAt = 0;
        quint32 source = 0;                              // interned download source; 0 when absent or empty
        quint32 agent = 0;                               // interned download agent; 0 when absent or empty
        FileCategory category = FileCategory::documents; // an unknown stored name reads as documents
        AvailabilityState availability = AvailabilityState::available;
        bool categoryKnown = true; // the stored name names a category
        bool zip = false;          // the extension, lower-cased, is "zip"
        bool isScreenshot = false;
        bool hasText = false; // recognised text that is not empty: see foldedText()
        bool alive = false;   // false for the slot of a removed record
    };

    explicit FileCatalog(ModelContext &context);
    ~FileCatalog() override;
    FileCatalog(const FileCatalog &) = delete;
    FileCatalog &operator=(const FileCatalog &) = delete;

    // Visits every record, in the catalogue's order: the store's rows in their order, then
    // records added since. Brings the catalogue up to date first.
    void forEach(const std::function<void(const Entry &)> &visit);
    // The entries in the catalogue's order, up to date; removed slots have `alive` false.
    const std::vector<Entry> &entries();
    // An interned text (source or agent); index 0 is the empty text.
    const QString &text(quint32 index) const { return m_strings[index]; }
    // The folded recognised text of an entry (empty without one).
    QString foldedText(const Entry &entry) const { return entry.hasText ? m_texts.value(entry.id) : QString(); }
    // The display name of an entry with case and diacritics removed.
    QStringView foldedName(const Entry &entry) const { return QStringView(m_names).mid(entry.nameAt, entry.nameSize); }
    // Sets marks[i] (resized to the entries) to 1 for the live entries whose folded name contains
    // `keyword`, 0 for the others. The folded names lie in one text, so this is one search of it.
    // Call after entries().
    void markNamesContaining(QStringView keyword, std::vector<quint8> &marks) const;

private:
    void modelTouched(const std::shared_ptr<PersistentModel> &model) override;
    void modelRemoved(const QUuid &id) override;
    void modelSaved(const PersistentModel &model) override;

    void build();
    void refresh();
    // Writes the folded names of the live entries anew, in the entries' order, without the
    // texts of replaced or removed ones.
    void compactNames();
    void put(const FileRecord &record);
    quint32 intern(const QString &text);

    ModelContext &m_context;
    // The context may go before the catalogue (its repository may outlive the container).
    QPointer<ModelContext> m_listenedTo;
    bool m_built = false;
    std::vector<Entry> m_entries;
    QHash<QUuid, quint32> m_slots;
    qsizetype m_deadSlots = 0;
    // Records written and not saved since the last refresh, read again before the next use;
    // saved ones are read when they are saved, while the context still holds them.
    QHash<QUuid, std::weak_ptr<PersistentModel>> m_touched;
    QHash<QUuid, QString> m_texts;
    // Every folded name, each followed by a NUL (which no file name holds), written as entries
    // are put; the text of a replaced or removed name stays until the next compaction.
    QString m_names;
    qsizetype m_unusedNameText = 0;
    struct NameOwner
    {
        quint32 at;
        quint32 slot;
    };
    // The slot each name in m_names was written for, in the order of the text.
    std::vector<NameOwner> m_nameOwners;
    std::vector<QString> m_strings{QString()};
    QHash<QString, quint32> m_stringIndex;
};
