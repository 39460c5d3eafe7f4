/*
 * Holds the open and recent shelves and mirrors them into index.json. Construction reads the index
 * or migrates the older file; after that, operations change the lists, signal the change and end
 * in save(). A shelf reports its own metadata changes through a callback that also leads to
 * save(). save() copies the lists into plain entries, then writes them at once or leaves them in
 * PendingIndex for a task on the writer. While m_isLoading is set save() does nothing, so a
 * half-filled library never replaces the index.
 */
#include "shelf/model/ShelfLibrary.h"

#include "domain/UuidText.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/Clock.h"
#include "platform/core/Logging.h"
#include "platform/core/Paths.h"
#include "platform/core/UserFile.h"
#include "platform/core/WorkerPool.h"
#include "shelf/model/ShelfDecodingError.h"
#include "shelf/model/ShelfJson.h"
#include "shelf/model/UnreadableFile.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>

#include <algorithm>
#include <climits>

namespace {

using Json = ShelfJson::Json;

// One shelf as the index lists it.
struct Entry
{
    QUuid id;
    QString name;
    ShelfColor color = ShelfColor::graphite;
    ShelfKind kind = ShelfKind::regular();
    bool isPinned = false;
    bool isOpen = false;
    // save() sets this only for open shelves, and load() ignores it for the others.
    bool isVisible = false;
    // Empty for a shelf with no recorded close date.
    std::optional<QDateTime> closedAt;
};

Json encode(const Entry &entry)
{
    Json object = Json::object();
    object["id"] = ShelfJson::uuid(entry.id);
    object["name"] = ShelfJson::toStd(entry.name);
    object["color"] = ShelfJson::color(entry.color);
    object["kind"] = entry.kind.toJson();
    object["isPinned"] = entry.isPinned;
    object["isOpen"] = entry.isOpen;
    object["isVisible"] = entry.isVisible;
    // The key is left out when there is no date, which optionalDate() reads back as nullopt.
    if (entry.closedAt)
        object["closedAt"] = ShelfJson::date(*entry.closedAt);
    return object;
}

// All or nothing: one bad entry throws and no entries are returned, so load() sets the whole file
// aside. Unknown keys are ignored and ids are not checked for duplicates.
QList<Entry> decode(const QByteArray &bytes)
{
    const Json root = ShelfJson::parse(bytes);
    ShelfJson::requireArray(root, "index");
    QList<Entry> entries;
    for (const Json &object : root) {
        ShelfJson::requireObject(object, "entry");
        Entry entry;
        entry.id = ShelfJson::requiredUuid(object, "id");
        entry.name = ShelfJson::requiredString(object, "name");
        entry.color = ShelfJson::requiredColor(object, "color");
        const Json *kind = ShelfJson::find(object, "kind");
        if (!kind)
            throw ShelfDecodingError(ShelfDecodingError::Kind::keyNotFound,
                                     QStringLiteral("No value associated with key \"kind\"."));
        entry.kind = ShelfKind::fromJson(*kind);
        entry.isPinned = ShelfJson::requiredBool(object, "isPinned");
        entry.isOpen = ShelfJson::requiredBool(object, "isOpen");
        entry.isVisible = ShelfJson::requiredBool(object, "isVisible");
        entry.closedAt = ShelfJson::optionalDate(object, "closedAt");
        entries.append(std::move(entry));
    }
    return entries;
}

// Encodes the index and writes it over `path` in `folder`, creating the folder first. Failures
// are logged. Touches no model, so it runs on the writer's queue as well as here.
void writeIndex(const QString &folder, const QString &path, const QList<Entry> &entries)
{
    QString error;
    if (!Paths::ensureDir(folder)) {
        error = QStringLiteral("Couldn’t create the folder “%1”.").arg(QFileInfo(folder).fileName());
    } else {
        // dump() throws when a string is not valid UTF-8. Catching it here keeps the exception
        // from leaving a task on the writer, and the message is logged like the other failures.
        try {
            Json array = Json::array();
            for (const Entry &entry : entries)
                array.push_back(encode(entry));
            const QByteArray bytes = QByteArray::fromStdString(array.dump());
            if (AtomicFile::write(path, bytes, &error))
                return;
        } catch (const Json::exception &exception) {
            error = QString::fromUtf8(exception.what());
        }
    }
    qCWarning(lcShelf, "library save failed: %s", qPrintable(error));
}

// Every shelf in the list with that id taken out; true when there was one.
bool removeAll(QList<ShelfLibrary::Shelf> &list, const QUuid &id)
{
    // Compares ids, not pointers, so a different ShelfStore object with the same id is taken out
    // too.
    return list.removeIf([&id](const ShelfLibrary::Shelf &shelf) { return shelf->id() == id; }) > 0;
}

} // namespace

