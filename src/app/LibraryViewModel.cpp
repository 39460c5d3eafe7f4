/*
 * Builds the working parts of the library (reloads, scans, folder maintenance, search, selection,
 * navigation, trash), joins them through hooks, and forwards most public calls to the part that
 * does the work. The shared state lives in the LibraryState base, and several parts are
 * constructed with a reference to this object as their view of it. The constructor leaves the
 * repository null; attach creates it and hands it to the parts that hold it directly, while others
 * look it up through a function. Scans, maintenance, search, navigation and trash all come back to
 * the one reload scheduler through their hooks. The duplicate scan, the switch from a card or
 * group to a file list, the summary text and the delayed return of heap memory are worked out
 * here. At quit, shutDown stops the reloads and scans before the store is closed and saved.
 */
#include "app/LibraryViewModel.h"

#include "app/FileActions.h"
#include "app/FolderMaintenance.h"
#include "app/LibraryChangeCounter.h"
#include "app/LibraryNavigation.h"
#include "app/LibraryPage.h"
#include "app/ReloadScheduler.h"
#include "app/ScanCoordinator.h"
#include "app/SearchController.h"
#include "app/SelectionModel.h"
#include "app/StoreJobs.h"
#include "app/SystemFileActions.h"
#include "app/SystemTextClipboard.h"
#include "app/TextClipboard.h"
#include "app/TrashController.h"
#include "domain/ByteCountFormat.h"
#include "library/catalog/FileRepository.h"
#include "library/scan/FileIndexer.h"
#include "library/scan/FolderAccessService.h"
#include "library/scan/FolderWatcher.h"
#include "library/search/SearchIndexService.h"
#include "library/tools/DuplicateScanner.h"
#include "platform/core/AppError.h"
#include "platform/core/CallStack.h"
#include "platform/core/Executors.h"
#include "platform/core/FileTimes.h"
#include "platform/core/HeapMemory.h"
#include "platform/core/Logging.h"
#include "platform/core/PathRules.h"
#include "platform/core/SystemClock.h"
#include "platform/desktop/DesktopSettings.h"
#include "platform/desktop/FolderChooser.h"
#include "platform/desktop/SoundSink.h"
#include "platform/desktop/SoundSinkLinux.h"
#include "preview/OCRService.h"
#include "preview/PreviewCoordinator.h"
#include "preview/ThumbnailService.h"
#include "store/ModelContainer.h"
#include "store/ModelContext.h"

#include <QCoro/QCoroFuture>
#include <QLocale>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <limits>
#include <utility>

// Both constants exist twice, here and in the part that uses them. The build stops if one copy is
// changed without the other.
static_assert(LibraryViewModel::searchDebounceMs == SearchController::searchDebounceMs);
static_assert(LibraryViewModel::reducedTrashDropDuration == TrashController::reducedTrashDropDuration);

namespace {

// An empty generator selects the constructor that takes only the pool, so the service is never
// handed an empty function to call.
std::unique_ptr<ThumbnailService> makeThumbnails(WorkerPool &pool, const ThumbnailService::Generator &generator)
{
    return generator ? std::make_unique<ThumbnailService>(pool, generator) : std::make_unique<ThumbnailService>(pool);
}

} // namespace

