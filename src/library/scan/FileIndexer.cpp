#include "library/scan/FileIndexer.h"

#include "domain/AvailabilityState.h"
#include "domain/FileCategory.h"
#include "library/scan/DownloadAgent.h"
#include "library/scan/SkipRules.h"
#include "platform/core/ContentTypes.h"
#include "platform/core/FileTimes.h"
#include "platform/core/Logging.h"
#include "platform/core/PathRules.h"
#include "platform/core/WorkerPool.h"
#include "platform/fs/DirectoryWalker.h"
#include "platform/fs/ExtendedAttributeNames.h"
#include "platform/fs/ExtendedAttributes.h"
#include "platform/fs/RecentlyUsed.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>
#include <QFileInfo>
#include <QStringDecoder>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <coroutine>
#include <exception>

struct FileIndexer::ScanTask
{
    std::atomic<bool> cancelled{false};
};

namespace {

// Where a file was downloaded from, as browsers and download tools record it.
constexpr const char *kWhereFromAttributes[] = {"user.xdg.origin.url", "user.xdg.referrer.url"};

// What the desktop knows about a file beyond its own metadata.
struct SpotlightInfo
{
    std::optional<QString> downloadSource;
    std::optional<bool> isScreenCapture; // no desktop here records it
    std::optional<QDateTime> lastUsedAt;
};

// One walk, moved forward by one worker job at a time: of the whole root, or of some folders
// below it one after the other.
struct Walk
{
    Walk(const QString &root, WorkerPool *attributes, const QUuid &id, std::shared_ptr<StoredFileLookup> storeLookup,
         QList<FileIndexer::Folder> folders = {})
        : rootPath(root), attributePool(attributes), rootID(id), lookup(std::move(storeLookup)),
          parts(std::move(folders))
    {
        while (rootPath.size() > 1 && rootPath.endsWith(QLatin1Char('/')))
            rootPath.chop(1);
        if (parts.isEmpty())
            walker = std::make_unique<DirectoryWalker>(rootPath, DirectoryWalker::Status::deferred);
    }

    // Opens the walker of the next folder that can be read, with the projects that enclose it;
    // false once there is none.
    bool openNextPart()
    {
        while (!parts.isEmpty()) {
            const FileIndexer::Folder part = parts.takeFirst();
            wholeTree = part.wholeTree;
            walker = std::make_unique<DirectoryWalker>(part.path, DirectoryWalker::Status::deferred);
            if (!walker->open())
                continue;
            projects.clear();
            if (QFileInfo::exists(rootPath + QStringLiteral("/.git")))
                projects.append(rootPath);
            // As the walk of the whole root would have found them on its way down.
            QString folder = rootPath;
            const QString below = part.path.size() > rootPath.size() ? part.path.mid(rootPath.size() + 1) : QString();
            for (const QString &name : below.split(u'/', Qt::SkipEmptyParts)) {
                folder += u'/' + name;
                if (SkipRules::isProjectRoot(
                        [&folder](const QString &marker) { return QFileInfo::exists(folder + u'/' + marker); }))
                    projects.append(folder);
            }
            return true;
        }
        return false;
    }

