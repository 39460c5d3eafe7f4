#include "library/catalog/FileCatalog.h"

#include "library/catalog/FileCatalogCopy.h"

#include "domain/FileRecord.h"
#include "domain/StoredValueCoding.h"
#include "library/tools/CleanupAnalyzer.h"
#include "platform/core/Logging.h"
#include "platform/core/WorkerPool.h"
#include "store/ModelContext.h"
#include "store/SqliteError.h"
#include "store/SqliteStatement.h"
#include "store/StoreReadConnection.h"

#include <QCoro/QCoroFuture>
#include <QFutureWatcher>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <sqlite3.h>

namespace {

// The copy is written again once this long has passed without a change after many changes.
constexpr int kCopyQuietMs = 5000;
// Many changes: at least this many, and at least a fiftieth of the catalogue.
constexpr qsizetype kCopyChanges = 1000;

// The attributes a catalogue entry is made of.
const QList<int> kAttributes = {
    FileRecord::displayNameAttribute,     FileRecord::pathExtensionAttribute,  FileRecord::categoryRawAttribute,
    FileRecord::byteSizeAttribute,        FileRecord::createdAtAttribute,      FileRecord::modifiedAtAttribute,
    FileRecord::availabilityRawAttribute, FileRecord::downloadSourceAttribute, FileRecord::ocrTextAttribute,
    FileRecord::isScreenshotAttribute,    FileRecord::downloadAgentAttribute,  FileRecord::normalizedPathAttribute,
    FileRecord::lastUsedAtAttribute,
};

// A record made of stored values, read the way the record itself reads them.
void load(FileRecord &record, const QList<StoredValue> &values)
{
    for (qsizetype i = 0; i < kAttributes.size(); ++i)
        record.loadStoredValue(kAttributes[i], values[i]);
}

// Reads the catalogue's columns of a row of selectRows(FileRecord, kAttributes) into values,
// with the outcome FileRecord::loadStoredValue() gives for every kind of cell.
class RowReader
{
public:
    explicit RowReader(const SqliteStatement &query) : m_query(query), m_stmt(query.handle()) { }

    void read(FileCatalogTable::Values &values) const
    {
        values.id = m_query.uuid(0);
        values.displayName = text(column(FileRecord::displayNameAttribute));
        values.zip = isZip(column(FileRecord::pathExtensionAttribute));
        values.installer = isInstaller(column(FileRecord::pathExtensionAttribute));
        values.inDownloads = isInDownloads(column(FileRecord::normalizedPathAttribute));
        const auto category = caseOf<FileCategory>(column(FileRecord::categoryRawAttribute));
        values.category = category.value_or(FileCategory::documents);
        values.categoryKnown = category.has_value();
        values.byteSize = integer(column(FileRecord::byteSizeAttribute));
        values.createdAt = seconds(column(FileRecord::createdAtAttribute));
        values.modifiedAt = seconds(column(FileRecord::modifiedAtAttribute));
        values.availability = caseOf<AvailabilityState>(column(FileRecord::availabilityRawAttribute))
                                  .value_or(AvailabilityState::available);
        values.downloadSource = text(column(FileRecord::downloadSourceAttribute));
        values.ocrText = text(column(FileRecord::ocrTextAttribute));
        values.isScreenshot = integer(column(FileRecord::isScreenshotAttribute)) != 0;
        values.downloadAgent = text(column(FileRecord::downloadAgentAttribute));
        values.lastUsedAt = optionalSeconds(column(FileRecord::lastUsedAtAttribute));
    }

private:
    // The statement's column of an attribute: after the id, in the order of kAttributes.
    static int column(int attribute) { return int(kAttributes.indexOf(attribute)) + 1; }

    QByteArrayView bytes(int column) const
    {
        const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
        return QByteArrayView(data, sqlite3_column_bytes(m_stmt, column));
    }

    // A text cell's text; any other cell reads as no text.
    QString text(int column) const
    {
        if (sqlite3_column_type(m_stmt, column) != SQLITE_TEXT)
            return {};
        return m_query.text(column);
    }

    qint64 integer(int column) const
    {
        return sqlite3_column_type(m_stmt, column) == SQLITE_INTEGER ? sqlite3_column_int64(m_stmt, column) : 0;
    }

