#include "app/LibraryViewModel.h"

#include "app/FileActions.h"
#include "app/LibraryPage.h"
#include "app/TextClipboard.h"
#include "platform/core/SystemClock.h"
#include "domain/ByteCountFormat.h"
#include "library/scan/FileIndexer.h"
#include "library/scan/FolderAccessService.h"
#include "library/scan/FolderWatcher.h"
#include "library/search/SearchIndexService.h"
#include "library/tools/DuplicateScanner.h"
#include "platform/core/AppError.h"
#include "platform/core/CallStack.h"
#include "platform/core/Logging.h"
#include "platform/desktop/FolderChooser.h"
#include "platform/desktop/SoundSink.h"
#include "preview/OCRService.h"
#include "preview/PreviewCoordinator.h"
#include "preview/ThumbnailService.h"
#include "store/ModelContainer.h"
#include "store/ModelContext.h"

#include <QCoro/QCoroFuture>
#include <QLocale>
#include <QPointer>

#include <algorithm>
#include <chrono>
#include <limits>
#include <utility>

namespace {

std::unique_ptr<ThumbnailService> makeThumbnails(const ThumbnailService::Generator &generator)
{
    return generator ? std::make_unique<ThumbnailService>(generator) : std::make_unique<ThumbnailService>();
}

} // namespace

LibraryViewModel::LibraryViewModel(LibraryEnvironment environment, QObject *parent)
    : LibraryState(environment.clock, parent), m_access(std::make_unique<FolderAccessService>(
                           environment.folderChooser ? *environment.folderChooser : FolderChooser::system())),
      m_indexer(std::make_unique<FileIndexer>()), m_thumbnails(makeThumbnails(environment.thumbnailGenerator)),
      m_ocr(std::make_unique<OCRService>()), m_duplicateScanner(std::make_unique<DuplicateScanner>()),
      m_preview(std::make_unique<PreviewCoordinator>()),
      m_watcher(std::make_unique<FolderWatcher>()), m_environment(environment),
      m_fileActions(environment.fileActions ? *environment.fileActions : FileActions::system()),
      m_clipboard(environment.clipboard ? *environment.clipboard : TextClipboard::system()),
      m_sound(environment.sound ? *environment.sound : SoundSink::system()),
      m_clock(clock())
{
    // A store job overtakes the reload under way.
    m_storeJobs = std::make_unique<StoreJobs>([this] {
        if (m_reloads)
            m_reloads->overtake();
    });
    m_reloads = std::make_unique<ReloadScheduler>(
        *this, *m_storeJobs, environment.searchIndex,
        ReloadScheduler::Hooks{[this] { pruneSelection(); }, [this] { select(std::nullopt); },
                               [this](QString keywords) { return fullTextHits(std::move(keywords)); }});
    const auto reload = [this](bool includeSlowSections) { return m_reloads->reloadResults(includeSlowSections); };
    const auto noteWrite = [] { noteIndexWrite(); };
    m_scans = std::make_unique<ScanCoordinator>(
        *this, m_clock,
        ScanCoordinator::Services{*m_access, *m_indexer, *m_watcher, *m_storeJobs, environment.searchIndex},
        ScanCoordinator::Hooks{reload, [this](bool complete) { return m_reloads->progressReloadDue(complete); },
                               noteWrite});
    m_maintenance = std::make_unique<FolderMaintenance>(
        *this,
        FolderMaintenance::Services{*m_scans, *m_access, *m_indexer, *m_thumbnails, *m_storeJobs,
                                    environment.searchIndex},
        FolderMaintenance::Hooks{reload, noteWrite});
}

LibraryViewModel::~LibraryViewModel() = default;

// Start-up.

void LibraryViewModel::attach(ModelContainer &container)
{
    m_repository = std::make_unique<FileRepository>(container);
    m_scans->attach(container, *m_repository);
    m_reloads->attach(container, *m_repository);
    m_maintenance->attach(*m_repository);
}