// Owned jointly by the library and its queued tasks, so a task that runs after the library is gone
// still has a valid mutex and entries.
struct ShelfLibrary::PendingIndex
{
    QMutex mutex;
    // Set while an index write is queued and has not taken it yet.
    std::optional<QList<Entry>> entries;
};

ShelfLibrary::ShelfLibrary(std::optional<QString> folder, std::optional<QString> legacyFile,
                           ShelfEnvironment environment, QObject *parent)
    : QObject(parent), m_folder(std::move(folder)), m_environment(environment),
      m_pendingIndex(std::make_shared<PendingIndex>())
{
    // Runs after the folder, environment and pending index are set, since it uses them. Nobody can
    // be connected to the new object yet, so its creator must read the loaded state instead of
    // waiting for signals.
    load(legacyFile);
}

ShelfLibrary::~ShelfLibrary()
{
    // The shelves may outlive the library (a panel still holds one); their callback must not.
    for (const Shelf &shelf : std::as_const(m_open))
        shelf->setOnMetadataChange({});
    for (const Shelf &shelf : std::as_const(m_recent))
        shelf->setOnMetadataChange({});
}

// Creates only the data folder. "Shelves" itself is made by writeIndex() or migrate() when they
// need it.
std::optional<QString> ShelfLibrary::defaultFolder()
{
    const QString data = Paths::dataDir();
    if (!Paths::ensureDir(data))
        return std::nullopt;
    return data + QStringLiteral("/Shelves");
}

std::optional<QString> ShelfLibrary::fileURL(const QUuid &id) const
{
    if (!m_folder)
        return std::nullopt;
    return *m_folder + QLatin1Char('/') + UuidText::toString(id) + QStringLiteral(".json");
}

QString ShelfLibrary::indexPath() const
{
    // Callers must have checked that m_folder is set, as save() and load() do.
    return *m_folder + QStringLiteral("/index.json");
}

void ShelfLibrary::setLoading(bool loading)
{
    // Lets migrate() end loading early: the second call from load() then changes nothing and sends
    // no second signal.
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    Q_EMIT isLoadingChanged();
}

void ShelfLibrary::attach(const Shelf &shelf)
{
    shelf->setServices(m_environment.services);
    shelf->setDesktopServices(m_environment.desktop);
    shelf->setFolderChooser(m_environment.folderChooser);
    shelf->setWriter(m_environment.writer);
    // A shelf can outlive the library, so the callback holds a guarded pointer that turns null,
    // not a bare this.
    QPointer<ShelfLibrary> library(this);
    shelf->setOnMetadataChange([library] {
        if (library)
            library->save();
    });
}

// Builds the store with its file path and attaches it, but puts it in no list; the caller decides
// between open and recent.
ShelfLibrary::Shelf ShelfLibrary::makeShelf(const QUuid &id, const QString &name, ShelfColor color,
                                            const ShelfKind &kind, bool isPinned)
{
    auto shelf = m_environment.clock ? std::make_shared<ShelfStore>(*m_environment.clock, id, name, color, kind, isPinned, fileURL(id))
                         : std::make_shared<ShelfStore>(id, name, color, kind, isPinned, fileURL(id));
    attach(shelf);
    return shelf;
}

void ShelfLibrary::deleteFile(const QUuid &id)
{
    // Without a folder there are no files to delete.
    const std::optional<QString> path = fileURL(id);
    if (!path)
        return;
    // After the shelf's writes already queued, so that none of them brings the file back.
    if (WorkerPool *writer = m_environment.writer)
        writer->run([path = *path] { QFile::remove(path); });
    else
        QFile::remove(*path);
}