    QString rootPath;
    std::unique_ptr<DirectoryWalker> walker;
    // Where the files of a stretch have their attributes read, several at a time.
    WorkerPool *attributePool = nullptr;
    // Looks the files up in the store beside the walk, when given.
    QUuid rootID;
    std::shared_ptr<StoredFileLookup> lookup;
    bool started = false;
    // Whether the root's own path has a segment that the library skips: every file is then left
    // out. The walk does not enter folders below the root whose names are skipped.
    bool rootSkipped = false;
    // The project folders that enclose the current entry, outermost first.
    QStringList projects;
    QHash<QString, QDateTime> lastUsed;
    // The folders still to walk, when the walk is of some folders.
    QList<FileIndexer::Folder> parts;
    // Whether the folder being walked is walked with the folders below it.
    bool wholeTree = true;
};

// The category of a type and an extension. Classification is a pure function of the two, and
// costly; a walk meets few distinct pairs, so each thread keeps what it has classified (up to a
// bound, for the odd tree with countless extensions).
FileCategory classify(const QString &contentType, const QString &extension)
{
    constexpr qsizetype kMaxPairs = 4096;
    thread_local QHash<std::pair<QString, QString>, FileCategory> categories;
    const std::pair<QString, QString> key(contentType, extension);
    const auto known = categories.constFind(key);
    if (known != categories.cend())
        return *known;
    const FileCategory category = FileCategories::classify(contentType, extension);
    if (categories.size() == kMaxPairs)
        categories.clear();
    categories.insert(key, category);
    return category;
}

// A file the walk keeps, before its attributes are read.
struct Found
{
    DirectoryWalker::Entry entry;
    // Known when the walk needed them to keep the file; otherwise found with its attributes.
    bool typed = false;
    QString extension;
    QString contentType;
    FileCategory category = FileCategory::documents;
};

// How one stretch of the walk ended.
enum class StepEnd { batchFull, walkEnded, cancelled, unreadable };

// Files read, in the order found, and what the store holds of them when it was asked.
struct ReadFiles
{
    QList<IndexedFile> files;
    QList<std::optional<IndexBatch::Unchanged>> unchanged;
};

// A stretch walked: its files are read in portions, in the order found, which may still be
// running when the walk returns.
struct Step
{
    QList<QFuture<ReadFiles>> portions;
    StepEnd end = StepEnd::walkEnded;
};

bool isInside(const QString &path, const QString &folder)
{
    return path.size() > folder.size() && path.startsWith(folder) && path.at(folder.size()) == QLatin1Char('/');
}

QString relativePath(const QString &path, const QString &rootPath)
{
    QStringView rest = path.startsWith(rootPath) ? QStringView(path).sliced(rootPath.size()) : QStringView(path);
    while (rest.startsWith(u'/'))
        rest = rest.sliced(1);
    while (rest.endsWith(u'/'))
        rest.chop(1);
    return rest.toString();
}

// The attributes of the entry, when they could be listed. Most files carry none, and one
// listing costs less than asking for each attribute in turn.
using AttributeNames = std::optional<QByteArrayList>;

bool mayHave(const AttributeNames &names, const char *attribute)
{
    return !names || names->contains(QByteArray(attribute));
}

QStringList whereFroms(const QString &path, const AttributeNames &names)
{
    QStringList texts;
    for (const char *attribute : kWhereFromAttributes) {
        if (!mayHave(names, attribute))
            continue;
        const std::optional<QByteArray> value = ExtendedAttributes::read(path, attribute);
        if (!value)
            continue;
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = utf8.decode(*value);
        if (!utf8.hasError())
            texts.append(text);
    }
    return texts;
}

SpotlightInfo spotlightInfo(const QString &path, const AttributeNames &names, const QHash<QString, QDateTime> &lastUsed)
{
    SpotlightInfo info;
    info.downloadSource = FileIndexer::primaryHost(whereFroms(path, names));
    const auto used = lastUsed.constFind(path);
    if (used != lastUsed.cend())
        info.lastUsedAt = *used;
    return info;
}

// The file as the library keeps it; nothing when it went away since the walk found it.
std::optional<IndexedFile> indexedFile(const Walk &walk, const DirectoryWalker::Entry &entry, const QString &extension,
                                       const QString &contentType, FileCategory category)
{
    const AttributeNames attributes = ExtendedAttributeNames::list(entry.path);
    // Attributes that cannot be listed are mostly those of a file that is gone.
    if (!attributes && !QFileInfo::exists(entry.path))
        return std::nullopt;
    const SpotlightInfo spotlight = spotlightInfo(entry.path, attributes, walk.lastUsed);
    IndexedFile file;
    file.path = entry.path;
    file.relativePath = relativePath(entry.path, walk.rootPath);
    file.displayName = entry.name;
    file.pathExtension = extension;
    file.contentTypeIdentifier = contentType.isEmpty() ? ContentTypes::genericType() : contentType;
    file.category = category;
    file.byteSize = entry.byteSize;
    file.modifiedAt = entry.modifiedAt.isValid() ? entry.modifiedAt : FileTimes::distantPast();
    file.createdAt = entry.createdAt && entry.createdAt->isValid() ? *entry.createdAt : file.modifiedAt;
    file.resourceIdentifier = entry.resourceIdentifier;
    file.volumeIdentifier = entry.volumeIdentifier;
    file.downloadSource = spotlight.downloadSource;
    if (mayHave(attributes, DownloadAgent::quarantineAttribute))
        file.downloadAgent = DownloadAgent::read(entry.path);
    file.isScreenshot = FileCategories::resolveScreenshot(spotlight.isScreenCapture, file.displayName, category);
    file.lastUsedAt = spotlight.lastUsedAt;
    file.availability = AvailabilityStates::resolve(std::nullopt, std::nullopt);
    return file;
}

// The files of part of a stretch that are still there, in the order found, looked up in the
// store when the walk has a lookup.
ReadFiles readFiles(const Walk &walk, QList<Found> found)
{
    ReadFiles read;
    read.files.reserve(found.size());
    for (Found &file : found) {
        // Read here rather than by the walk, which goes on meanwhile.
        if (!DirectoryWalker::readStatus(file.entry))
            continue;
        std::optional<IndexedFile> indexed;
        if (file.typed) {
            indexed = indexedFile(walk, file.entry, file.extension, file.contentType, file.category);
        } else {
            const QString extension = PathRules::pathExtension(file.entry.name);
            const QString contentType = ContentTypes::typeForRegularFile(file.entry.path);
            indexed = indexedFile(walk, file.entry, extension, contentType, classify(contentType, extension));
        }
        if (indexed)
            read.files.append(std::move(*indexed));
    }
    if (walk.lookup && !read.files.isEmpty()) {
        read.unchanged = walk.lookup->lookUp(walk.rootID, read.files);
        if (read.unchanged.size() != read.files.size())
            read.unchanged = QList<std::optional<IndexBatch::Unchanged>>(read.files.size());
    }
    return read;
}

// Reads the attributes of a stretch's files while the walk goes on. Reading a file's status and
// extended attributes (and looking it up in the store) takes a few system calls and depends on
// nothing but the file (and what the walk read once at its start), so the files found are handed
// to the attribute threads a few at a time, as the walk finds them, the last ones when the
// stretch ends. The walk does not wait for them: the scan collects the portions, in the order
// found, while the walk goes on with the next stretch. Each job holds the walk, of which it reads
// only what stays as it is once the walk has started.
class StretchReader
{
public:
    // Files per job on the attribute threads: enough to outweigh handing a job over, few enough
    // that the threads start soon after the walk does. A full batch is six portions.
    static constexpr qsizetype kPortion = 25;

