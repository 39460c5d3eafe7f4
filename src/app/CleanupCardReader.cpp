/*
 * Runs each request for clean-up cards on a pool of one thread, so the store connection is used by
 * one request at a time and needs no lock. The coroutine in cards() awaits the result without
 * blocking its caller, and gives nothing when the read failed or never ran.
 */
#include "app/CleanupCardReader.h"

#include "library/catalog/FileRepository.h"
#include "library/catalog/LibraryContainer.h"
#include "library/tools/CleanupAnalyzer.h"
#include "platform/core/Logging.h"
#include "store/ModelContainer.h"

#include <QCoro/QCoroFuture>

#include <exception>

struct CleanupCardReader::Connection
{
    QString path;
    std::unique_ptr<ModelContainer> container; // opened by the first request, on the pool's thread
};

CleanupCardReader::CleanupCardReader(QString storePath)
    : m_connection(std::make_shared<Connection>(Connection{std::move(storePath), nullptr})),
      m_pool(1, WorkerPool::Threads::keptForLife)
{ }

CleanupCardReader::~CleanupCardReader()
{
    m_pool.stop();
}

const QString &CleanupCardReader::storePath() const
{
    return m_connection->path;
}

QCoro::Task<std::optional<QList<CleanupCard>>> CleanupCardReader::cards(QSet<QUuid> duplicateFileIDs, QDateTime now)
{
    // The request holds the shared pointer and copies of its arguments, so it doesn't depend on
    // this reader still being there.
    QFuture<std::optional<QList<CleanupCard>>> done =
        m_pool.run([connection = m_connection, duplicateFileIDs, now]() -> std::optional<QList<CleanupCard>> {
            try {
                if (!connection->container)
                    connection->container = ModelContainer::onDisk(connection->path, LibraryContainer::schemas());
                // A repository of its own each time: its catalogue is built from what is saved now.
                FileRepository repository(*connection->container);
                return CleanupAnalyzer::cards(repository.allAvailableFiles(), duplicateFileIDs, now);
            } catch (const std::exception &error) {
                qCWarning(lcStore, "Couldn't read the clean-up cards beside the library: %s", error.what());
                // Dropped so that the next request opens the store afresh instead of reusing a
                // connection that failed.
                connection->container.reset();
                return std::nullopt;
            }
        });
    co_await done;
    // A request dropped before it ran leaves no result, and result() must not be called then.
    if (done.isCanceled() || done.resultCount() == 0)
        co_return std::nullopt;
    co_return done.result();
}
