/*
 * Keeps the list of copied clips, newest first, together with tags, ignored applications and a
 * size limit, and writes it all to disk when given a folder. A copy becomes a draft, is merged
 * with a clip of equal content or added, goes to the front, and the list is then trimmed. Changes
 * start a timer; when it fires, a snapshot goes to a serial queue that also writes pictures, and a
 * save waits for pictures still under way. Background jobs work on copies and report through
 * watchers, so they never touch the members. A state read in the background is joined with what
 * was recorded meanwhile.
 */
#include "clipboard/engine/ClipboardHistory.h"

#include "clipboard/engine/ClipFactory.h"
#include "clipboard/engine/ClipPasteboardWriter.h"
#include "clipboard/engine/ClipText.h"
#include "platform/core/AppError.h"
#include "platform/core/Executors.h"
#include "platform/core/Logging.h"
#include "platform/core/Paths.h"
#include "platform/core/SystemClock.h"
#include "platform/fs/Bookmark.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QHash>
#include <QThread>

#include <algorithm>
#include <utility>

namespace {

// Compares by Unicode code points, so that characters beyond U+FFFF sort after U+FFFF.
bool codePointLess(const QString &a, const QString &b)
{
    // QString's own order compares UTF-16 units, where a character beyond U+FFFF starts with a
    // surrogate (U+D800 to U+DBFF). U+1F600 would then sort before U+FF01, as 0xD83D < 0xFF01; as
    // code points 0x1F600 > 0xFF01 puts it after.
    const QList<uint> left = a.toUcs4();
    const QList<uint> right = b.toUcs4();
    return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end());
}

// The picture files the clips name.
QSet<QString> imageFileNames(const QList<Clip> &clips)
{
    QSet<QString> names;
    for (const Clip &clip : clips) {
        if (clip.imageFileName)
            names.insert(*clip.imageFileName);
    }
    return names;
}

// Whether two clips hold the same content, as equal content keys say, without making the keys
// (a copied log's key would copy the whole log).
bool sameContent(const Clip &a, const Clip &b)
{
    if (a.kind != b.kind)
        return false;
    // A clip that lacks the field its kind is compared by equals no other clip: two pictures
    // without a hash stay two clips. Title, tags, pin and source play no part.
    switch (a.kind) {
    case ClipKind::text:
    case ClipKind::link:
        return a.text && b.text && *a.text == *b.text;
    case ClipKind::image:
        return a.imageHash && b.imageHash && *a.imageHash == *b.imageHash;
    case ClipKind::file:
        // The order of the paths counts: the files a, b and the files b, a are different content.
        return a.filePaths && b.filePaths
            && a.filePaths->join(QLatin1Char('\n')) == b.filePaths->join(QLatin1Char('\n'));
    }
    return false;
}

// Waits for `future` until `deadline`; true when it finished (or was cancelled) by then. A
// future's wait has no time-out: a bounded one looks every few milliseconds.
template <typename T>
bool finishedBy(QFuture<T> future, QDeadlineTimer deadline)
{
    // Without a bound there is nothing to poll for, so the thread blocks until the future is done.
    if (deadline.isForever()) {
        future.waitForFinished();
        return true;
    }
    // The future is looked at before the deadline, so a finished one gives true even when the time
    // is already up. A default-constructed future counts as finished too, so waiting for a save
    // that was never started returns at once.
    while (!future.isFinished()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(2);
    }
    return true;
}

// Whether a finished job's future holds its result: not when its executor dropped it or left it
// running at shutdown.
template <typename T>
bool hasResult(const QFuture<T> &future)
{
    return !future.isCanceled() && future.resultCount() > 0;
}

// When the clip was last copied or used: the history's order, newest first.
QDateTime lastTouched(const Clip &clip)
{
    // A clip used at 10:00 and copied again at 10:05 counts as touched at 10:05; one never used
    // counts by its copy time alone.
    return clip.lastUsedAt && *clip.lastUsedAt > clip.copiedAt ? *clip.lastUsedAt : clip.copiedAt;
}

} // namespace

std::optional<QString> ClipboardHistory::defaultFolder()
{
    const QString data = Paths::dataDir();
    // Passed on to the constructor, no folder means a history that lives in memory only.
    if (data.isEmpty())
        return std::nullopt;
    return data + QStringLiteral("/Clipboard");
}

ClipboardHistory::ClipboardHistory(const std::optional<QString> &folder, SystemClipboard &board, Executors &executors,
                                   QObject *parent)
    : ClipboardHistory(folder, board, executors, std::make_unique<SystemClock>(), nullptr, Loading::now, parent)
{ }

ClipboardHistory::ClipboardHistory(const std::optional<QString> &folder, SystemClipboard &board, Executors &executors,
                                   Clock &clock, QObject *parent)
    : ClipboardHistory(folder, board, executors, nullptr, &clock, Loading::now, parent)
{ }

ClipboardHistory::ClipboardHistory(const std::optional<QString> &folder, SystemClipboard &board, Executors &executors,
                                   Clock &clock, Loading loading, QObject *parent)
    : ClipboardHistory(folder, board, executors, nullptr, &clock, loading, parent)
{ }