    explicit StretchReader(std::shared_ptr<const Walk> walk) : m_walk(std::move(walk)) { }
    StretchReader(const StretchReader &) = delete;
    StretchReader &operator=(const StretchReader &) = delete;

    void add(Found found)
    {
        m_open.append(std::move(found));
        if (m_open.size() == kPortion)
            hand();
    }

    // The portions of the stretch, the files still open among them; the portions are being read.
    QList<QFuture<ReadFiles>> finish()
    {
        if (!m_open.isEmpty())
            hand();
        return std::move(m_portions);
    }

private:
    void hand()
    {
        if (m_walk->attributePool) {
            m_portions.append(m_walk->attributePool->run([walk = m_walk, portion = std::move(m_open)]() mutable {
                return readFiles(*walk, std::move(portion));
            }));
        } else {
            m_portions.append(QtFuture::makeReadyFuture(readFiles(*m_walk, std::move(m_open))));
        }
        m_open = {};
        m_open.reserve(kPortion);
    }

    std::shared_ptr<const Walk> m_walk;
    QList<Found> m_open;
    QList<QFuture<ReadFiles>> m_portions;
};

Step walkFiles(Walk &walk, const std::atomic<bool> &cancelled, StretchReader &reader);

// Walks on until a batch is full, the walk ends or the scan is cancelled (tested before each
// entry). Runs on the indexer's worker thread.
Step walkOn(const std::shared_ptr<Walk> &walk, const std::atomic<bool> &cancelled)
{
    StretchReader reader(walk);
    Step step = walkFiles(*walk, cancelled, reader);
    step.portions = reader.finish();
    return step;
}

// walkOn() up to reading the attributes of the files it keeps, which it hands to `reader`.
Step walkFiles(Walk &walk, const std::atomic<bool> &cancelled, StretchReader &reader)
{
    Step step;
    if (!walk.started) {
        walk.started = true;
        if (walk.walker && !walk.walker->open()) {
            step.end = StepEnd::unreadable;
            return step;
        }
        walk.lastUsed = RecentlyUsed::lastUsedDates(); // once per scan
        walk.rootSkipped = SkipRules::pathContainsSkippedSegment(walk.rootPath);
        // A root that is a repository is one project throughout.
        if (walk.walker && QFileInfo::exists(walk.rootPath + QStringLiteral("/.git")))
            walk.projects.append(walk.rootPath);
        // A folder that cannot be read (gone since it changed) is passed over.
        if (!walk.walker && !walk.openNextPart()) {
            step.end = StepEnd::walkEnded;
            return step;
        }
    }

    DirectoryWalker::Entry entry;
    qsizetype kept = 0;
    for (;;) {
        if (cancelled.load(std::memory_order_relaxed)) {
            step.end = StepEnd::cancelled;
            return step;
        }
        DirectoryWalker &walker = *walk.walker;
        if (!walker.next(entry)) {
            if (walk.openNextPart())
                continue;
            step.end = StepEnd::walkEnded;
            return step;
        }
        while (!walk.projects.isEmpty() && !isInside(entry.path, walk.projects.constLast()))
            walk.projects.removeLast();

        switch (entry.kind) {
        case DirectoryWalker::Kind::symbolicLink:
        case DirectoryWalker::Kind::other:
            continue;
        case DirectoryWalker::Kind::directory:
            // A folder is never indexed itself.
            if (!walk.wholeTree || SkipRules::shouldSkipDirectory(entry.name)) {
                walker.skipDescendants();
            } else if (SkipRules::isSavedWebPageAssetFolder(
                           entry.name, [&](const QString &sibling) { return walker.hasSibling(sibling); })) {
                walker.skipDescendants();
            } else if (SkipRules::isProjectRoot([&](const QString &marker) { return walker.hasChild(marker); })) {
                walk.projects.append(entry.path);
            }
            continue;
        case DirectoryWalker::Kind::regularFile:
            break;
        }

        // The path test needs no file access, so it goes before the content type. Of the path's
        // segments, only the root's and the file's own name can be skipped ones: folders below
        // the root with such names were not entered.
        if (walk.rootSkipped || SkipRules::shouldSkipDirectory(entry.name))
            continue;
        if (walk.projects.isEmpty()) {
            // Every such file is kept: its type is found beside the walk, with its attributes.
            reader.add({entry, false, {}, {}, FileCategory::documents});
        } else {
            const QString extension = PathRules::pathExtension(entry.name);
            const QString contentType = ContentTypes::typeForRegularFile(entry.path);
            const FileCategory category = classify(contentType, extension);
            if (!SkipRules::keepsFileInsideProject(extension, category))
                continue;
            reader.add({entry, true, extension, contentType, category});
        }
        if (++kept == FileIndexer::kBatchSize) {
            step.end = StepEnd::batchFull;
            return step;
        }
    }
}

// Resumes the awaiting coroutine in a later turn of the event loop of `context`'s thread, after
// the events posted to it before: one posted call, with no future to watch.
struct NextTurn
{
    QObject *context;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) const
    {
        QMetaObject::invokeMethod(
            context, [waiting] { waiting.resume(); }, Qt::QueuedConnection);
    }
    void await_resume() const noexcept { }
};