void LibraryViewModel::pruneSelection()
{
    if (m_selectedFileIDs.isEmpty() && !m_selectedFileID)
        return;
    if (m_selectedFileIDs.size() > m_files.size()) {
        QSet<QUuid> visible;
        visible.reserve(m_files.size());
        for (const auto &record : m_files)
            visible.insert(record->id());
        if (!visible.contains(m_selectedFileIDs))
            setSelectedFileIDs(QSet<QUuid>(m_selectedFileIDs).intersect(visible));
        if (m_selectedFileID && !visible.contains(*m_selectedFileID)) {
            setSelectedFileID(m_selectedFileIDs.isEmpty() ? std::nullopt
                                                          : std::optional<QUuid>(*m_selectedFileIDs.cbegin()));
        }
        return;
    }
    // A selection smaller than the list is looked up in it instead of the other way round: no
    // set of the list's ids is built. The ids left go as QSet::intersect leaves them.
    QSet<QUuid> shown;
    bool primaryShown = false;
    for (const auto &record : std::as_const(m_files)) {
        const QUuid &id = record->id();
        if (m_selectedFileIDs.contains(id))
            shown.insert(id);
        if (m_selectedFileID == id)
            primaryShown = true;
    }
    if (shown.size() != m_selectedFileIDs.size()) {
        QSet<QUuid> kept = m_selectedFileIDs;
        for (const QUuid &id : std::as_const(m_selectedFileIDs)) {
            if (!shown.contains(id))
                kept.remove(id);
        }
        setSelectedFileIDs(kept);
    }
    if (m_selectedFileID && !primaryShown) {
        setSelectedFileID(m_selectedFileIDs.isEmpty() ? std::nullopt
                                                      : std::optional<QUuid>(*m_selectedFileIDs.cbegin()));
    }
}

// Dashboard and tool pages.

QList<CleanupCard> LibraryViewModel::homeCleanupPreviewCards(int limit) const
{
    QList<CleanupCard> chosen;
    if (limit <= 0)
        return chosen;
    QSet<CleanupCard::Kind> chosenKinds;
    constexpr CleanupCard::Kind priority[] = {CleanupCard::Kind::largeFiles, CleanupCard::Kind::forgottenDownloads,
                                              CleanupCard::Kind::oldScreenshots, CleanupCard::Kind::oldInstallers};
    for (const CleanupCard::Kind kind : priority) {
        if (chosen.size() >= limit)
            break;
        const auto card = std::find_if(m_cleanupCards.cbegin(), m_cleanupCards.cend(), [kind](const CleanupCard &c) {
            return c.id == kind && c.byteSize >= previewPriorityMinBytes;
        });
        if (card != m_cleanupCards.cend()) {
            chosen.append(*card);
            chosenKinds.insert(kind);
        }
    }
    if (chosen.size() < limit) {
        QList<CleanupCard> rest;
        for (const CleanupCard &card : m_cleanupCards) {
            if (!chosenKinds.contains(card.id) && card.byteSize >= previewOtherMinBytes)
                rest.append(card);
        }
        std::stable_sort(rest.begin(), rest.end(),
                         [](const CleanupCard &a, const CleanupCard &b) { return a.byteSize > b.byteSize; });
        for (const CleanupCard &card : rest) {
            if (chosen.size() >= limit)
                break;
            chosen.append(card);
            chosenKinds.insert(card.id);
        }
    }
    return chosen;
}

void LibraryViewModel::openCleanupCard(const CleanupCard &card)
{
    {
        ChangeBatch batch(*this);
        setSelectedTool(std::nullopt);
        setSelectedCategory(FileCategory::all);
        setSelectedRootID(std::nullopt);
        setSelectedSourceHost(std::nullopt);
    }
    showFileList(card.fileIDs, m_sortOption);
}

void LibraryViewModel::showDuplicateGroup(const DuplicateGroup &group)
{
    {
        ChangeBatch batch(*this);
        setSelectedTool(std::nullopt);
        setSelectedCategory(FileCategory::all);
    }
    showFileList(group.fileIDs, SortOption::sizeDescending);
}

void LibraryViewModel::showDownloadApp(const FileRepository::DownloadAgentGroup &group)
{
    {
        ChangeBatch batch(*this);
        select(std::nullopt);
        setSelectedTool(std::nullopt);
        setSelectedCategory(FileCategory::all);
        setSelectedRootID(std::nullopt);
        setSelectedSourceHost(std::nullopt);
    }
    showFileList(group.fileIDs, SortOption::modifiedDescending);
}