// The public constructors all end here, and exactly one of ownClock and clock may be set: with
// both null, m_clock would refer to nothing. Members are initialised in the order of their
// declaration, so m_ownClock has to be declared before m_clock, m_clock before m_saveTimer and
// m_cpu before m_search.
ClipboardHistory::ClipboardHistory(const std::optional<QString> &folder, SystemClipboard &board, Executors &executors,
                                   std::unique_ptr<Clock> ownClock, Clock *clock, Loading loading, QObject *parent)
    : QObject(parent), m_io(executors.io()), m_cpu(executors.cpu()),
      m_writes(executors.serialQueue(QStringLiteral("clipboard history"))), m_board(&board),
      m_ownClock(std::move(ownClock)), m_clock(clock ? *clock : *m_ownClock), m_saveTimer(m_clock), m_search(m_cpu)
{
    m_saveTimer.setInterval(saveDelay);
    connect(&m_saveTimer, &ClockTimer::timeout, this, &ClipboardHistory::saveWhenImagesWritten);
    // A change made just before quitting is written before the process ends, within the
    // bound of a quit.
    if (QCoreApplication *app = QCoreApplication::instance()) {
        // The destructor calls finishSaving as well, for a history that goes before the
        // application does. When both run, the second call normally finds nothing pending and only
        // looks at the last save.
        connect(app, &QCoreApplication::aboutToQuit, this, &ClipboardHistory::finishSaving);
    }

    // m_storage stays empty from here on, and with it saving, picture files and picture URLs are
    // off; the rest works as usual.
    if (!folder)
        return;
    m_storage.emplace(*folder);
    if (loading == Loading::now) {
        // Reads on the constructing thread. The change signals go out before a caller can connect
        // to them, and loaded() is not emitted on this path.
        takeLoaded(m_storage->load());
        return;
    }
    // A large history (a copied log of many megabytes) takes seconds to read and decode.
    m_isLoading = true;
    // The job holds its own copy of the storage and not this object, so it may go on running after
    // the history is destroyed.
    m_loading = m_io.run([storage = *m_storage] { return storage.load(); });
    auto *watcher = new QFutureWatcher<std::optional<ClipboardStorage::Snapshot>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        finishLoading();
    });
    // Set only after connecting, so that the finished signal of a read that is already done is not
    // missed.
    watcher->setFuture(m_loading);
}

ClipboardHistory::~ClipboardHistory()
{
    finishSaving();
}

void ClipboardHistory::finishSaving()
{
    // Never for longer than a quit: a write still stuck then goes on without the history.
    const QDeadlineTimer deadline(Executors::quitBound);
    // With a change not yet handed to the queue, flush writes it; otherwise the last save may
    // still be running and only needs waiting for. One deadline covers all the steps of either
    // path.
    if (hasPendingSave() || m_saveAfterImages)
        flush(deadline);
    else if (!finishedBy(m_saving, deadline))
        qCWarning(lcClipboard, "The clipboard history was still being saved when the time to quit was up");
}

void ClipboardHistory::finishLoading()
{
    // Both the watcher and flush lead here, in either order; m_isLoading lets only the first of
    // them take the result in.
    if (!m_isLoading)
        return; // taken in by a flush already
    if (!hasResult(m_loading)) {
        // Dropped at shutdown: the history stays as loading, so that nothing overwrites the
        // saved one.
        qCWarning(lcClipboard, "The saved clipboard history was not read before quitting");
        return;
    }
    // Cleared before takeLoaded, which calls setLimit and through it scheduleSave. Were the flag
    // still set, scheduleSave would only note a save for after the loading, and the joined state
    // would not be written.
    m_isLoading = false;
    takeLoaded(m_loading.result());
    m_loading = {};
    Q_EMIT loaded();
}

