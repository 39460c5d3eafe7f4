#pragma once

#include "clipboard/engine/Clip.h"
#include "clipboard/engine/ClipCandidate.h"
#include "clipboard/engine/ClipFactory.h"
#include "clipboard/engine/ClipQuery.h"
#include "clipboard/engine/ClipSource.h"
#include "clipboard/engine/ClipTag.h"
#include "clipboard/engine/ClipboardHistorySearch.h"
#include "clipboard/engine/ClipboardStorage.h"
#include "clipboard/engine/ShelfItemImport.h"
#include "platform/core/ClockTimer.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPromise>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class Clock;
class Executors;
class SystemClipboard;
class WorkerPool;

// The one store of the clipboard history, on the GUI thread: the clips newest first, the
// user's tags, the limit and the applications whose copies are never recorded. A repeated copy
// of the same content renews the existing clip; the list is kept within the limit (pinned clips
// are exempt), and the whole state is saved 0.5 s after the last change (and at once when the
// application quits). The history's writes (copied pictures' files and saves) run one at a
// time, in order, on a serial queue made for it; the state is saved only once every picture it
// names is on disk. The timed save hands the queue the state as it is (the lists are shared,
// not copied), which encodes and writes it there, so that the GUI thread never waits for a
// save. A long text (a copied log) is made into its clip and folded for search on the CPU
// executor (recordLater()); a search over a large history can run there too
// (resultsLater()). The saved history may be read on the I/O executor
// (Loading::inBackground): the history works from the start, and what it recorded before the
// saved clips arrived is merged with them. Every job owns what it uses: the executors may leave
// one running at quit.
class ClipboardHistory : public QObject
{
    Q_OBJECT

public:
    static constexpr int defaultLimit = 500;
    static constexpr std::chrono::milliseconds saveDelay{500};

    // The data folder's "Clipboard"; nothing when there is no data folder.
    static std::optional<QString> defaultFolder();

    // When the saved history is read.
    enum class Loading {
        // Before the constructor returns.
        now,
        // On a worker thread, taken in on the GUI thread when it is read. Meanwhile the history
        // records, edits and shows what happened since; the saved clips then join those, with
        // no content twice, newest first, within the saved limit (unless one was set
        // meanwhile), and the saved tags and ignored applications join those of meanwhile.
        // Nothing is saved before then: a save asked for meanwhile waits for the merge, and
        // flush() waits for the reading.
        inBackground,
    };

    // Without a folder the history lives in memory only and never touches the disk. With one,
    // the saved history is loaded at once. Copies are dated and saves timed by `clock`; the
    // first form keeps a system clock of its own. The work away from the GUI thread runs on
    // `executors` (a serial queue of its own is made there), which outlive the history.
    ClipboardHistory(const std::optional<QString> &folder, SystemClipboard &board, Executors &executors,
                     QObject *parent = nullptr);
    ClipboardHistory(const std::optional<QString> &folder, SystemClipboard &board, Executors &executors, Clock &clock,
                     QObject *parent = nullptr);
    ClipboardHistory(const std::optional<QString> &folder, SystemClipboard &board, Executors &executors, Clock &clock,
                     Loading loading, QObject *parent = nullptr);
    ~ClipboardHistory() override;

    // True until the saved history, read in the background, was taken in.
    bool isLoading() const { return m_isLoading; }

    const QList<Clip> &clips() const { return m_clips; }
    const QList<ClipTag> &tags() const { return m_tags; }
    int limit() const { return m_limit; }
    const QSet<QString> &ignoredBundleIDs() const { return m_ignoredBundleIDs; }

    // The writing of the clip's picture file: gives nothing once the file is on disk (at once
    // when no write is pending), or the failure's message (the clip is then dropped).
    QFuture<std::optional<QString>> imageWrite(const QUuid &id) const;
    bool hasPendingImageWrites() const { return !m_imageWrites.isEmpty(); }