// Executors, file actions, clipboard and sound follow one pattern: a pointer supplied by the
// environment is used by reference and stays the caller's, while a null one makes this object
// create and own its own. Members are initialised in the order the class declares them, whatever
// the order written here, so each owning pointer has to be declared before the reference that may
// bind to it, and m_executors before everything that takes a queue or pool from it.
LibraryViewModel::LibraryViewModel(LibraryEnvironment environment, QObject *parent)
    : LibraryState(environment.clock, parent),
      m_ownExecutors(environment.executors ? nullptr : std::make_unique<Executors>()),
      m_executors(environment.executors ? *environment.executors : *m_ownExecutors),
      m_catalogQueue(m_executors.serialQueue(QStringLiteral("library catalogue"))),
      m_access(environment.folderChooser ? std::make_unique<FolderAccessService>(*environment.folderChooser)
                                         : std::make_unique<FolderAccessService>()),
      m_indexer(std::make_unique<FileIndexer>(
          m_executors.serialQueue(QStringLiteral("library scans")),
          m_executors.pool(QStringLiteral("library scan reads"), FileIndexer::attributeThreads()))),
      m_thumbnails(makeThumbnails(m_executors.io(), environment.thumbnailGenerator)),
      m_ocr(std::make_unique<OCRService>(m_executors.serialQueue(QStringLiteral("text recognition")))),
      m_duplicateScanner(std::make_unique<DuplicateScanner>(m_executors.io())),
      m_preview(std::make_unique<PreviewCoordinator>(environment.previewPanel)),
      m_watcher(std::make_unique<FolderWatcher>(clock(), m_executors.io())), m_environment(environment),
      m_ownFileActions(environment.fileActions ? nullptr : std::make_unique<SystemFileActions>()),
      m_fileActions(environment.fileActions ? *environment.fileActions : *m_ownFileActions),
      m_ownClipboard(environment.clipboard ? nullptr : std::make_unique<SystemTextClipboard>()),
      m_clipboard(environment.clipboard ? *environment.clipboard : *m_ownClipboard),
      m_ownSound(environment.sound ? nullptr : std::make_unique<SoundSinkLinux>()),
      m_sound(environment.sound ? *environment.sound : *m_ownSound), m_clock(clock())
{
    // A store job overtakes the reload under way.
    m_storeJobs = std::make_unique<StoreJobs>([this] {
        // The scheduler is created by the next statement and needs the store jobs itself, so this
        // callback can exist before m_reloads does and has to tolerate null.
        if (m_reloads)
            m_reloads->overtake();
    });
    // The last hook reads m_search, which is created further down. That works because the lambda
    // looks the member up when called, so no full-text query may be made while this constructor is
    // still running.
    m_reloads = std::make_unique<ReloadScheduler>(
        *this, *m_storeJobs, m_executors.cpu(), environment.searchIndex,
        ReloadScheduler::Hooks{[this] { pruneSelection(); }, [this] { select(std::nullopt); },
                               [this](QString keywords) { return m_search->fullTextHits(std::move(keywords)); }});
    // These two lambdas are copied into several hooks, so scans, maintenance, search and
    // navigation share one way to reload, and scans and maintenance one way to report an index
    // write.
    const auto reload = [this](bool includeSlowSections) { return m_reloads->reloadResults(includeSlowSections); };
    const auto noteWrite = [] { SearchController::noteIndexWrite(); };
    m_scans = std::make_unique<ScanCoordinator>(
        *this, m_clock,
        ScanCoordinator::Services{*m_access, *m_indexer, *m_watcher, *m_storeJobs, environment.searchIndex},
        ScanCoordinator::Hooks{reload, [this](bool complete) { return m_reloads->progressReloadDue(complete); },
                               noteWrite});
    // Takes the scan coordinator by reference, so it has to be built after m_scans.
    m_maintenance =
        std::make_unique<FolderMaintenance>(*this,
                                            FolderMaintenance::Services{*m_scans, *m_access, *m_indexer, *m_thumbnails,
                                                                        *m_storeJobs, environment.searchIndex},
                                            FolderMaintenance::Hooks{reload, noteWrite});
    // With this object as the context, the connection ends when it is destroyed, and the lambda
    // cannot run on a dead view model.
    connect(m_thumbnails.get(), &ThumbnailService::cleared, this, [this] {
        Q_EMIT thumbnailsCleared();
        noteThumbnailsCleared();
    });
    // The repository is passed as a lookup, not a pointer, because it is still null here and
    // appears only in attach. The trash controller below gets the same kind of lookup.
    m_selection = std::make_unique<SelectionModel>(*this, m_clock, [this] { return m_repository.get(); });
    m_search = std::make_unique<SearchController>(*this, m_clock, m_environment.searchIndex, reload);
    m_navigation = std::make_unique<LibraryNavigation>(
        *this,
        LibraryNavigation::Hooks{[this](const std::optional<QUuid> &fileID) { select(fileID); }, reload,
                                 [this] { return scanDuplicates(); }});
    m_trash = std::make_unique<TrashController>(
        *this, m_clock,
        TrashController::Services{[this] { return m_repository.get(); }, m_environment.searchIndex, m_fileActions,
                                  m_sound,
                                  [reduceMotion = m_environment.reduceMotion] {
                                      // The function is copied into the lambda and asked at each
                                      // call, so a setting changed while the program runs is
                                      // picked up. The desktop's own setting answers only when the
                                      // environment gives no function.
                                      return reduceMotion ? reduceMotion() : DesktopSettings::reduceMotion();
                                  }},
        TrashController::Hooks{[this] { return selectedFiles(); }, [this] { return reloadResults(true); },
                               [this] { return refresh(); }});

    // A scan frees much in small blocks, which the allocator would keep for a scan that may not
    // come: once the library has been quiet a while after one, that memory goes back. A timer of
    // wall time, not of the app's clock: it moves nothing on screen.
    m_memoryGiveBack = new QTimer(this);
    // Fires once per start. Starting it while it runs begins the wait again, so the quiet period
    // is counted from the end of the latest scan.
    m_memoryGiveBack->setSingleShot(true);
    m_memoryGiveBack->setInterval(m_environment.giveBackMemoryAfter);
    connect(m_memoryGiveBack, &QTimer::timeout, this, [this] {
        // A second check beside the stop below: memory is not handed back while a scan is
        // allocating.
        if (isIndexing())
            return;
        // Runs on a pool thread, so that the GUI thread does not wait for the allocator. A
        // function supplied by the environment replaces the default and must therefore be fit to
        // run off the GUI thread.
        QThreadPool::globalInstance()->start(m_environment.giveBackMemory
                                                 ? m_environment.giveBackMemory
                                                 : std::function<void()>(&HeapMemory::giveBack));
    });
    connect(this, &LibraryState::isIndexingChanged, this, [this] {
        // The start of indexing cancels the pending give-back and its end starts a full interval
        // anew. With an interval of 60 s, a scan that begins 50 s after the last one ended stops
        // the timer, and the 60 s are counted again once that scan is over.
        if (isIndexing())
            m_memoryGiveBack->stop();
        else
            m_memoryGiveBack->start();
    });
}