void ClipboardHistory::takeLoaded(std::optional<ClipboardStorage::Snapshot> saved)
{
    // The flag matters only when nothing was read. Otherwise setLimit, further down, schedules a
    // save whether or not the limit changes.
    const bool saveAfterLoad = std::exchange(m_saveAfterLoad, false);
    if (!saved) {
        // Nothing saved, or nothing readable: what was recorded meanwhile is the whole history.
        if (saveAfterLoad)
            scheduleSave();
        return;
    }
    // The saved and the present list are united, so an application ignored on either side is
    // ignored for the clips of meanwhile as well.
    QSet<QString> ignored(saved->ignoredBundleIDs.begin(), saved->ignoredBundleIDs.end());
    ignored.unite(m_ignoredBundleIDs);
    // The history cleared meanwhile: the saved clips it would have removed stay removed.
    if (std::exchange(m_clearedWhileLoading, false))
        saved->clips.removeIf([](const Clip &clip) { return !clip.isPinned; });

    // A copy made meanwhile of content saved before renews the saved clip, as a repeated copy
    // does; one from an application the saved list ignores is dropped, as it would have been.
    QList<Clip> savedClips = saved->clips;
    QList<Clip> recent;
    for (const Clip &clip : std::as_const(m_clips)) {
        // A clip pinned meanwhile is kept even when its application is ignored, and so is one
        // without a known source.
        if (!clip.isPinned && clip.sourceBundleID && ignored.contains(*clip.sourceBundleID))
            continue;
        const auto same = std::find_if(savedClips.begin(), savedClips.end(),
                                       [&clip](const Clip &old) { return sameContent(old, clip); });
        if (same == savedClips.end()) {
            recent.append(clip);
            continue;
        }
        // The saved clip is the base, so its id and picture name live on and the values of
        // meanwhile are laid over them. A picture written meanwhile under the newer clip's id is
        // then named by no clip and gets deleted, here or in finishImageWrite.
        Clip merged = *same;
        // Taken out of the saved list, or the same content would appear twice in the joined one.
        savedClips.erase(same);
        merged.copiedAt = std::max(merged.copiedAt, clip.copiedAt);
        if (clip.sourceBundleID)
            merged.sourceBundleID = clip.sourceBundleID;
        if (clip.sourceName)
            merged.sourceName = clip.sourceName;
        // Copied even when empty: a repeated copy without an expiry makes a clip that was due to
        // expire a lasting one.
        merged.expiresAt = clip.expiresAt;
        if (clip.fileBookmarks)
            merged.fileBookmarks = clip.fileBookmarks;
        if (clip.title)
            merged.title = clip.title;
        // Unlike the title, where the newer value wins, recognised text already saved is kept.
        if (!merged.ocrText)
            merged.ocrText = clip.ocrText;
        merged.isPinned = merged.isPinned || clip.isPinned;
        // Uses add up: 3 saved and 1 made meanwhile give 4.
        merged.useCount += clip.useCount;
        if (clip.lastUsedAt && (!merged.lastUsedAt || *clip.lastUsedAt > *merged.lastUsedAt))
            merged.lastUsedAt = clip.lastUsedAt;
        for (const QUuid &tag : clip.tagIDs) {
            if (!merged.tagIDs.contains(tag))
                merged.tagIDs.append(tag);
        }
        recent.append(merged);
    }
    // Both lists are newest first: taken together by the time each clip was last copied or
    // used, a clip of meanwhile first when the times are equal.
    QList<Clip> clips;
    clips.reserve(recent.size() + savedClips.size());
    auto next = recent.cbegin();
    auto nextSaved = savedClips.cbegin();
    // A merge of two sorted lists. With recent clips touched at 10:05 and 9:00 and saved ones at
    // 9:30 and 9:00, the result is 10:05, 9:30, 9:00 (recent), 9:00 (saved).
    while (next != recent.cend() || nextSaved != savedClips.cend()) {
        // The end checks come first, so that neither iterator is read past its list.
        if (nextSaved == savedClips.cend() || (next != recent.cend() && lastTouched(*next) >= lastTouched(*nextSaved)))
            clips.append(*next++);
        else
            clips.append(*nextSaved++);
    }

    QList<ClipTag> tags = saved->tags;
    // For a tag known on both sides the saved name and colour stand; only tags with a new id are
    // added.
    for (const ClipTag &tag : std::as_const(m_tags)) {
        if (std::none_of(tags.cbegin(), tags.cend(), [&tag](const ClipTag &old) { return old.id == tag.id; }))
            tags.append(tag);
    }

    // Compared before the moves below replace the old values. The signals follow once clips, tags
    // and ignored applications are all in place, so a slot that reads all three sees them joined.
    const bool clipsMoved = clips != m_clips;
    const bool tagsMoved = tags != m_tags;
    const bool ignoredMoved = ignored != m_ignoredBundleIDs;
    m_clips = std::move(clips);
    m_tags = std::move(tags);
    m_ignoredBundleIDs = std::move(ignored);
    m_search.prepare(m_clips, m_tags);
    if (clipsMoved)
        Q_EMIT clipsChanged();
    if (tagsMoved)
        Q_EMIT tagsChanged();
    if (ignoredMoved)
        Q_EMIT ignoredBundleIDsChanged();
    // A limit chosen meanwhile stands; the saved one applies otherwise.
    setLimit(m_limitSetWhileLoading ? m_limit : std::max(saved->limit, 1));
    m_limitSetWhileLoading = false;
    // Only over a history that was read: an unreadable one may still name the pictures. A
    // picture still being written is kept; it goes once written when no clip names it.
    QSet<QString> kept = imageFileNames(m_clips);
    for (auto write = m_imageWrites.cbegin(); write != m_imageWrites.cend(); ++write)
        kept.insert(ClipboardStorage::imageName(write.key()));
    m_storage->removeImagesExcept(kept);
    // One-time codes are promised to go when they expire, also while the app was closed.
    purgeExpired(m_clock.now());
}

void ClipboardHistory::setClips(const QList<Clip> &clips)
{
    // An equal list gives no signal. This setter neither trims the list nor schedules a save, and
    // it leaves the picture files alone; setTags does not save either.
    if (clips == m_clips)
        return;
    m_clips = clips;
    Q_EMIT clipsChanged();
}

void ClipboardHistory::setTags(const QList<ClipTag> &tags)
{
    if (tags == m_tags)
        return;
    m_tags = tags;
    Q_EMIT tagsChanged();
}

void ClipboardHistory::setLimit(int limit)
{
    // Remembered until the saved state is in, so that takeLoaded keeps this choice and not the
    // saved limit.
    m_limitSetWhileLoading = m_limitSetWhileLoading || m_isLoading;
    const bool changed = limit != m_limit;
    m_limit = limit;
    if (changed)
        Q_EMIT limitChanged();
    // Done for an unchanged limit too: takeLoaded relies on this call to trim the joined list and
    // to schedule its save.
    trim();
    scheduleSave();
}

void ClipboardHistory::setIgnoredBundleIDs(const QSet<QString> &bundleIDs)
{
    // The list decides about copies still to come; clips already recorded from a newly ignored
    // application stay in the history.
    const bool changed = bundleIDs != m_ignoredBundleIDs;
    m_ignoredBundleIDs = bundleIDs;
    if (changed)
        Q_EMIT ignoredBundleIDsChanged();
    scheduleSave();
}

