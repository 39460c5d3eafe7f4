#include "library/catalog/ScanStoreWriter.h"

#include "domain/FileRecord.h"
#include "domain/RootMembership.h"
#include "platform/core/Logging.h"
#include "platform/core/WorkerPool.h"
#include "store/StoreWriterConnection.h"

#include <QObject>
#include <QPromise>
#include <QThread>
#include <atomic>
#include <thread>
#include <utility>

struct ScanStoreWriter::Shared
{
    QString storePath;
    std::shared_ptr<ModelCommitLog> commits;
    std::atomic_bool stopping{false};
    // On the writer's thread only; opened by the first batch.
    std::unique_ptr<StoreWriterConnection> connection;
    std::unique_ptr<FileRepositoryScanWriter> writer;

    Written write(const IndexBatch &batch)
    {
        Written written;
        try {
            if (!connection) {
                connection = std::make_unique<StoreWriterConnection>(storePath, commits);
                writer = std::make_unique<FileRepositoryScanWriter>(connection->context(), storePath);
            }
            QList<ModelContext::WrittenRows> rows = connection->context().writeTogether(
                [&] { written.searchable = writer->upsertSearchable(batch, written.unwritten); },
                {&FileRecord::modelSchema(), &RootMembership::modelSchema()});
            written.records = std::move(rows[0]);
            written.memberships = std::move(rows[1]);
        } catch (const std::exception &error) {
            return failed(QString::fromUtf8(error.what()));
        } catch (...) {
            return failed(QStringLiteral("an unknown error"));
        }
        return written;
    }

    Written failed(QString failure)
    {
        // The context goes with its pending work: nothing of the batch was written, and the next
        // batch starts from the store as it is.
        close();
        Written written;
        written.failure = std::move(failure);
        return written;
    }

    void close()
    {
        writer.reset();
        connection.reset();
    }
};

ScanStoreWriter::ScanStoreWriter(QString storePath, std::shared_ptr<ModelCommitLog> commits)
    : m_shared(std::make_shared<Shared>()), m_thread(new QThread), m_receiver(new QObject)
{
    m_shared->storePath = std::move(storePath);
    m_shared->commits = std::move(commits);
    m_thread->setObjectName(QStringLiteral("Store writer"));
    m_receiver->moveToThread(m_thread);
    m_thread->start();
}

ScanStoreWriter::~ScanStoreWriter()
{
    stop(QDeadlineTimer(WorkerPool::shutdownGrace));
}

void ScanStoreWriter::close()
{
    if (!m_thread || std::exchange(m_closed, true))
        return;
    // The batches queued behind the one being written find the writer stopping and break their
    // promises; the last event closes the connection on its thread and ends the thread.
    m_shared->stopping = true;
    QMetaObject::invokeMethod(
        m_receiver,
        [shared = m_shared] {
            shared->close();
            QThread::currentThread()->quit();
        },
        Qt::QueuedConnection);
}

bool ScanStoreWriter::ended(QDeadlineTimer deadline)
{
    if (!m_thread)
        return true;
    if (!m_thread->wait(deadline))
        return false;
    delete std::exchange(m_receiver, nullptr);
    delete std::exchange(m_thread, nullptr);
    return true;
}

bool ScanStoreWriter::stop(QDeadlineTimer deadline)
{
    close();
    if (ended(deadline))
        return true;
    // The thread and its receiver go once the write is over; nothing here waits for that.
    qCWarning(lcStore) << "store writer: left a batch being written at shutdown";
    std::thread([thread = std::exchange(m_thread, nullptr), receiver = std::exchange(m_receiver, nullptr)] {
        thread->wait();
        delete receiver;
        delete thread;
    }).detach();
    return false;
}

QFuture<ScanStoreWriter::Written> ScanStoreWriter::upsert(IndexBatch batch)
{
    auto promise = std::make_shared<QPromise<Written>>();
    QFuture<Written> future = promise->future();
    promise->start();
    if (m_closed) { // closed: finished without a result, as a batch dropped unwritten
        promise->finish();
        return future;
    }
    QMetaObject::invokeMethod(
        m_receiver,
        [shared = m_shared, promise, batch = std::move(batch)] {
            // A promise dropped unfinished cancels its future.
            if (shared->stopping)
                return;
            promise->addResult(shared->write(batch));
            promise->finish();
        },
        Qt::QueuedConnection);
    return future;
}