    // Only publish the change; the operations below schedule their own saves.
    void setClips(const QList<Clip> &clips);
    void setTags(const QList<ClipTag> &tags);
    // Trims the list and schedules a save, also when the value is unchanged.
    void setLimit(int limit);
    // Each change schedules a save; none trims.
    void setIgnoredBundleIDs(const QSet<QString> &bundleIDs);
    void insertIgnoredBundleID(const QString &bundleID);
    void removeIgnoredBundleID(const QString &bundleID);

    // Where the history is saved; nothing for an in-memory history.
    const ClipboardStorage *storage() const { return m_storage ? &*m_storage : nullptr; }
    bool hasPendingSave() const { return m_saveTimer.isActive() || m_saveAfterLoad; }

    // Records one copy: merged into an existing clip with the same content, else a new clip at
    // the front. Nothing when the application is ignored or nothing qualified. A new picture's
    // clip is given at once, naming its file; the file is written afterwards (imageWrite()), and
    // a write that fails drops the clip again.
    std::optional<Clip> record(const QList<ClipCandidate> &candidates, const std::optional<QString> &bundleID = {},
                               const std::optional<QString> &sourceName = {});
    // The same, with a long text (a copied log) made into its clip on a worker thread, so that
    // the GUI thread is not held up: the future gives the recorded clip once it is in the list.
    // Anything else is recorded at once and the future is ready.
    QFuture<std::optional<Clip>> recordLater(const QList<ClipCandidate> &candidates,
                                             const std::optional<QString> &bundleID = {},
                                             const std::optional<QString> &sourceName = {});
    // Texts from this many characters on are made into clips away from the GUI thread.
    static constexpr qsizetype longTextLength = 256 * 1024;

    // Records shelf items as clips, keeping their custom names as titles; the last item given
    // ends up first.
    void importShelfItems(const QList<ShelfItemImport> &items);

    QList<Clip> results(const ClipQuery &query) const;
    // The same matches worked out on the CPU executor over the clips as they are now; the future
    // finishes on the caller's thread (await it with a watcher there). A newer
    // call makes an older one still running stop: its future gives nothing, as does one dropped
    // at shutdown (cancelled).
    QFuture<std::optional<QList<Clip>>> resultsLater(const ClipQuery &query) const;
    // Whether the query is worth searching away from the GUI thread: it has words to look for,
    // and the history is large or holds a long text.
    bool searchesAway(const ClipQuery &query) const;
    // From this many clips on, a search for words runs away from the GUI thread.
    static constexpr qsizetype searchAwayCount = 1000;
    // The applications clips came from, most clips first.
    QList<ClipSource> sources() const;
    std::optional<QUrl> imageURL(const Clip &clip) const;
    // One URL per stored path: the bookmark's file when it resolves, else the stored path.
    QList<QUrl> fileURLs(const Clip &clip);

    // Writes the clip to the clipboard in all its forms and marks it used.
    void copy(const Clip &clip);
    // Writes only the clip's text and marks it used.
    void copyAsPlainText(const Clip &clip);
    // Writes the texts of those clips, in list order and joined by line feeds, as one text.
    QString merge(const QList<QUuid> &ids);

    void setPinned(const QSet<QUuid> &ids, bool pinned);
    void setTitle(const QUuid &id, const std::optional<QString> &title);
    void setOCRText(const QUuid &id, const QString &text);
    void deleteClips(const QSet<QUuid> &ids);
    void clearUnpinned();
    void purgeExpired(const QDateTime &now);

    ClipTag createTag(const QString &name, ShelfColor color);
    void renameTag(const QUuid &id, const QString &name);
    void recolorTag(const QUuid &id, ShelfColor color);
    void deleteTag(const QUuid &id);
    // Adds the tag to every one of the clips when one of them lacks it, else removes it.
    void toggleTag(const QUuid &tagID, const QSet<QUuid> &clipIDs);