void ClipboardHistory::insertIgnoredBundleID(const QString &bundleID)
{
    // Changed on a copy and handed to the setter, which has to compare old and new to know whether
    // to signal.
    QSet<QString> ids = m_ignoredBundleIDs;
    ids.insert(bundleID);
    setIgnoredBundleIDs(ids);
}

void ClipboardHistory::removeIgnoredBundleID(const QString &bundleID)
{
    QSet<QString> ids = m_ignoredBundleIDs;
    ids.remove(bundleID);
    setIgnoredBundleIDs(ids);
}

std::optional<Clip> ClipboardHistory::record(const QList<ClipCandidate> &candidates,
                                             const std::optional<QString> &bundleID,
                                             const std::optional<QString> &sourceName)
{
    // A copy whose application is unknown cannot be ignored. The check comes before the draft, so
    // ignored content is not processed at all.
    if (bundleID && m_ignoredBundleIDs.contains(*bundleID))
        return std::nullopt;
    const QDateTime now = m_clock.now();
    const std::optional<ClipFactory::Draft> draft = ClipFactory::draft(candidates, bundleID, sourceName, now);
    if (!draft)
        return std::nullopt;

    return take(*draft);
}

QFuture<std::optional<Clip>> ClipboardHistory::recordLater(const QList<ClipCandidate> &candidates,
                                                           const std::optional<QString> &bundleID,
                                                           const std::optional<QString> &sourceName)
{
    // Only text candidates count, measured in UTF-16 units and not in characters; one long text is
    // enough to move the whole draft to another thread.
    const bool isLong = std::any_of(candidates.begin(), candidates.end(), [](const ClipCandidate &candidate) {
        return candidate.kind == ClipCandidate::Kind::text && candidate.text.size() >= longTextLength;
    });
    // Here the clip is recorded before the call returns. A long text from an ignored application
    // takes this way too: record turns it away, and no job is started for it.
    if (!isLong || (bundleID && m_ignoredBundleIDs.contains(*bundleID)))
        return QtFuture::makeReadyFuture(record(candidates, bundleID, sourceName));
    // Taken now and not in the job, so that the draft gets the time of the copy however long the
    // drafting takes.
    const QDateTime now = m_clock.now();
    PendingDraft pending{m_cpu.run([candidates, bundleID, sourceName, now] {
                             return ClipFactory::draft(candidates, bundleID, sourceName, now);
                         }),
                         bundleID, std::make_shared<QPromise<std::optional<Clip>>>()};
    // The caller's future ends when takeDrafts finishes this promise. If the history is destroyed
    // first, the promise goes with it and the future ends as cancelled, without a result.
    pending.recorded->start();
    const QFuture<std::optional<Clip>> recorded = pending.recorded->future();
    // Drafted side by side, the clips are taken in in the order of the copies, so that the
    // newest copy ends up first.
    auto *watcher = new QFutureWatcher<std::optional<ClipFactory::Draft>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        takeDrafts();
    });
    watcher->setFuture(pending.draft);
    // Appending after setFuture is in time: the watcher reports through the event loop, even for a
    // job that is already done, so takeDrafts cannot run before the draft is in the queue.
    m_drafts.append(std::move(pending));
    return recorded;
}

void ClipboardHistory::takeDrafts()
{
    // Stops at the first unfinished draft. If A and then B were copied and B is ready first, B's
    // signal finds A at the head and does nothing; A's signal then takes in A and B, leaving B on
    // top.
    while (!m_drafts.isEmpty() && m_drafts.constFirst().draft.isFinished()) {
        const PendingDraft pending = m_drafts.takeFirst();
        std::optional<Clip> clip;
        // The application may have been ignored meanwhile; a draft dropped at shutdown records
        // nothing.
        if (hasResult(pending.draft)) {
            const std::optional<ClipFactory::Draft> &draft = pending.draft.result();
            if (draft && !(pending.bundleID && m_ignoredBundleIDs.contains(*pending.bundleID)))
                clip = take(*draft);
        }
        // Added after take, so whoever waits for the future finds the clip already in the history.
        // The result is empty when nothing was recorded, and the promise is finished in that case
        // as well.
        pending.recorded->addResult(clip);
        pending.recorded->finish();
    }
}

std::optional<Clip> ClipboardHistory::take(const ClipFactory::Draft &draft)
{
    std::optional<Clip> recorded;
    {
        const auto existing = std::find_if(m_clips.cbegin(), m_clips.cend(),
                                           [&](const Clip &clip) { return sameContent(clip, draft.clip); });
        if (existing != m_clips.cend()) {
            // Repeated content keeps the old clip's id, title, tags, pin and use count; only what
            // belongs to the act of copying is renewed. The draft's picture is not written again,
            // as the old clip names its own file.
            Clip merged = *existing;
            merged.copiedAt = draft.clip.copiedAt;
            if (draft.clip.sourceBundleID)
                merged.sourceBundleID = draft.clip.sourceBundleID;
            if (draft.clip.sourceName)
                merged.sourceName = draft.clip.sourceName;
            // Overwritten even with nothing, so the expiry of the latest copy applies.
            merged.expiresAt = draft.clip.expiresAt;
            if (draft.clip.fileBookmarks)
                merged.fileBookmarks = draft.clip.fileBookmarks;
            recorded = merged;
        }
    }
    if (!recorded) {
        recorded = stored(draft.clip, draft.png);
        if (!recorded)
            return std::nullopt;
    }
    // In front before trimming, so that the new clip counts as the newest and the excess is taken
    // from the far end of the list.
    putFirst(*recorded);
    trim();
    scheduleSave();
    // A long text is folded for search now, away from the GUI thread.
    m_search.prepare({*recorded}, m_tags);
    return recorded;
}