bool ShelfLibrary::flush(QDeadlineTimer deadline)
{
    WorkerPool *writer = m_environment.writer;
    if (!writer)
        return true;
    const qint64 remaining = deadline.remainingTime();
    // A deadline without end has -1 remaining and is passed on as -1. Others are capped before
    // narrowing to int: 3000000000 ms becomes 2147483647 instead of overflowing.
    return writer->waitForDone(remaining < 0 ? -1 : int(std::min<qint64>(remaining, INT_MAX)));
}

// MARK: operations

ShelfLibrary::Shelf ShelfLibrary::newShelf(const std::optional<QString> &name, const std::optional<ShelfColor> &color,
                                           const ShelfKind &kind)
{
    const QUuid id = QUuid::createUuid();
    // The name and colour are chosen before the shelf joins m_open, so it does not count against
    // itself.
    const QString shelfName = name ? *name : nextName();
    const ShelfColor shelfColor = color ? *color : nextColor();
    Shelf shelf = makeShelf(id, shelfName, shelfColor, kind, false);
    m_open.append(shelf);
    Q_EMIT openChanged();
    save();
    return shelf;
}

void ShelfLibrary::setVisible(const Shelf &shelf, bool visible)
{
    const QUuid id = shelf->id();
    // Repeating the current state sends no signal and writes no index.
    if (m_visibleIDs.contains(id) == visible)
        return;
    if (visible)
        m_visibleIDs.insert(id);
    else
        m_visibleIDs.remove(id);
    Q_EMIT visibleIDsChanged();
    save();
}

bool ShelfLibrary::close(const Shelf &shelf)
{
    const QUuid id = shelf->id();
    // Hiding comes first because it applies to every close, including a pinned shelf that then
    // stays in m_open.
    if (m_visibleIDs.remove(id))
        Q_EMIT visibleIDsChanged();
    if (shelf->isPinned() || shelf->kind() == ShelfKind::clipboard()) {
        save();
        return false;
    }
    if (removeAll(m_open, id))
        Q_EMIT openChanged();
    if (!shelf->isEmpty()) {
        // Takes out an earlier listing with this id, so the shelf appears once in the recent list,
        // at the front.
        removeAll(m_recent, id);
        m_recent.prepend(shelf);
        m_closedAt.insert(id, m_environment.clock ? m_environment.clock->now() : QDateTime::currentDateTimeUtc());
        // Trimmed before the signals, so listeners never see the list above its limit.
        trimRecent();
        Q_EMIT recentChanged();
        Q_EMIT closedAtChanged();
    } else {
        deleteFile(id);
    }
    save();
    return true;
}

// Leaves the recent list and its close dates alone; forget() is the counterpart for those.
void ShelfLibrary::discard(const Shelf &shelf)
{
    const QUuid id = shelf->id();
    if (removeAll(m_open, id))
        Q_EMIT openChanged();
    if (m_visibleIDs.remove(id))
        Q_EMIT visibleIDsChanged();
    deleteFile(id);
    save();
}

void ShelfLibrary::reopen(const Shelf &shelf)
{
    const QUuid id = shelf->id();
    // Only a shelf found in the recent list goes on, so reopening one that is already open cannot
    // list it twice.
    if (!removeAll(m_recent, id))
        return;
    Q_EMIT recentChanged();
    // The date must go too, or save() would write a closedAt for an open shelf.
    if (m_closedAt.remove(id))
        Q_EMIT closedAtChanged();
    m_open.append(shelf);
    Q_EMIT openChanged();
    save();
}

void ShelfLibrary::forget(const Shelf &shelf)
{
    const QUuid id = shelf->id();
    if (removeAll(m_recent, id))
        Q_EMIT recentChanged();
    if (m_closedAt.remove(id))
        Q_EMIT closedAtChanged();
    deleteFile(id);
    save();
}

void ShelfLibrary::clearRecent()
{
    // The files go first, since the ids are needed and clearing the list drops them.
    for (const Shelf &shelf : std::as_const(m_recent))
        deleteFile(shelf->id());
    if (!m_recent.isEmpty()) {
        m_recent.clear();
        Q_EMIT recentChanged();
    }
    if (!m_closedAt.isEmpty()) {
        m_closedAt.clear();
        Q_EMIT closedAtChanged();
    }
    save();
}