    double seconds(int column) const
    {
        const int type = sqlite3_column_type(m_stmt, column);
        if (type != SQLITE_FLOAT && type != SQLITE_INTEGER)
            return 0;
        const double value =
            type == SQLITE_FLOAT ? sqlite3_column_double(m_stmt, column) : double(sqlite3_column_int64(m_stmt, column));
        // Dates well inside the range a date can hold are taken as they are; the others are
        // judged as the record judges them.
        if (std::isfinite(value) && std::fabs(value) < 1e12)
            return value;
        return StoredValueCoding::secondsOrZero(value);
    }

    // A date that may be absent: NULL, or a cell the record reads as no date, reads as none.
    std::optional<double> optionalSeconds(int column) const
    {
        const int type = sqlite3_column_type(m_stmt, column);
        if (type != SQLITE_FLOAT && type != SQLITE_INTEGER)
            return std::nullopt;
        if (type == SQLITE_FLOAT)
            return StoredValueCoding::toSeconds(sqlite3_column_double(m_stmt, column));
        return StoredValueCoding::toSeconds(qint64(sqlite3_column_int64(m_stmt, column)));
    }

    // The case whose name the text cell holds exactly; names are ASCII, so comparing the
    // cell's bytes is comparing its text.
    template <typename E>
    std::optional<E> caseOf(int column) const
    {
        if (sqlite3_column_type(m_stmt, column) != SQLITE_TEXT)
            return std::nullopt;
        const QByteArrayView cell = bytes(column);
        for (const E value : allCases<E>()) {
            const char *name = CaseTraits<E>::table[value].name;
            if (cell == QByteArrayView(name, qsizetype(std::strlen(name))))
                return value;
        }
        return std::nullopt;
    }

    // A text cell as UTF-8 bytes when they are all ASCII, else nothing.
    std::optional<QByteArrayView> asciiText(int column) const
    {
        const QByteArrayView cell = bytes(column);
        if (std::all_of(cell.begin(), cell.end(), [](char c) { return uchar(c) < 0x80; }))
            return cell;
        return std::nullopt;
    }

    bool isInstaller(int column) const
    {
        if (sqlite3_column_type(m_stmt, column) != SQLITE_TEXT)
            return false;
        if (const auto ascii = asciiText(column))
            return CleanupAnalyzer::isInstaller(QString::fromLatin1(*ascii));
        return CleanupAnalyzer::isInstaller(m_query.text(column));
    }

    bool isInDownloads(int column) const
    {
        if (sqlite3_column_type(m_stmt, column) != SQLITE_TEXT)
            return false;
        // Most paths are ASCII and hold no Downloads folder: looked for in the bytes.
        if (const auto ascii = asciiText(column))
            return QLatin1StringView(*ascii).contains(QLatin1String("/downloads/"), Qt::CaseInsensitive);
        return CleanupAnalyzer::isInDownloads(m_query.text(column));
    }

    bool isZip(int column) const
    {
        if (sqlite3_column_type(m_stmt, column) != SQLITE_TEXT)
            return false;
        const QByteArrayView cell = bytes(column);
        const bool ascii = std::all_of(cell.begin(), cell.end(), [](char c) { return uchar(c) < 0x80; });
        if (ascii)
            return cell.size() == 3 && QLatin1StringView(cell).compare(QLatin1String("zip"), Qt::CaseInsensitive) == 0;
        // Other letters can lower-case to these.
        return m_query.text(column).toLower() == QLatin1String("zip");
    }

    const SqliteStatement &m_query;
    sqlite3_stmt *m_stmt;
};

} // namespace

struct FileCatalog::Lending
{
    std::mutex mutex;
    std::condition_variable returned;
    std::atomic<int> out = 0;
    // The stops of the loans out that may stop short.
    std::vector<std::weak_ptr<std::atomic_bool>> stops;
    // The catalogue's loan desk while the catalogue lives; guarded by the mutex.
    QObject *desk = nullptr;
    FileCatalog *catalog = nullptr;
};

FileCatalog::FileCatalog(ModelContext &context, WorkerPool *queue)
    : m_context(context), m_listenedTo(&context), m_queue(queue), m_lending(std::make_shared<Lending>()),
      m_loanDesk(std::make_unique<QObject>())
{
    m_lending->desk = m_loanDesk.get();
    m_lending->catalog = this;
    m_context.addListener(FileRecord::modelSchema(), this);
}