std::optional<Clip> ClipboardHistory::stored(const Clip &clip, const std::optional<QByteArray> &png)
{
    // Without a folder the clip gets no file name, so imageURL later gives nothing for it.
    if (!png || !m_storage)
        return clip;
    // A large picture takes a good part of a second to write: the clip names its file at once,
    // and the file follows from the writer's thread.
    Clip withImage = clip;
    withImage.imageFileName = ClipboardStorage::imageName(clip.id);
    const QUuid id = clip.id;
    QFuture<std::optional<QString>> write =
        m_writes.run([storage = *m_storage, bytes = *png, id]() -> std::optional<QString> {
            // The error becomes the job's result: no text means written, a text says what went
            // wrong. finishImageWrite and whoever holds the future from imageWrite read it that
            // way.
            try {
                storage.writeImage(bytes, id);
                return std::nullopt;
            } catch (const AppError &error) {
                return error.message();
            }
        });
    // As long as this entry exists, saveWhenImagesWritten holds saves back, so that the saved list
    // does not name a file that is not there yet.
    m_imageWrites.insert(id, write);
    // A watcher rather than a continuation: a future holds one continuation only, and those
    // who wait for the picture may attach theirs.
    auto *watcher = new QFutureWatcher<std::optional<QString>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, id] {
        watcher->deleteLater();
        finishImageWrite(id);
    });
    watcher->setFuture(write);
    return withImage;
}

QFuture<std::optional<QString>> ClipboardHistory::imageWrite(const QUuid &id) const
{
    // An id with no write under way gets a finished future without a problem, so callers need not
    // tell a written picture from a clip that never had one.
    return m_imageWrites.value(id, QtFuture::makeReadyFuture(std::optional<QString>()));
}

void ClipboardHistory::finishImageWrite(const QUuid &id)
{
    const auto pending = m_imageWrites.constFind(id);
    if (pending == m_imageWrites.cend())
        return; // taken in by a flush already
    // One dropped at shutdown may not be on disk: it fails.
    const std::optional<QString> problem =
        hasResult(*pending) ? pending->result() : std::optional<QString>(QStringLiteral("not written before quitting"));
    m_imageWrites.erase(pending);
    // A clip whose picture could not be written is taken out of the history, as its file name
    // would lead nowhere.
    if (problem) {
        qCWarning(lcClipboard, "Could not save copied image: %s", qUtf8Printable(*problem));
        remove([&](const Clip &clip) { return clip.id == id; });
    } else if (!imageFileNames(m_clips).contains(ClipboardStorage::imageName(id))) {
        // The clip was deleted, trimmed or merged away while its picture was being written. The
        // deletion made back then could come before the file existed, so it is repeated now.
        m_storage->deleteImage(ClipboardStorage::imageName(id));
    }
    // The last picture to finish starts the save that was held back, with a snapshot that no
    // longer holds the clips of failed pictures.
    if (m_imageWrites.isEmpty() && m_saveAfterImages) {
        m_saveAfterImages = false;
        saveInBackground();
    }
}

void ClipboardHistory::saveWhenImagesWritten()
{
    if (!m_imageWrites.isEmpty()) {
        // The timer is not started again for this; finishImageWrite makes up for the save when the
        // last picture is done.
        m_saveAfterImages = true;
        return;
    }
    saveInBackground();
}

bool ClipboardHistory::holdsLongText() const
{
    return std::any_of(m_clips.cbegin(), m_clips.cend(),
                       [](const Clip &clip) { return clip.text && clip.text->size() >= longTextLength; });
}

ClipboardStorage::Snapshot ClipboardHistory::snapshot() const
{
    QStringList ignored(m_ignoredBundleIDs.begin(), m_ignoredBundleIDs.end());
    // A QSet has no fixed order, and it can differ from run to run; sorting gives equal sets the
    // same saved list.
    std::sort(ignored.begin(), ignored.end(), codePointLess);
    return {m_clips, m_tags, ignored, m_limit};
}

void ClipboardHistory::saveInBackground()
{
    // The snapshot below covers every change so far, so a timer still running has nothing left to
    // save.
    m_saveTimer.stop();
    if (!m_storage)
        return;
    // Encoding and writing thousands of clips (or a copied log) takes from tens of milliseconds
    // to a good part of a second: the history's queue does it, one save after the other, with
    // the state as it is now.
    QFuture<std::optional<QString>> saving =
        m_writes.run([storage = *m_storage, state = snapshot()]() -> std::optional<QString> {
            try {
                storage.save(state);
                return std::nullopt;
            } catch (const AppError &error) {
                return error.message();
            }
        });
    // Keeping the newest future is enough for finishSaving: the queue is serial, so once this save
    // is done, those queued earlier are done too.
    m_saving = saving;
    auto *watcher = new QFutureWatcher<std::optional<QString>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [watcher] {
        watcher->deleteLater();
        if (!hasResult(watcher->future()))
            qCWarning(lcClipboard, "The clipboard history was not saved before quitting");
        else if (const std::optional<QString> problem = watcher->result())
            qCWarning(lcClipboard, "Could not save clipboard history: %s", qUtf8Printable(*problem));
    });
    watcher->setFuture(saving);
}