// close() puts new shelves at the front, so the last is the oldest: with 11 shelves, the last one
// loses its place, date and file. Sends no signals, which is left to close(). load() does not call
// this, so a longer list from the index stays until a shelf with items is closed.
void ShelfLibrary::trimRecent()
{
    while (m_recent.size() > recentLimit) {
        const Shelf oldest = m_recent.takeLast();
        m_closedAt.remove(oldest->id());
        deleteFile(oldest->id());
    }
}

// MARK: queries

QList<ShelfLibrary::Shelf> ShelfLibrary::pinned() const
{
    // Keeps the order of the open list.
    QList<Shelf> result;
    for (const Shelf &shelf : m_open) {
        if (shelf->isPinned())
            result.append(shelf);
    }
    return result;
}

ShelfLibrary::Shelf ShelfLibrary::shelf(const ShelfKind &kind) const
{
    for (const Shelf &shelf : m_open) {
        if (shelf->kind() == kind)
            return shelf;
    }
    return nullptr;
}

ShelfLibrary::Shelf ShelfLibrary::shelf(const QUuid &id) const
{
    for (const QList<Shelf> *list : {&m_open, &m_recent}) {
        for (const Shelf &shelf : *list) {
            if (shelf->id() == id)
                return shelf;
        }
    }
    return nullptr;
}

std::optional<QDateTime> ShelfLibrary::closedDate(const Shelf &shelf) const
{
    const auto it = m_closedAt.constFind(shelf->id());
    if (it == m_closedAt.constEnd())
        return std::nullopt;
    return *it;
}

QString ShelfLibrary::nextName() const
{
    QSet<QString> taken;
    for (const QList<Shelf> *list : {&m_open, &m_recent}) {
        for (const Shelf &shelf : *list)
            taken.insert(shelf->name());
    }
    const QString base = QStringLiteral("Shelf");
    if (!taken.contains(base))
        return base;
    // Ends because the taken names are finite. With "Shelf" and "Shelf 3" taken, n = 2 gives
    // "Shelf 2", so gaps are filled first.
    for (int n = 2;; ++n) {
        const QString candidate = base + QLatin1Char(' ') + QString::number(n);
        if (!taken.contains(candidate))
            return candidate;
    }
}

// Looks at open shelves only, so a recent shelf's colour can be given again. Graphite is skipped
// once any shelf is open, even if none of them has it; when all the others are in use, blue
// repeats.
ShelfColor ShelfLibrary::nextColor() const
{
    if (m_open.isEmpty())
        return ShelfColor::graphite;
    QSet<ShelfColor> used;
    for (const Shelf &shelf : m_open)
        used.insert(shelf->color());
    for (ShelfColor color : allCases<ShelfColor>()) {
        if (color != ShelfColor::graphite && !used.contains(color))
            return color;
    }
    return ShelfColor::blue;
}

// MARK: the index

void ShelfLibrary::save()
{
    // load() fills the lists step by step, and a save in between would overwrite the index with
    // part of it.
    if (m_isLoading || !m_folder)
        return;
    // Plain values, their strings shared with the shelves': the encoding happens in writeIndex.
    QList<Entry> entries;
    entries.reserve(m_open.size() + m_recent.size());
    const auto entryOf = [this](const Shelf &shelf, bool isOpen) {
        Entry entry;
        entry.id = shelf->id();
        entry.name = shelf->name();
        entry.color = shelf->color();
        entry.kind = shelf->kind();
        entry.isPinned = shelf->isPinned();
        entry.isOpen = isOpen;
        // m_visibleIDs may hold an id that is not open, since setVisible() does not check, so a
        // recent shelf is always written as hidden.
        entry.isVisible = isOpen && m_visibleIDs.contains(shelf->id());
        const auto closed = m_closedAt.constFind(shelf->id());
        if (closed != m_closedAt.constEnd())
            entry.closedAt = *closed;
        return entry;
    };
    // Open shelves come first, then recent ones from newest to oldest. load() appends in file
    // order, so both orders survive a restart.
    for (const Shelf &shelf : std::as_const(m_open))
        entries.append(entryOf(shelf, true));
    for (const Shelf &shelf : std::as_const(m_recent))
        entries.append(entryOf(shelf, false));

    WorkerPool *writer = m_environment.writer;
    // Without a writer the index is written before save() returns.
    if (!writer) {
        writeIndex(*m_folder, indexPath(), entries);
        return;
    }
    {
        QMutexLocker lock(&m_pendingIndex->mutex);
        // A value still present means a queued task has not taken it yet. Replacing it is enough,
        // as that task will write the newer one: three saves before the task begins cause one
        // write, with the third list.
        const bool queued = m_pendingIndex->entries.has_value();
        m_pendingIndex->entries = std::move(entries);
        if (queued)
            return;
    }
    // Captures copies and the shared pending state but not the library, which may be gone when
    // this runs.
    writer->run([pending = m_pendingIndex, folder = *m_folder, path = indexPath()] {
        std::optional<QList<Entry>> latest;
        {
            QMutexLocker lock(&pending->mutex);
            // Emptying the slot under the lock makes the next save() queue a new task. The write
            // itself follows outside the lock, so the GUI thread never waits for the disk here.
            latest.swap(pending->entries);
        }
        if (latest)
            writeIndex(folder, path, *latest);
    });
}