Executors &LibraryViewModel::executors() const
{
    return m_executors;
}

PreviewCoordinator &LibraryViewModel::preview() const
{
    return *m_preview;
}

// Defaulted here and not in the class, because destroying the unique_ptr members needs the
// complete types that this source file includes.
LibraryViewModel::~LibraryViewModel() = default;

// Start-up.

void LibraryViewModel::attach(ModelContainer &container)
{
    // The result lists of a large library are worked out on a queue of their own, never behind
    // the catalogue's build or copy, nor behind a scan's work on the CPU pool.
    m_repository = std::make_unique<FileRepository>(container, &m_catalogQueue,
                                                    &m_executors.serialQueue(QStringLiteral("library queries")));
    // These three receive a reference to the repository, so it has to be created first and has to
    // outlive their use of it. Selection and trash need no call here, since they look it up each
    // time.
    m_scans->attach(container, *m_repository);
    m_reloads->attach(container, *m_repository);
    m_maintenance->attach(*m_repository);
}

// Stops the parts first, then closes the store within the deadline, and saves only if the writer
// has finished and the store has been checked and found undamaged. Each of the other cases returns
// without saving.
void LibraryViewModel::shutDown(QDeadlineTimer deadline)
{
    // The flag is set before any work, so a second call does nothing, even if the first gave up at
    // the deadline.
    if (std::exchange(m_shutDown, true))
        return;
    m_reloads->shutDown();
    m_scans->shutDown();
    // Without attach there is no store, and stopping the parts was all there was to do.
    if (!m_repository)
        return;
    if (!m_repository->closeAside(deadline)) {
        // The writer's transaction still runs: a save here would only wait for it.
        qCWarning(lcLibrary) << "The library's store writer was still writing a batch at quit";
        return;
    }
    // Nothing is written into a store whose pages are still being checked or are damaged.
    if (!m_repository->storeChecked().isFinished() || m_repository->storeDamaged())
        return;
    // A failed save is logged and goes no further, so quitting continues. If save throws,
    // settleCatalog is skipped as well.
    try {
        m_repository->save();
        // The copy is written on the catalogue's queue, within the executors' shutdown.
        m_repository->settleCatalog();
    } catch (const std::exception &error) {
        qCWarning(lcLibrary) << "The library could not save its last changes at quit:" << error.what();
    }
}