void ClipboardHistory::putFirst(const Clip &clip)
{
    QList<Clip> list;
    list.reserve(m_clips.size() + 1);
    list.append(clip);
    // Serves new and known clips alike: an entry with the same id is left out, so a clip that is
    // used or copied again moves to the front instead of appearing twice.
    for (const Clip &other : std::as_const(m_clips)) {
        if (other.id != clip.id)
            list.append(other);
    }
    m_clips = std::move(list);
    Q_EMIT clipsChanged();
}

void ClipboardHistory::importShelfItems(const QList<ShelfItemImport> &items)
{
    // Each item goes to the front, so the last one imported ends up first. No application is
    // given, so the ignored list does not apply.
    for (const ShelfItemImport &item : items) {
        ClipCandidate candidate;
        switch (item.kind) {
        case ShelfItemImport::Kind::file:
            candidate = ClipCandidate::fromFiles({item.url});
            break;
        case ShelfItemImport::Kind::link:
            candidate = ClipCandidate::fromLink(item.url);
            break;
        case ShelfItemImport::Kind::text:
            candidate = ClipCandidate::fromText(item.text);
            break;
        }
        // For content already in the history, this is the existing clip under its old id. An item
        // without a custom name leaves that clip's title as it is.
        const std::optional<Clip> clip = record({candidate});
        if (clip && item.customName && !item.customName->isEmpty())
            setTitle(clip->id, item.customName);
    }
}

QList<Clip> ClipboardHistory::results(const ClipQuery &query) const
{
    m_search.retain(m_clips);
    return m_search.results(m_clips, m_tags, query);
}

QFuture<std::optional<QList<Clip>>> ClipboardHistory::resultsLater(const ClipQuery &query) const
{
    m_search.retain(m_clips);
    return m_search.resultsLater(m_clips, m_tags, query);
}

bool ClipboardHistory::searchesAway(const ClipQuery &query) const
{
    // A query without search words gives false, however large the history is.
    if (ClipFactory::searchWords(query.text).isEmpty())
        return false;
    // Either condition is enough: many clips, or a single very long text among a few.
    return m_clips.size() >= searchAwayCount || holdsLongText();
}

QList<ClipSource> ClipboardHistory::sources() const
{
    QList<ClipSource> list;
    // Holds positions and not references, since the list may move its elements as it grows.
    QHash<QString, qsizetype> index;
    for (const Clip &clip : m_clips) {
        if (!clip.sourceBundleID)
            continue;
        const QString &id = *clip.sourceBundleID;
        auto it = index.find(id);
        if (it == index.end()) {
            it = index.insert(id, list.size());
            list.append(ClipSource{id, QString(), 0});
        }
        ClipSource &source = list[*it];
        ++source.count;
        // The clips are walked newest first, so the name comes from the newest clip that has one.
        if (source.name.isEmpty() && clip.sourceName)
            source.name = *clip.sourceName;
    }
    // Only after all clips were seen, as an older one may still have supplied the name; the id
    // stands in when none did.
    for (ClipSource &source : list) {
        if (source.name.isEmpty())
            source.name = source.id;
    }
    // Most clips first, equal counts by name. Sources equal in both stay in the order of their
    // newest clips.
    std::stable_sort(list.begin(), list.end(), [](const ClipSource &a, const ClipSource &b) {
        if (a.count != b.count)
            return a.count > b.count;
        return codePointLess(a.name, b.name);
    });
    return list;
}

std::optional<QUrl> ClipboardHistory::imageURL(const Clip &clip) const
{
    if (!m_storage || !clip.imageFileName)
        return std::nullopt;
    const QUrl url = m_storage->imageURL(*clip.imageFileName);
    if (url.isEmpty())
        return std::nullopt;
    return url;
}

QList<QUrl> ClipboardHistory::fileURLs(const Clip &clip)
{
    const QStringList paths = clip.filePaths.value_or(QStringList());
    const QList<QByteArray> bookmarks = clip.fileBookmarks.value_or(QList<QByteArray>());
    QList<QUrl> urls;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        // Bookmarks belong to paths by position. Where one is missing, empty or cannot be
        // resolved, the stored path is used, so there is one URL for each path, in the same order.
        if (i < bookmarks.size() && !bookmarks.at(i).isEmpty()) {
            if (const std::optional<QString> resolved = Bookmark::resolve(bookmarks.at(i))) {
                // Access is started once for each resolved path and remembered. A start that fails
                // is not remembered and is tried again next time; the URL is returned either way.
                if (!m_scopedPaths.contains(*resolved) && Bookmark::startAccessing(*resolved))
                    m_scopedPaths.insert(*resolved);
                urls.append(QUrl::fromLocalFile(*resolved));
                continue;
            }
        }
        urls.append(QUrl::fromLocalFile(paths.at(i)));
    }
    return urls;
}

Clip ClipboardHistory::current(const Clip &clip) const
{
    // Callers may hold an older copy of the clip; the one in the history has the present title,
    // tags and paths. A clip no longer there is used as given.
    const auto it = std::find_if(m_clips.cbegin(), m_clips.cend(), [&](const Clip &c) { return c.id == clip.id; });
    return it != m_clips.cend() ? *it : clip;
}

