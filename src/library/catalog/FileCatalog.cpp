#include "library/catalog/FileCatalog.h"

#include "domain/FileRecord.h"
#include "platform/core/Logging.h"
#include "platform/core/WorkerPool.h"
#include "store/ModelContext.h"
#include "store/StoreReadConnection.h"

#include <QCoro/QCoroFuture>
#include <QFutureWatcher>
#include <exception>

namespace {

// The attributes a catalogue entry is made of.
const QList<int> kAttributes = {
    FileRecord::displayNameAttribute,     FileRecord::pathExtensionAttribute,  FileRecord::categoryRawAttribute,
    FileRecord::byteSizeAttribute,        FileRecord::createdAtAttribute,      FileRecord::modifiedAtAttribute,
    FileRecord::availabilityRawAttribute, FileRecord::downloadSourceAttribute, FileRecord::ocrTextAttribute,
    FileRecord::isScreenshotAttribute,    FileRecord::downloadAgentAttribute,
};

// A record made of stored values, read the way the record itself reads them.
void load(FileRecord &record, const QList<StoredValue> &values)
{
    for (qsizetype i = 0; i < kAttributes.size(); ++i)
        record.loadStoredValue(kAttributes[i], values[i]);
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
    m_watcher.reset();
    if (m_stop)
        m_stop->store(true);
    // A build under way sees the stop at its next row and ends; what it uses it owns.
    if (m_pool)
        m_pool->stop();
}

std::shared_ptr<FileCatalogTable> FileCatalog::readStore(const QString &storePath, const std::atomic_bool *stop)
{
    auto table = std::make_shared<FileCatalogTable>();
    StoreReadConnection connection(storePath);
    // Room for every row at once: a table that grows row by row copies itself many times over.
    table->reserve(connection.rowCount(FileRecord::modelSchema()));
    bool stopped = false;
    connection.visitRows(FileRecord::modelSchema(), kAttributes,
                         [&](const QUuid &id, const QList<StoredValue> &values) {
                             if (stop && stop->load(std::memory_order_relaxed)) {
                                 stopped = true;
                                 return false;
                             }
                             FileRecord record(id);
                             load(record, values);
                             table->put(record);
                             return true;
                         });
    if (stopped)
        return nullptr;
    table->squeeze();
    return table;
}

void FileCatalog::buildInBackground(const QString &storePath)
{
    if (m_state != State::unbuilt || m_context.hasChanges())
        return;
    m_stop = std::make_shared<std::atomic_bool>(false);
    m_pool = std::make_unique<WorkerPool>(1);
    buildFrom(m_pool->run([storePath, stop = m_stop] { return readStore(storePath, stop.get()); }));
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
    Build build = m_build;
    co_await build;
    if (alive)
        adopt();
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
    const auto keptAside = std::exchange(m_keptAside, {});
    const auto order = std::exchange(m_keptAsideOrder, {});
    if (!table) {
        // Built from the context at first use, which sees every change made meanwhile.
        m_touched.clear();
        m_state = State::unbuilt;
        return;
    }
    m_table = std::move(table);
    m_state = State::built;
    // After the rows the build read, each record changed since takes its last saved values;
    // records written and not saved yet are in m_touched, read at the next refresh.
    for (const QUuid &id : order) {
        if (const auto record = keptAside.value(id))
            m_table->put(*record);
        else
            m_table->remove(id);
    }
}

void FileCatalog::modelTouched(const std::shared_ptr<PersistentModel> &model)
{
    if (m_state != State::unbuilt)
        m_touched.insert(model->id(), model);
}

void FileCatalog::modelSaved(const PersistentModel &model)
{
    if (m_state == State::unbuilt || !m_touched.remove(model.id()))
        return;
    const auto &record = static_cast<const FileRecord &>(model);
    if (m_state == State::built) {
        m_table->put(record);
        return;
    }
    // A copy of what the table keeps of it; the record itself may change again or go.
    auto copy = std::make_shared<FileRecord>(record.id());
    for (const int attribute : kAttributes)
        copy->loadStoredValue(attribute, record.storedValue(attribute));
    if (!m_keptAside.contains(record.id()))
        m_keptAsideOrder.push_back(record.id());
    m_keptAside.insert(record.id(), std::move(copy));
}

void FileCatalog::modelRemoved(const QUuid &id)
{
    if (m_state == State::unbuilt)
        return;
    m_touched.remove(id);
    if (m_state == State::built) {
        m_table->remove(id);
        return;
    }
    if (!m_keptAside.contains(id))
        m_keptAsideOrder.push_back(id);
    m_keptAside.insert(id, nullptr);
}

void FileCatalog::build()
{
    m_table = std::make_shared<FileCatalogTable>();
    m_touched.clear();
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
    if (!m_touched.isEmpty()) {
        // Every touched record that nobody holds was saved, and read then.
        const auto touched = std::exchange(m_touched, {});
        for (const auto &weak : touched) {
            if (const auto model = weak.lock())
                m_table->put(static_cast<const FileRecord &>(*model));
        }
    }
    m_table->tidy();
}

const FileCatalogTable &FileCatalog::table()
{
    refresh();
    return *m_table;
}