FileCatalog::~FileCatalog()
{
    m_copyTimer.reset();
    try {
        saveCopy();
    } catch (const std::exception &error) {
        qCWarning(lcStore, "Couldn't keep a copy of the file catalogue: %s", error.what());
    }
    if (m_listenedTo)
        m_listenedTo->removeListener(FileRecord::modelSchema(), this);
    m_watcher.reset();
    {
        // Loans that come back from now on tell nobody; what they read they keep alive.
        const std::lock_guard lock(m_lending->mutex);
        m_lending->desk = nullptr;
        m_lending->catalog = nullptr;
    }
    m_loanDesk.reset();
    if (m_stop)
        m_stop->store(true);
    // A build under way sees the stop at its next row and ends; what it uses it owns. The copy
    // being written is given the pool's time to finish, on a pool of the catalogue's own.
    if (m_pool)
        m_pool->stop();
}

std::shared_ptr<FileCatalogTable> FileCatalog::readStore(const QString &storePath, const std::atomic_bool *stop)
{
    auto table = std::make_shared<FileCatalogTable>();
    StoreReadConnection connection(storePath);
    // Room for every row at once: a table that grows row by row copies itself many times over.
    // Counting the rows would read the whole table once more; the highest row id is at least
    // their number, and what it over-counts is given back below.
    table->reserve(connection.rowIdCeiling(FileRecord::modelSchema()));
    // One statement, one snapshot; each cell is decoded straight from its column, as the
    // record would read it, without a stored value or a record in between.
    SqliteStatement query = connection.selectRows(FileRecord::modelSchema(), kAttributes);
    RowReader row(query);
    FileCatalogTable::Values values;
    while (query.step()) {
        if (stop && stop->load(std::memory_order_relaxed))
            return nullptr;
        row.read(values);
        table->put(values);
    }
    table->squeeze();
    return table;
}

void FileCatalog::keepCopyAt(const QString &copyPath)
{
    m_copyPath = copyPath;
    m_copyTimer = std::make_unique<QTimer>();
    m_copyTimer->setSingleShot(true);
    m_copyTimer->setInterval(kCopyQuietMs);
    m_copyTimer->callOnTimeout([this] {
        // Pending work makes the table differ from the rows: try again once it is saved.
        if (m_listenedTo && (m_context.hasChanges() || m_context.commitLog()->writesToTakeIn()))
            m_copyTimer->start();
        else
            saveCopy();
    });
}

void FileCatalog::buildInBackground(const QString &storePath)
{
    if (m_state != State::unbuilt || m_context.hasChanges())
        return;
    // The copy holds the rows as they were at its token: while the store holds the same token,
    // it holds the same rows. Saves from here on are kept aside and applied after it, as after
    // the rows of the store.
    qint64 token = 0;
    if (!m_copyPath.isEmpty()) {
        try {
            token = m_context.saveToken();
        } catch (const SqliteError &error) {
            qCWarning(lcStore, "Couldn't read the library's save token: %s", qUtf8Printable(error.message()));
        }
    }
    m_stop = std::make_shared<std::atomic_bool>(false);
    buildFrom(worker().run([storePath, stop = m_stop, copyPath = m_copyPath, token, copyToken = m_copyToken] {
        if (token != 0) {
            if (auto table = FileCatalogCopy::read(copyPath, token)) {
                copyToken->store(token);
                return table;
            }
        }
        return readStore(storePath, stop.get());
    }));
}

void FileCatalog::saveCopy()
{
    // Nor while another connection's writes are still to be taken in: the store's token would
    // already name rows the table lacks.
    if (m_copyPath.isEmpty() || m_state != State::built || !m_listenedTo || m_context.hasChanges()
        || m_context.commitLog()->writesToTakeIn())
        return;
    qint64 token = 0;
    try {
        token = m_context.saveToken();
    } catch (const SqliteError &error) {
        qCWarning(lcStore, "Couldn't read the library's save token: %s", qUtf8Printable(error.message()));
        return;
    }
    if (token == 0 || token == m_copyToken->load())
        return;
    // Without pending work every touched record was saved and read then. The table is lent to
    // the worker until the copy is written (a job dropped unrun lets it go too); the changes
    // saved meanwhile wait aside.
    Loan loan = lend(false);
    m_changesSinceCopy = 0;
    worker().run([loan = std::move(loan), token, path = m_copyPath, written = m_copyToken]() mutable {
        const Loan held = std::exchange(loan, {});
        if (FileCatalogCopy::write(*held.table, token, path))
            written->store(token);
        else
            qCWarning(lcStore, "Couldn't write a copy of the file catalogue to %s", qUtf8Printable(path));
    });
}