void ClipboardHistory::copy(const Clip &clip)
{
    const Clip latest = current(clip);
    const QList<QUrl> files = latest.kind == ClipKind::file ? fileURLs(latest) : QList<QUrl>();
    ClipPasteboardWriter::write(latest, imageURL(latest), files, *m_board);
    // Does nothing when the clip has left the history meanwhile; the clipboard is written all the
    // same.
    markUsed(latest.id);
}

void ClipboardHistory::copyAsPlainText(const Clip &clip)
{
    const Clip latest = current(clip);
    ClipPasteboardWriter::writeText(ClipPasteboardWriter::plainText(latest), *m_board);
    markUsed(latest.id);
}

QString ClipboardHistory::merge(const QList<QUuid> &ids)
{
    // A set, so an id given twice counts once. The texts follow the order of the history and not
    // of ids: with ids old, new the result is new, line break, old. The merged clips are not
    // marked as used.
    const QSet<QUuid> wanted(ids.begin(), ids.end());
    QStringList texts;
    for (const Clip &clip : std::as_const(m_clips)) {
        if (!wanted.contains(clip.id))
            continue;
        const QString text = ClipPasteboardWriter::plainText(clip);
        if (!text.isEmpty())
            texts.append(text);
    }
    const QString merged = texts.join(QLatin1Char('\n'));
    ClipPasteboardWriter::writeText(merged, *m_board);
    return merged;
}

void ClipboardHistory::markUsed(const QUuid &id)
{
    const auto it = std::find_if(m_clips.cbegin(), m_clips.cend(), [&](const Clip &c) { return c.id == id; });
    if (it == m_clips.cend())
        return;
    // Changed on a copy, which putFirst then puts in place of the old entry at the front.
    Clip used = *it;
    used.lastUsedAt = m_clock.now();
    ++used.useCount;
    putFirst(used);
    scheduleSave();
}

void ClipboardHistory::update(const QSet<QUuid> &ids, const std::function<void(Clip &)> &change)
{
    // The callback changes clips in place and must not add or remove any, as the loop is walking
    // the list. Snapshots already handed to the queue stay as they were, because a QList detaches
    // before it is written to.
    for (Clip &clip : m_clips) {
        if (ids.contains(clip.id))
            change(clip);
    }
    // One signal and one scheduled save for the whole set of ids, also when no clip matched.
    Q_EMIT clipsChanged();
    scheduleSave();
}

void ClipboardHistory::updateTag(const QUuid &id, const std::function<void(ClipTag &)> &change)
{
    for (ClipTag &tag : m_tags) {
        if (tag.id == id)
            change(tag);
    }
    Q_EMIT tagsChanged();
    scheduleSave();
}

void ClipboardHistory::setPinned(const QSet<QUuid> &ids, bool pinned)
{
    update(ids, [pinned](Clip &clip) { clip.isPinned = pinned; });
}

void ClipboardHistory::setTitle(const QUuid &id, const std::optional<QString> &title)
{
    // A missing title and one of white space alone both end up empty and clear the clip's title.
    const QString trimmed = title ? ClipText::trimmed(*title) : QString();
    update({id}, [&trimmed](Clip &clip) {
        if (trimmed.isEmpty())
            clip.title.reset();
        else
            clip.title = trimmed;
    });
}

void ClipboardHistory::setOCRText(const QUuid &id, const QString &text)
{
    update({id}, [&text](Clip &clip) { clip.ocrText = text; });
}

void ClipboardHistory::remove(const std::function<bool(const Clip &)> &condition)
{
    QList<Clip> kept;
    QList<Clip> removed;
    // One pass splits the list and keeps the order on both sides; the condition is true for clips
    // that go.
    for (const Clip &clip : std::as_const(m_clips))
        (condition(clip) ? removed : kept).append(clip);
    // Without a match there is no signal and no save, so trim and purgeExpired can call this as
    // often as they like.
    if (removed.isEmpty())
        return;
    if (m_storage) {
        // A picture goes only with the last clip that names it.
        const QSet<QString> stillNamed = imageFileNames(kept);
        for (const QString &name : imageFileNames(removed)) {
            if (!stillNamed.contains(name))
                m_storage->deleteImage(name);
        }
    }
    m_clips = std::move(kept);
    Q_EMIT clipsChanged();
    scheduleSave();
}

void ClipboardHistory::deleteClips(const QSet<QUuid> &ids)
{
    remove([&ids](const Clip &clip) { return ids.contains(clip.id); });
}

void ClipboardHistory::clearUnpinned()
{
    // The saved clips are not here yet while loading; the flag makes takeLoaded drop their
    // unpinned ones too.
    m_clearedWhileLoading = m_clearedWhileLoading || m_isLoading;
    remove([](const Clip &clip) { return !clip.isPinned; });
}

void ClipboardHistory::purgeExpired(const QDateTime &now)
{
    // The expiry moment itself counts as expired: a clip due at 10:00 goes at 10:00. Pinning keeps
    // a clip beyond its expiry.
    remove([&now](const Clip &clip) { return !clip.isPinned && clip.expiresAt && *clip.expiresAt <= now; });
}