IndexBatch makeBatch(const QUuid &rootID, qint64 generation, ReadFiles read, qint64 totalSeen, bool isComplete,
                     std::optional<QString> errorMessage = std::nullopt)
{
    IndexBatch batch;
    batch.rootID = rootID;
    batch.generation = generation;
    batch.files = std::move(read.files);
    batch.unchanged = std::move(read.unchanged);
    batch.totalSeen = totalSeen;
    batch.isComplete = isComplete;
    batch.errorMessage = std::move(errorMessage);
    return batch;
}

} // namespace

// Runs on the thread that started the scan. After every co_await it first makes sure the
// indexer still exists: once it is gone, nothing more reaches the handler (whose owner may be
// gone with it) and the pool is never touched again. A stretch walked ahead is awaited before
// the next one starts, so one walk is never moved on by two jobs at once.
QCoro::Task<> FileIndexer::runScan(std::shared_ptr<ScanTask> task, std::weak_ptr<const Lifetime> indexer,
                                   WorkerPool *pool, WorkerPool *attributePool, QUuid rootID, QUrl rootURL,
                                   qint64 generation, BatchHandler onBatch, std::shared_ptr<StoredFileLookup> lookup,
                                   QList<Folder> folders)
{
    // Awaited values are named: temporaries inside a co_await expression are not safe with
    // every compiler this builds with.
    // Let scan() return before the first batch can arrive.
    QCoro::Task<> turn = QCoro::sleepFor(std::chrono::milliseconds(0));
    co_await turn;
    if (indexer.expired())
        co_return;

    // Lives on the scan's thread, for what it posts to itself.
    QObject context;
    auto walk = std::make_shared<Walk>(rootURL.isLocalFile() ? rootURL.toLocalFile() : QString(), attributePool, rootID,
                                       std::move(lookup), std::move(folders));
    const auto walkAhead = [&] { return pool->run([walk, task] { return walkOn(walk, task->cancelled); }); };
    // The stretch that becomes the next batch: walked while the batch before it is handled, so
    // the worker holds at most one batch beyond the one the handler has.
    QFuture<Step> ahead;
    if (!task->cancelled)
        ahead = walkAhead();
    qint64 totalSeen = 0;
    for (;;) {
        IndexBatch batch;
        bool last = true;
        if (task->cancelled) {
            // Cancelled while the handler had the last batch: what was walked ahead since is
            // dropped, and the scan ends with what it has handed over.
            batch = makeBatch(rootID, generation, {}, totalSeen, false);
        } else {
            // The results are taken, not copied, so the files are moved into the batch as they
            // are (each was made on its own thread, which need not see them again).
            QFuture<Step> stretch = ahead;
            const QFuture<void> walked(stretch);
            co_await walked;
            if (indexer.expired())
                co_return;
            // A pool that has shut down drops a job, or leaves it running and cancels its future:
            // the scan then ends as a cancelled one does, with nothing of that stretch.
            bool dropped = stretch.isCanceled();
            Step step = dropped ? Step{} : stretch.takeResult();
            // The next stretch is walked while this one's last files are read and while it is
            // handled: still never more than one beyond the batch the handler gets next.
            last = dropped || step.end != StepEnd::batchFull;
            if (!last && !task->cancelled)
                ahead = walkAhead();
            ReadFiles read;
            read.files.reserve(step.portions.size() * StretchReader::kPortion);
            for (QFuture<ReadFiles> &portion : step.portions) {
                // Mostly read by now: only a portion still running is waited for. (Not with
                // QtFuture::whenAll: its continuations run on the pool's threads and crashed
                // there now and then at Qt 6.4.)
                if (!portion.isFinished()) {
                    const QFuture<void> reading(portion);
                    co_await reading;
                    if (indexer.expired())
                        co_return;
                }
                if (portion.isCanceled()) {
                    dropped = true;
                    break;
                }
                ReadFiles part = portion.takeResult();
                read.files.append(std::move(part.files));
                read.unchanged.append(std::move(part.unchanged));
            }
            if (dropped) {
                task->cancelled = true;
                last = true;
                batch = makeBatch(rootID, generation, {}, totalSeen, false);
            } else {
                totalSeen += read.files.size();
                switch (step.end) {
                case StepEnd::unreadable:
                    batch = makeBatch(rootID, generation, {}, 0, true, FileIndexer::unreadableFolderMessage());
                    break;
                case StepEnd::cancelled:
                case StepEnd::batchFull:
                    batch = makeBatch(rootID, generation, std::move(read), totalSeen, false);
                    break;
                case StepEnd::walkEnded:
                    // A cancellation after the last entry still makes the scan incomplete.
                    batch = makeBatch(rootID, generation, std::move(read), totalSeen, !task->cancelled);
                    break;
                }
            }
        }
        bool handlerFailed = false;
        try {
            QCoro::Task<> handled = onBatch(std::move(batch));
            co_await handled;
        } catch (const std::exception &error) {
            handlerFailed = true;
            qCWarning(lcLibrary) << "The scan of" << rootURL.toLocalFile()
                                 << "could not take in a batch:" << error.what();
        } catch (...) {
            handlerFailed = true;
            qCWarning(lcLibrary) << "The scan of" << rootURL.toLocalFile() << "could not take in a batch";
        }
        if (indexer.expired() || last)
            co_return;
        // A batch that was not taken in leaves the scan short of what it walked: it ends
        // like a cancelled one, so that no one takes its files for the whole folder.
        if (handlerFailed)
            task->cancelled = true;
        // The next batch comes in a turn of its own, after what the handler's turn posted (a
        // cancellation, the indexer's end), however far the walk has got meanwhile.
        const NextTurn turned{&context};
        co_await turned;
        if (indexer.expired())
            co_return;
    }
}