void ShelfLibrary::load(const std::optional<QString> &legacyFile)
{
    setLoading(true);
    std::optional<QList<Entry>> entries;
    if (m_folder) {
        const QString path = indexPath();
        const QFileInfo info(path);
        // A folder of that name is left in place and treated as no index.
        if (info.isDir()) {
            qCWarning(lcShelf, "index.json is a folder");
        } else if (info.exists()) {
            // Read through UserFile: a FIFO or device in its place is unreadable, never waited on.
            const std::optional<QByteArray> bytes = UserFile::read(path);
            if (!bytes) {
                UnreadableFile::setAside(path, std::nullopt, UnreadableFile::reason(info));
            } else {
                try {
                    entries = decode(*bytes);
                } catch (const ShelfDecodingError &error) {
                    UnreadableFile::setAside(path, bytes, error.message());
                }
            }
        }
    }
    // Reached without a folder, without an index, or with one that could not be read or decoded.
    // An index holding [] does have a value, an empty list, so it does not migrate.
    if (!entries) {
        migrate(legacyFile);
        setLoading(false);
        return;
    }

    bool visibleChanged = false;
    for (const Entry &entry : std::as_const(*entries)) {
        // The shelf's callback is attached from here on, but a save it asks for is ignored while
        // loading.
        Shelf shelf = makeShelf(entry.id, entry.name, entry.color, entry.kind, entry.isPinned);
        if (entry.isOpen) {
            m_open.append(shelf);
            if (entry.isVisible) {
                m_visibleIDs.insert(entry.id);
                visibleChanged = true;
            }
        } else {
            m_recent.append(shelf);
            if (entry.closedAt)
                m_closedAt.insert(entry.id, *entry.closedAt);
            else
                m_closedAt.remove(entry.id);
        }
    }
    // Signals wait until all the lists are filled, so a listener never sees only some of the
    // shelves.
    if (!m_open.isEmpty())
        Q_EMIT openChanged();
    if (!m_recent.isEmpty()) {
        Q_EMIT recentChanged();
        Q_EMIT closedAtChanged();
    }
    if (visibleChanged)
        Q_EMIT visibleIDsChanged();
    setLoading(false);
}

void ShelfLibrary::migrate(const std::optional<QString> &legacyFile)
{
    if (!legacyFile || !m_folder || !QFileInfo::exists(*legacyFile))
        return;
    const QUuid id = QUuid::createUuid();
    // Can be dereferenced because m_folder was checked above.
    const QString destination = *fileURL(id);
    QString error;
    QFile legacy(*legacyFile);
    if (!Paths::ensureDir(*m_folder))
        error = QStringLiteral("Couldn’t create the folder “%1”.").arg(QFileInfo(*m_folder).fileName());
    else if (!legacy.rename(destination))
        error = legacy.errorString();
    // On failure no shelf is added and no index is written here, so the next start tries again
    // unless a save has created an index meanwhile.
    if (!error.isEmpty()) {
        qCWarning(lcShelf, "migrate failed: %s", qPrintable(error));
        return;
    }
    // Made after the move, so the file is already at the path the store receives.
    Shelf shelf = makeShelf(id, QStringLiteral("Shelf"), ShelfColor::graphite, ShelfKind::regular(), false);
    m_open.append(shelf);
    Q_EMIT openChanged();
    // Must come before save(), which does nothing while loading.
    setLoading(false);
    save();
}