void LibraryViewModel::selectSource(const QString &host)
{
    {
        ChangeBatch batch(*this);
        select(std::nullopt);
        setSelectedTool(SidebarTool::downloadedFrom);
        setSelectedSourceHost(host);
        setSelectedRootID(std::nullopt);
    }
    [](QPointer<LibraryViewModel> self) -> QCoro::Task<> {
        if (self)
            co_await self->reloadResults(true);
    }(QPointer<LibraryViewModel>(this));
}

QCoro::Task<> LibraryViewModel::scanDuplicates()
{
    if (!m_repository)
        co_return;
    setIsScanningDuplicates(true);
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
        ChangeBatch batch(*this);
        setErrorMessage(AppError::textOf(error));
        setIsScanningDuplicates(false);
        co_return;
    }
    const QList<DuplicateGroup> groups = co_await m_duplicateScanner->findExactDuplicates(std::move(entries));
    if (!self)
        co_return;
    setDuplicateGroups(groups);
    QSet<QUuid> duplicateFileIDs;
    for (const DuplicateGroup &group : groups) {
        for (const QUuid &id : group.fileIDs)
            duplicateFileIDs.insert(id);
    }
    m_reloads->setDuplicateFileIDs(std::move(duplicateFileIDs));
    // The cards may be worked out beside the GUI thread: no change batch is held across the
    // wait, so what changes meanwhile (a selection, a page) is announced at once.
    co_await refreshCleanupCards();
    if (!self)
        co_return;
    setIsScanningDuplicates(false);
}

// Pages and summaries.

bool LibraryViewModel::showsHomeDashboard() const
{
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
    const qint64 count = m_categoryCounts.value(FileCategory::all, m_files.size());
    if (count == 0)
        return QStringLiteral("No files indexed yet");
    return QLocale().toString(count) + QStringLiteral(" files \u00B7 ") + ByteCountFormat::string(m_totalByteSize);
}

qint64 LibraryViewModel::count(FileCategory category) const
{
    return m_categoryCounts.value(category, 0);
}

// Selection.

void LibraryViewModel::click(const QUuid &fileID, Qt::KeyboardModifiers modifiers)
{
    m_lastFileClickAt = m_clock.uptime();
    const bool command = modifiers.testFlag(Qt::ControlModifier);
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    if (command || (m_isSelectionMode && !shift))
        toggleSelection(fileID);
    else if (shift)
        extendSelection(fileID);
    else
        select(fileID);
}

void LibraryViewModel::select(const std::optional<QUuid> &fileID)
{
    // A debug trace: the stack is only walked when the category's debug output is on.
    if (fileID)
        qCDebug(lcShelf, "selection set by: %s", qUtf8Printable(CallStack::describe(1, 4)));
    ChangeBatch batch(*this);
    setIsSelectionMode(false);
    setSelectedFileID(fileID);
    setSelectedFileIDs(fileID ? QSet<QUuid>{*fileID} : QSet<QUuid>{});
    m_selectionAnchorID = fileID;
    setOcrPreviewText(std::nullopt);
}

void LibraryViewModel::toggleSelection(const QUuid &fileID)
{
    ChangeBatch batch(*this);
    QSet<QUuid> ids = m_selectedFileIDs;
    std::optional<QUuid> primary = m_selectedFileID;
    if (ids.remove(fileID)) {
        if (primary == fileID) {
            primary.reset();
            for (const auto &file : std::as_const(m_files)) {
                if (ids.contains(file->id())) {
                    primary = file->id();
                    break;
                }
            }
        }
    } else {
        ids.insert(fileID);
        primary = fileID;
    }
    setSelectedFileID(primary);
    setSelectedFileIDs(ids);
    m_selectionAnchorID = fileID;
    setOcrPreviewText(std::nullopt);
    if (ids.isEmpty())
        setIsSelectionMode(false);
}

void LibraryViewModel::extendSelection(const QUuid &fileID)
{
    const std::optional<QUuid> anchor = m_selectionAnchorID ? m_selectionAnchorID : m_selectedFileID;
    if (!anchor) {
        select(fileID);
        return;
    }
    qsizetype anchorIndex = -1;
    qsizetype targetIndex = -1;
    for (qsizetype i = 0; i < m_files.size(); ++i) {
        const QUuid id = m_files[i]->id();
        if (id == *anchor)
            anchorIndex = i;
        if (id == fileID)
            targetIndex = i;
    }
    if (anchorIndex < 0 || targetIndex < 0) {
        select(fileID);
        return;
    }
    ChangeBatch batch(*this);
    QSet<QUuid> range;
    for (qsizetype i = std::min(anchorIndex, targetIndex); i <= std::max(anchorIndex, targetIndex); ++i)
        range.insert(m_files[i]->id());
    setSelectedFileIDs(range);
    setSelectedFileID(fileID);
    setOcrPreviewText(std::nullopt);
}