void ClipboardHistory::trim()
{
    // A limit of zero or less still leaves room for one clip.
    const qsizetype bound = std::max(m_limit, 1);
    if (m_clips.size() <= bound)
        return;
    // Pinned clips count towards the bound but are passed over. With limit 3 and A, B (pinned), C,
    // D (pinned), E, the excess is 2: from the end E is taken, D skipped, C taken, leaving A, B,
    // D. With too few unpinned clips the list stays above the limit.
    qsizetype excess = m_clips.size() - bound;
    QSet<QUuid> oldest;
    for (auto it = m_clips.crbegin(); it != m_clips.crend() && excess > 0; ++it) {
        if (!it->isPinned) {
            oldest.insert(it->id);
            --excess;
        }
    }
    remove([&oldest](const Clip &clip) { return oldest.contains(clip.id); });
}

ClipTag ClipboardHistory::createTag(const QString &name, ShelfColor color)
{
    ClipTag tag{QUuid::createUuid(), ClipText::trimmed(name), color};
    m_tags.append(tag);
    Q_EMIT tagsChanged();
    scheduleSave();
    return tag;
}

void ClipboardHistory::renameTag(const QUuid &id, const QString &name)
{
    const QString trimmed = ClipText::trimmed(name);
    // A blank name is refused and the tag keeps the one it has.
    if (trimmed.isEmpty())
        return;
    updateTag(id, [&trimmed](ClipTag &tag) { tag.name = trimmed; });
}

void ClipboardHistory::recolorTag(const QUuid &id, ShelfColor color)
{
    updateTag(id, [color](ClipTag &tag) { tag.color = color; });
}

void ClipboardHistory::deleteTag(const QUuid &id)
{
    m_tags.removeIf([&id](const ClipTag &tag) { return tag.id == id; });
    Q_EMIT tagsChanged();
    bool touched = false;
    // The |= evaluates removeAll for each clip; a short-circuiting || would stop cleaning up after
    // the first clip that had the tag.
    for (Clip &clip : m_clips)
        touched |= clip.tagIDs.removeAll(id) > 0;
    if (touched)
        Q_EMIT clipsChanged();
    scheduleSave();
}

void ClipboardHistory::toggleTag(const QUuid &tagID, const QSet<QUuid> &clipIDs)
{
    // Decided for the whole selection before any clip changes. If A has the tag and B has not,
    // both have it afterwards; the next call takes it from both.
    const bool adding = std::any_of(m_clips.cbegin(), m_clips.cend(), [&](const Clip &clip) {
        return clipIDs.contains(clip.id) && !clip.tagIDs.contains(tagID);
    });
    update(clipIDs, [&](Clip &clip) {
        // Removed in both cases, so that adding never leaves the tag on a clip twice.
        clip.tagIDs.removeAll(tagID);
        if (adding)
            clip.tagIDs.append(tagID);
    });
}

void ClipboardHistory::scheduleSave()
{
    if (!m_storage)
        return;
    // Until the saved history is in, a save would write only what happened meanwhile.
    if (m_isLoading) {
        m_saveAfterLoad = true;
        return;
    }
    // The state is read when the timer fires and not now, so changes made until then are in the
    // same save.
    m_saveTimer.start();
}

bool ClipboardHistory::flush(QDeadlineTimer deadline)
{
    // Blocks the calling thread until the present state is on disk or the deadline passes. True
    // means it was written or that there is no folder to write to; each failure is logged and
    // gives false.
    if (m_isLoading) {
        if (!finishedBy(m_loading, deadline)) {
            qCWarning(lcClipboard, "The saved clipboard history was still being read: not saved");
            return false;
        }
        // Called directly, as the watcher's signal needs the event loop, which does not run during
        // this wait. When that signal arrives later, it finds the loading done.
        finishLoading();
        if (m_isLoading)
            return false; // dropped unread
    }
    // The saved state never names a picture that is not on disk yet.
    for (const QFuture<std::optional<QString>> &write : std::as_const(m_imageWrites)) {
        if (!finishedBy(write, deadline)) {
            qCWarning(lcClipboard, "A copied image was still being written: the clipboard history was not saved");
            return false;
        }
    }
    // Cleared before the loop below, or the last finishImageWrite would start a background save of
    // its own and the state would be written twice.
    m_saveAfterImages = false;
    while (!m_imageWrites.isEmpty())
        finishImageWrite(m_imageWrites.constBegin().key());
    // Only after the pictures are dealt with: a failed one removes its clip, and that starts the
    // timer again.
    m_saveTimer.stop();
    if (!m_storage)
        return true;
    // On the queue, after a save still being written, so that it never overwrites this one.
    const QFuture<std::optional<QString>> saving = m_saving =
        m_writes.run([storage = *m_storage, state = snapshot()]() -> std::optional<QString> {
            try {
                storage.save(state);
                return std::nullopt;
            } catch (const AppError &error) {
                return error.message();
            }
        });
    // When time runs out, the job stays on the queue with its own copy of the state and storage;
    // only the waiting ends.
    if (!finishedBy(saving, deadline)) {
        qCWarning(lcClipboard, "The clipboard history was still being saved when the time to quit was up");
        return false;
    }
    // Checked before reading the result, as a cancelled future has none to give.
    if (!hasResult(saving)) {
        qCWarning(lcClipboard, "The clipboard history was not saved: its queue has shut down");
        return false;
    }
    if (const std::optional<QString> problem = saving.result()) {
        qCWarning(lcClipboard, "Could not save clipboard history: %s", qUtf8Printable(*problem));
        return false;
    }
    return true;
}