FileCatalog::Loan FileCatalog::lend(bool stopShort)
{
    refresh();
    auto stop = std::make_shared<std::atomic_bool>(false);
    {
        const std::lock_guard lock(m_lending->mutex);
        m_lending->out.fetch_add(1, std::memory_order_acq_rel);
        if (stopShort) {
            std::erase_if(m_lending->stops, [](const auto &stop) { return stop.expired(); });
            m_lending->stops.push_back(stop);
        }
    }
    // The loan keeps the table alive: a catalogue that goes leaves it to the reader.
    std::shared_ptr<const FileCatalogTable> table(
        m_table.get(), [table = m_table, lending = m_lending](const FileCatalogTable *) mutable {
            table.reset();
            const std::lock_guard lock(lending->mutex);
            // Every read of the table happened before this: a change after it is safe.
            const bool last = lending->out.fetch_sub(1, std::memory_order_acq_rel) == 1;
            lending->returned.notify_all();
            if (last && lending->desk) {
                FileCatalog *const catalog = lending->catalog;
                // The desk lives on the catalogue's thread and goes with it, dropping the call.
                QMetaObject::invokeMethod(lending->desk, [catalog] { catalog->loanReturned(); }, Qt::QueuedConnection);
            }
        });
    return Loan{std::move(table), std::move(stop)};
}

bool FileCatalog::lent() const
{
    return m_lending->out.load(std::memory_order_acquire) > 0;
}

void FileCatalog::askLoansBack()
{
    for (const auto &weakStop : m_lending->stops) {
        if (const auto stop = weakStop.lock())
            stop->store(true, std::memory_order_relaxed);
    }
}

void FileCatalog::takeBack()
{
    std::unique_lock lock(m_lending->mutex);
    askLoansBack();
    m_lending->returned.wait(lock, [this] { return m_lending->out.load(std::memory_order_acquire) == 0; });
}

void FileCatalog::loanReturned()
{
    if (lent())
        return;
    if (m_state == State::built)
        applyKeptAside();
    for (const auto &waiter : std::exchange(m_loanWaiters, {}))
        waiter->finish();
}

QCoro::Task<> FileCatalog::readyToLend()
{
    const QPointer<QObject> alive = m_loanDesk.get();
    co_await ready();
    while (alive && m_state == State::built && lent() && changesWaiting()) {
        // The loans that can stop short are asked back; the others end on their own.
        {
            const std::lock_guard lock(m_lending->mutex);
            askLoansBack();
        }
        auto waiter = std::make_shared<QPromise<void>>();
        waiter->start();
        m_loanWaiters.push_back(waiter);
        // A catalogue that goes drops its waiters, whose futures then end cancelled.
        const QFuture<void> back = waiter->future();
        co_await back;
    }
}

void FileCatalog::applyKeptAside()
{
    if (m_keptAsideOrder.empty())
        return;
    const auto keptAside = std::exchange(m_keptAside, {});
    for (const QUuid &id : std::exchange(m_keptAsideOrder, {})) {
        if (const auto &values = keptAside.value(id))
            m_table->put(*values);
        else
            m_table->remove(id);
    }
}

void FileCatalog::keepAside(const QUuid &id, std::optional<FileCatalogTable::Values> values)
{
    if (!m_keptAside.contains(id))
        m_keptAsideOrder.push_back(id);
    m_keptAside.insert(id, std::move(values));
}

void FileCatalog::noteSavedChange()
{
    if (!m_copyTimer)
        return;
    ++m_changesSinceCopy;
    if (m_changesSinceCopy >= std::max(kCopyChanges, m_table->size() / 50))
        m_copyTimer->start();
}

void FileCatalog::buildFrom(Build build)
{
    if (m_state != State::unbuilt)
        return;
    m_state = State::building;
    m_build = build;
    m_watcher = std::make_unique<QFutureWatcher<std::shared_ptr<FileCatalogTable>>>();
    QObject::connect(m_watcher.get(), &QFutureWatcherBase::finished, m_watcher.get(), [this] { adopt(); });
    m_watcher->setFuture(build);
}