int FileIndexer::attributeThreads()
{
    return std::max(1, QThread::idealThreadCount() - 2);
}

QString FileIndexer::unreadableFolderMessage()
{
    return QStringLiteral("Could not read this folder.");
}

FileIndexer::FileIndexer(WorkerPool &walks, WorkerPool &attributes)
    : m_lifetime(std::make_shared<Lifetime>()), m_pool(walks), m_attributePool(attributes)
{ }

FileIndexer::~FileIndexer()
{
    m_lifetime.reset();
    cancelAll();
}

void FileIndexer::scan(const QUuid &rootID, const QUrl &rootURL, qint64 generation, BatchHandler onBatch,
                       std::shared_ptr<StoredFileLookup> lookup)
{
    start(rootID, rootURL, generation, std::move(onBatch), std::move(lookup), {});
}

void FileIndexer::scanFolders(const QUuid &rootID, const QUrl &rootURL, qint64 generation, QList<Folder> folders,
                              BatchHandler onBatch, std::shared_ptr<StoredFileLookup> lookup)
{
    if (folders.isEmpty())
        return;
    start(rootID, rootURL, generation, std::move(onBatch), std::move(lookup), std::move(folders));
}

void FileIndexer::start(const QUuid &rootID, const QUrl &rootURL, qint64 generation, BatchHandler onBatch,
                        std::shared_ptr<StoredFileLookup> lookup, QList<Folder> folders)
{
    cancel(rootID);
    if (!onBatch)
        onBatch = [](IndexBatch) -> QCoro::Task<> { co_return; };
    auto task = std::make_shared<ScanTask>();
    m_tasks.insert(rootID, task);
    // Runs on by itself; the task object is not kept.
    runScan(task, m_lifetime, &m_pool, &m_attributePool, rootID, rootURL, generation, std::move(onBatch),
            std::move(lookup), std::move(folders));
}

void FileIndexer::cancel(const QUuid &rootID)
{
    if (const std::shared_ptr<ScanTask> task = m_tasks.take(rootID))
        task->cancelled = true;
}

void FileIndexer::cancelAll()
{
    for (const std::shared_ptr<ScanTask> &task : std::as_const(m_tasks))
        task->cancelled = true;
    m_tasks.clear();
}

std::optional<QString> FileIndexer::primaryHost(const QStringList &whereFroms)
{
    for (const QString &text : whereFroms) {
        const QUrl url(text);
        if (!url.isValid())
            continue;
        QString host = url.host();
        if (host.isEmpty())
            continue;
        return host.remove(QStringLiteral("www."));
    }
    return std::nullopt;
}