void LibraryViewModel::pruneSelection()
{
    m_selection->pruneSelection();
}

// Not a coroutine itself, like the other forwarding methods that return a task: the part's task is
// handed straight to the caller, and no code here runs after it has finished.
QCoro::Task<> LibraryViewModel::restoreFolders()
{
    return m_scans->restoreFolders();
}

void LibraryViewModel::presentFolderPicker(bool suggestDownloads)
{
    m_scans->presentFolderPicker(suggestDownloads);
}

QCoro::Task<> LibraryViewModel::addFolder(const ResolvedFolder &folder)
{
    return m_scans->addFolder(folder);
}

double LibraryViewModel::lastFileClickAt() const
{
    return m_selection->lastFileClickAt();
}

bool LibraryViewModel::pointerInDetails() const
{
    return m_selection->pointerInDetails();
}

void LibraryViewModel::setPointerInDetails(bool inside)
{
    m_selection->setPointerInDetails(inside);
}

// The parts' operations.

QCoro::Task<> LibraryViewModel::reloadResults(bool includeSlowSections)
{
    // Trash and selectSource reach the scheduler through this method, while the hooks built in the
    // constructor call it directly.
    return m_reloads->reloadResults(includeSlowSections);
}

QCoro::Task<> LibraryViewModel::startAccessAndScan(std::shared_ptr<FolderRoot> root, bool isRefresh)
{
    return m_scans->startAccessAndScan(std::move(root), isRefresh);
}

QCoro::Task<> LibraryViewModel::handle(IndexBatch batch)
{
    return m_scans->handle(std::move(batch));
}

void LibraryViewModel::receive(const QStringList &changedPaths)
{
    m_scans->receive(changedPaths);
}

QCoro::Task<> LibraryViewModel::receiveGone(QString folder)
{
    return m_scans->receiveGone(std::move(folder));
}

QCoro::Task<> LibraryViewModel::refreshCleanupCards()
{
    return m_reloads->refreshCleanupCards();
}

void LibraryViewModel::showFileList(const QList<QUuid> &fileIDs, SortOption sort)
{
    m_reloads->showFileList(fileIDs, sort);
}

// Folder maintenance.

void LibraryViewModel::reconnect(std::shared_ptr<FolderRoot> root)
{
    m_maintenance->reconnect(std::move(root));
}

QCoro::Task<> LibraryViewModel::remove(std::shared_ptr<FolderRoot> root)
{
    return m_maintenance->remove(std::move(root));
}

QCoro::Task<> LibraryViewModel::refresh()
{
    return m_maintenance->refresh();
}

QCoro::Task<> LibraryViewModel::clearCaches()
{
    return m_maintenance->clearCaches();
}

// Dashboard and tool pages.

QList<CleanupCard> LibraryViewModel::homeCleanupPreviewCards(int limit) const
{
    return m_dashboard.homeCleanupPreviewCards(limit);
}