QCoro::Task<> FileCatalog::ready()
{
    if (m_state != State::building)
        co_return;
    // The catalogue may be gone when the build ends; its watcher goes with it.
    const QPointer<QObject> alive = m_watcher.get();
    // Awaited without its result, which a build dropped unrun (its queue shut down) lacks.
    const QFuture<void> build(m_build);
    co_await build;
    if (alive)
        adopt();
}

void FileCatalog::stopBuilding()
{
    if (m_stop)
        m_stop->store(true);
}

WorkerPool &FileCatalog::worker()
{
    if (m_queue)
        return *m_queue;
    if (!m_pool)
        m_pool = std::make_unique<WorkerPool>(1);
    return *m_pool;
}

void FileCatalog::adopt()
{
    if (m_state != State::building)
        return;
    Build build = std::exchange(m_build, {});
    std::shared_ptr<FileCatalogTable> table;
    try {
        build.waitForFinished(); // throws what the build threw
        if (!build.isCanceled() && build.resultCount() > 0)
            table = build.result();
    } catch (const std::exception &error) {
        qCWarning(lcStore, "Couldn't read the file catalogue beside the library: %s", error.what());
    }
    if (!table) {
        // Built from the context at first use, which sees every change made meanwhile.
        m_keptAside.clear();
        m_keptAsideOrder.clear();
        m_touched.clear();
        m_touchedOrder.clear();
        m_state = State::unbuilt;
        return;
    }
    m_table = std::move(table);
    m_state = State::built;
    // After the rows the build read, each record changed since takes its last saved values;
    // records written and not saved yet are in m_touched, read at the next refresh.
    applyKeptAside();
}

void FileCatalog::modelTouched(const std::shared_ptr<PersistentModel> &model)
{
    if (m_state == State::unbuilt)
        return;
    if (!m_touched.contains(model->id()))
        m_touchedOrder.push_back(model->id());
    m_touched.insert(model->id(), model);
}

void FileCatalog::modelSaved(const PersistentModel &model)
{
    if (m_state == State::unbuilt || !m_touched.remove(model.id()))
        return;
    if (m_touched.isEmpty())
        m_touchedOrder.clear();
    const auto &record = static_cast<const FileRecord &>(model);
    if (m_state == State::built && !lent()) {
        // A loan that came back may have left older values aside: they go first.
        applyKeptAside();
        m_table->put(record);
        noteSavedChange();
        return;
    }
    // What the table keeps of it; the record itself may change again or go.
    keepAside(record.id(), FileCatalogTable::valuesOf(record));
    if (m_state == State::built)
        noteSavedChange();
}

void FileCatalog::modelRemoved(const QUuid &id)
{
    if (m_state == State::unbuilt)
        return;
    m_touched.remove(id);
    if (m_touched.isEmpty())
        m_touchedOrder.clear();
    if (m_state == State::built && !lent()) {
        applyKeptAside();
        m_table->remove(id);
        noteSavedChange();
        return;
    }
    keepAside(id, std::nullopt);
    if (m_state == State::built)
        noteSavedChange();
}

void FileCatalog::build()
{
    m_table = std::make_shared<FileCatalogTable>();
    m_touched.clear();
    m_touchedOrder.clear();
    m_context.visitAll(
        FileRecord::modelSchema(), kAttributes,
        [this](const QUuid &id, const QList<StoredValue> &values) {
            FileRecord record(id);
            load(record, values);
            m_table->put(record);
        },
        [this](const PersistentModel &model) { m_table->put(static_cast<const FileRecord &>(model)); });
    m_state = State::built;
}

void FileCatalog::refresh()
{
    if (m_state == State::building)
        adopt();
    if (m_state == State::unbuilt) {
        build();
        return;
    }
    // The table is only read while it is lent; changes that wait take it back first.
    if (lent()) {
        if (!changesWaiting())
            return;
        takeBack();
    }
    applyKeptAside();
    if (!m_touched.isEmpty()) {
        // Every touched record that nobody holds was saved, and read then.
        const auto touched = std::exchange(m_touched, {});
        for (const QUuid &id : std::exchange(m_touchedOrder, {})) {
            if (const auto model = touched.value(id).lock())
                m_table->put(static_cast<const FileRecord &>(*model));
        }
    } else {
        m_touchedOrder.clear();
    }
    m_table->tidy();
}

const FileCatalogTable &FileCatalog::table()
{
    refresh();
    return *m_table;
}