    // Writes the state now and cancels a pending save; waits for pictures still being written,
    // and for the saved history still being read (which it merges first). The write runs on the
    // history's queue, after any save still being written, so that none overwrites it.
    void flush() { flush(QDeadlineTimer(QDeadlineTimer::Forever)); }
    // The same, waiting no longer than `deadline` (at quit). True when the state is on disk (or
    // there is no disk). Otherwise nothing newer than the last save is written by then: the
    // saved history is still being read (a save would lose it) or a picture is still being
    // written, and the save stays pending; or the write itself did not end in time, and goes on
    // unwaited (the file it replaces stays whole until it is done).
    bool flush(QDeadlineTimer deadline);

Q_SIGNALS:
    void clipsChanged();
    void tagsChanged();
    void limitChanged();
    void ignoredBundleIDsChanged();
    // The saved history, read in the background, was taken in.
    void loaded();

private:
    ClipboardHistory(const std::optional<QString> &folder, SystemClipboard &board, Executors &executors,
                     std::unique_ptr<Clock> ownClock, Clock *clock, Loading loading, QObject *parent);

    // Takes in the saved history read in the background; nothing once it was taken in.
    void finishLoading();
    // Merges the saved state (none when there is no readable file) with what the history holds.
    void takeLoaded(std::optional<ClipboardStorage::Snapshot> saved);

    void trim();
    void scheduleSave();
    // The save timer's save: put off while pictures are being written, then handed to the
    // history's queue.
    void saveWhenImagesWritten();
    bool holdsLongText() const;
    ClipboardStorage::Snapshot snapshot() const;
    void saveInBackground();
    // Before the history goes (at quit): the pending save is written, or the one the queue is
    // writing is waited for, within the bound of a quit.
    void finishSaving();
    // Takes the outcome of a finished picture write: a failed one drops its clip, a picture no
    // clip names any more (deleted or trimmed meanwhile) goes.
    void finishImageWrite(const QUuid &id);
    void update(const QSet<QUuid> &ids, const std::function<void(Clip &)> &change);
    void updateTag(const QUuid &id, const std::function<void(ClipTag &)> &change);
    void remove(const std::function<bool(const Clip &)> &condition);
    void markUsed(const QUuid &id);
    std::optional<Clip> stored(const Clip &clip, const std::optional<QByteArray> &png);
    // Merges a drafted clip into an existing one with the same content, else stores it; puts it
    // first.
    std::optional<Clip> take(const ClipFactory::Draft &draft);
    // Takes in the drafts of recordLater() that are ready, in the order of their copies.
    void takeDrafts();
    void putFirst(const Clip &clip);
    Clip current(const Clip &clip) const;

    // A long text's copy being made into its clip.
    struct PendingDraft
    {
        QFuture<std::optional<ClipFactory::Draft>> draft;
        std::optional<QString> bundleID;
        std::shared_ptr<QPromise<std::optional<Clip>>> recorded;
    };

    // The executors outlive the history.
    WorkerPool &m_io;
    WorkerPool &m_cpu;
    WorkerPool &m_writes; // the history's serial queue
    QList<Clip> m_clips;
    QList<ClipTag> m_tags;
    int m_limit = defaultLimit;
    QSet<QString> m_ignoredBundleIDs;
    std::optional<ClipboardStorage> m_storage;
    SystemClipboard *m_board;
    const std::unique_ptr<Clock> m_ownClock; // when the caller brings none
    Clock &m_clock;
    ClockTimer m_saveTimer;
    QSet<QString> m_scopedPaths;
    // The folded search texts, kept between searches.
    mutable ClipboardHistorySearch m_search;
    // Picture writes not yet taken in, by clip: each gives its failure's message, or nothing.
    QHash<QUuid, QFuture<std::optional<QString>>> m_imageWrites;
    // The drafts of recordLater() not yet taken in, in the order of their copies.
    QList<PendingDraft> m_drafts;
    bool m_saveAfterImages = false;
    // The last save handed to the queue.
    QFuture<std::optional<QString>> m_saving;
    // The saved history being read, and what happened meanwhile that the merge must know.
    QFuture<std::optional<ClipboardStorage::Snapshot>> m_loading;
    bool m_isLoading = false;
    bool m_saveAfterLoad = false;
    bool m_limitSetWhileLoading = false;
    bool m_clearedWhileLoading = false; // the unpinned saved clips go too
};