void LibraryViewModel::setSelection(const QSet<QUuid> &fileIDs)
{
    m_lastFileClickAt = m_clock.uptime();
    if (!fileIDs.isEmpty()) {
        qCDebug(lcShelf, "selection set (%lld) by: %s", qlonglong(fileIDs.size()),
                qUtf8Printable(CallStack::describe(1, 4)));
    }
    if (fileIDs.size() <= 1) {
        select(fileIDs.isEmpty() ? std::nullopt : std::optional<QUuid>(*fileIDs.cbegin()));
        return;
    }
    ChangeBatch batch(*this);
    setSelectedFileIDs(fileIDs);
    if (!m_selectedFileID || !fileIDs.contains(*m_selectedFileID)) {
        std::optional<QUuid> primary;
        for (const auto &file : std::as_const(m_files)) {
            if (fileIDs.contains(file->id())) {
                primary = file->id();
                break;
            }
        }
        setSelectedFileID(primary);
    }
}

void LibraryViewModel::beginSelectionMode(const QUuid &fileID)
{
    m_lastFileClickAt = m_clock.uptime();
    ChangeBatch batch(*this);
    // Entering the mode drops the earlier selection; the pressed file joins it.
    QSet<QUuid> ids = m_isSelectionMode ? m_selectedFileIDs : QSet<QUuid>{};
    const bool adds = !ids.contains(fileID);
    ids.insert(fileID);
    setIsSelectionMode(true);
    setSelectedFileIDs(ids);
    if (adds) {
        setSelectedFileID(fileID);
        m_selectionAnchorID = fileID;
    }
    // A long press would also give haptic feedback; the desktop has none.
}

void LibraryViewModel::endSelectionMode()
{
    ChangeBatch batch(*this);
    setIsSelectionMode(false);
    select(m_selectedFileID);
}

void LibraryViewModel::selectAll()
{
    if (!showsFileBrowser() || m_files.isEmpty())
        return;
    ChangeBatch batch(*this);
    QSet<QUuid> ids;
    ids.reserve(m_files.size());
    for (const auto &file : std::as_const(m_files))
        ids.insert(file->id());
    setSelectedFileIDs(ids);
    if (!m_selectedFileID)
        setSelectedFileID(m_files.first()->id());
}

void LibraryViewModel::clickEnded(double uptime)
{
    if (m_selectedFileIDs.isEmpty() || m_isSelectionMode || m_pointerInDetails || !(uptime > m_lastFileClickAt))
        return;
    select(std::nullopt);
}

void LibraryViewModel::noteFileClick()
{
    m_lastFileClickAt = m_clock.uptime();
}

void LibraryViewModel::prepareContextAction(const QUuid &fileID)
{
    if (!isSelected(fileID))
        select(fileID);
}

std::shared_ptr<FileRecord> LibraryViewModel::selectedFile() const
{
    if (!m_selectedFileID)
        return nullptr;
    for (const auto &file : m_files) {
        if (file->id() == *m_selectedFileID)
            return file;
    }
    if (!m_repository)
        return nullptr;
    try {
        return m_repository->file(*m_selectedFileID);
    } catch (const std::exception &) {
        return nullptr;
    }
}

LibraryViewModel::Records LibraryViewModel::selectedFiles() const
{
    Records result;
    QSet<QUuid> shown;
    for (const auto &file : m_files) {
        if (m_selectedFileIDs.contains(file->id())) {
            result.append(file);
            shown.insert(file->id());
        }
    }
    if (m_repository) {
        for (const QUuid &id : m_selectedFileIDs) {
            if (shown.contains(id))
                continue;
            try {
                if (auto record = m_repository->file(id))
                    result.append(record);
            } catch (const std::exception &) { }
        }
    }
    if (result.isEmpty()) {
        if (auto primary = selectedFile())
            result.append(primary);
    }
    return result;
}