// Clears the tool, category, folder and host choices before showing the card's files, and keeps
// the sort order in force. The inner scope ends the batch first, so the four changes are announced
// together before the list is put up.
void LibraryViewModel::openCleanupCard(const CleanupCard &card)
{
    {
        ChangeBatch batch(*this);
        setSelectedTool(std::nullopt);
        setSelectedCategory(FileCategory::all);
        setSelectedRootID(std::nullopt);
        setSelectedSourceHost(std::nullopt);
    }
    showFileList(card.fileIDs, sortOption());
}

// Changes only the tool and the category; a chosen folder or source host stays set. The list is
// shown by size, not in the current order.
void LibraryViewModel::showDuplicateGroup(const DuplicateGroup &group)
{
    {
        ChangeBatch batch(*this);
        setSelectedTool(std::nullopt);
        setSelectedCategory(FileCategory::all);
    }
    showFileList(group.fileIDs, SortOption::sizeDescending);
}

void LibraryViewModel::showDownloadApp(const DownloadAgentGroup &group)
{
    {
        ChangeBatch batch(*this);
        // Drops the selection inside the same batch as the filter changes, so that they are
        // announced as one change.
        select(std::nullopt);
        setSelectedTool(std::nullopt);
        setSelectedCategory(FileCategory::all);
        setSelectedRootID(std::nullopt);
        setSelectedSourceHost(std::nullopt);
    }
    showFileList(group.fileIDs, SortOption::modifiedDescending);
}

// Unlike the methods above, it has no fixed list of files to show. It sets the choices and lets a
// full reload, slow sections included, work out the result from them.
void LibraryViewModel::selectSource(const QString &host)
{
    {
        ChangeBatch batch(*this);
        select(std::nullopt);
        setSelectedTool(SidebarTool::downloadedFrom);
        setSelectedSourceHost(host);
        setSelectedRootID(std::nullopt);
    }
    // The pointer is a parameter, not a capture: parameters are copied into the coroutine's frame,
    // while captures would die with this temporary lambda at the end of the statement. The
    // returned task is dropped, so selectSource does not wait for the reload.
    [](QPointer<LibraryViewModel> self) -> QCoro::Task<> {
        if (self)
            co_await self->reloadResults(true);
    }(QPointer<LibraryViewModel>(this));
}

// Reads the candidates from the repository, has the scanner group the exact duplicates, stores the
// groups and their file IDs, and then refreshes the cleanup cards. Without a repository it returns
// before touching any state.
QCoro::Task<> LibraryViewModel::scanDuplicates()
{
    if (!m_repository)
        co_return;
    // Set before the first wait, so the page can show the scan while the catalogue is still being
    // read.
    setIsScanningDuplicates(true);
    // The view model may be destroyed during each co_await below. The guard is tested after every
    // one of them, before a member is touched; a new wait needs the same test.
    QPointer<LibraryViewModel> self(this);
    // A catalogue still being read after opening is awaited, not waited for.
    co_await m_repository->catalogReady();
    if (!self || !m_repository)
        co_return;
    QList<DuplicateScanner::Entry> entries;
    try {
        // Only records that share their size with another can be duplicates; the others are
        // neither built nor handed to the scanner.
        for (const FileRepository::DuplicateCandidate &candidate : m_repository->duplicateCandidates())
            entries.append({candidate.id, candidate.path, candidate.byteSize});
    } catch (const std::exception &error) {
        // The error text and the end of the scan are announced together. The batch closes at
        // co_return, so it is not held across a wait, and the groups found by an earlier scan stay
        // in place.
        ChangeBatch batch(*this);
        setErrorMessage(AppError::textOf(error));
        setIsScanningDuplicates(false);
        co_return;
    }
    const QList<DuplicateGroup> groups = co_await m_duplicateScanner->findExactDuplicates(std::move(entries));
    if (!self)
        co_return;
    setDuplicateGroups(groups);
    // Flattens the groups into one set for lookup by ID: groups of two and three different files
    // give five IDs.
    QSet<QUuid> duplicateFileIDs;
    for (const DuplicateGroup &group : groups) {
        for (const QUuid &id : group.fileIDs)
            duplicateFileIDs.insert(id);
    }
    // Must come before the refresh below, because the same scheduler works out the cards and
    // should already have the new IDs.
    m_reloads->setDuplicateFileIDs(std::move(duplicateFileIDs));
    // The cards may be worked out beside the GUI thread: no change batch is held across the
    // wait, so what changes meanwhile (a selection, a page) is announced at once.
    co_await refreshCleanupCards();
    if (!self)
        co_return;
    // Cleared last, so the scan counts as running until the cards have been refreshed too.
    setIsScanningDuplicates(false);
}

// Pages and summaries.

bool LibraryViewModel::showsHomeDashboard() const
{
    // Which page is showing is decided by LibraryPage from this object's state. The same holds for
    // the four methods that follow, so the rules have one home.
    return LibraryPage::showsHomeDashboard(*this);
}

bool LibraryViewModel::showsCleanup() const
{
    return LibraryPage::showsCleanup(*this);
}

bool LibraryViewModel::showsDuplicates() const
{
    return LibraryPage::showsDuplicates(*this);
}

bool LibraryViewModel::showsDownloadedFrom() const
{
    return LibraryPage::showsDownloadedFrom(*this);
}

bool LibraryViewModel::showsFileBrowser() const
{
    return LibraryPage::showsFileBrowser(*this);
}

QString LibraryViewModel::librarySummary() const
{
    // The length of the loaded list stands in only when the counts have no entry for all files.
    // With an entry of 1200 and 40 files in the list the count is 1200; without the entry it is
    // 40. An entry of 0 is used as it is and gives the empty-library text.
    const qint64 count = categoryCounts().value(FileCategory::all, files().size());
    if (count == 0)
        return QStringLiteral("No files indexed yet");
    return QLocale().toString(count) + QStringLiteral(" files \u00B7 ") + ByteCountFormat::string(totalByteSize());
}

qint64 LibraryViewModel::count(FileCategory category) const
{
    // A category without an entry counts as 0; there is no fallback to the file list as in
    // librarySummary.
    return categoryCounts().value(category, 0);
}

// Selection.

void LibraryViewModel::click(const QUuid &fileID, Qt::KeyboardModifiers modifiers)
{
    m_selection->click(fileID, modifiers);
}

void LibraryViewModel::select(const std::optional<QUuid> &fileID)
{
    m_selection->select(fileID);
}

void LibraryViewModel::toggleSelection(const QUuid &fileID)
{
    m_selection->toggleSelection(fileID);
}

void LibraryViewModel::extendSelection(const QUuid &fileID)
{
    m_selection->extendSelection(fileID);
}

void LibraryViewModel::setSelection(const QSet<QUuid> &fileIDs)
{
    m_selection->setSelection(fileIDs);
}

void LibraryViewModel::beginSelectionMode(const QUuid &fileID)
{
    m_selection->beginSelectionMode(fileID);
}

void LibraryViewModel::endSelectionMode()
{
    m_selection->endSelectionMode();
}

void LibraryViewModel::selectAll()
{
    // Does nothing on pages other than the file browser, so the command cannot select files where
    // no file list is showing.
    if (showsFileBrowser())
        m_selection->selectAll();
}

void LibraryViewModel::clickEnded(double uptime)
{
    m_selection->clickEnded(uptime);
}

void LibraryViewModel::noteFileClick()
{
    m_selection->noteFileClick();
}

void LibraryViewModel::prepareContextAction(const QUuid &fileID)
{
    m_selection->prepareContextAction(fileID);
}

std::shared_ptr<FileRecord> LibraryViewModel::selectedFile() const
{
    return m_selection->selectedFile();
}

// The trash controller gets its files through this method at the moment it asks, so it works on
// the current selection and not on one stored earlier.
LibraryViewModel::Records LibraryViewModel::selectedFiles() const
{
    return m_selection->selectedFiles();
}
