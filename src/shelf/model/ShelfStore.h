#pragma once

#include "domain/ShelfColor.h"
#include "shelf/model/ExportEstimate.h"
#include "shelf/model/ExportPreset.h"
#include "shelf/model/InstantAction.h"
#include "shelf/model/ItemProvider.h"
#include "shelf/model/ShelfExportSession.h"
#include "shelf/model/ShelfItem.h"
#include "shelf/model/ShelfItemList.h"
#include "shelf/model/ShelfKind.h"
#include "shelf/model/ShelfNotice.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class Clock;
class DesktopServices;
class FolderChooser;
class QLocale;
class QTimeZone;
class ShelfInstantActions;
class ShelfSelection;
class ShelfServices;
class WorkerPool;

// The model of one shelf: its name, colour and pin state, and the parts that do the rest, each
// of which a caller that needs only it may take: the ordered items (oldest first, a list model),
// the selection, the export session (preset, estimates, phase, results), the notice and the
// instant actions. The shelf keeps the rules that span the parts (an add that clears the undo
// record and leaves the ready phase, a removal that forgets estimates and selection and can be
// undone in one step) and the shelf file: every assignment of the items is written to it
// (saveFile) except while it is being read back at creation. Given a writer queue, the file is
// encoded and written there from a snapshot of the items, after the writes asked for before it;
// otherwise at once. Its property signals repeat the parts' own. Lives on the GUI thread.
class ShelfStore : public QObject
{
    Q_OBJECT

public:
    using Phase = ShelfExportSession::Phase;
    // What the last removal took away: each item with its position before the removal.
    using Removed = ShelfItemList::Removed;

    // Creates the shelf and reads its items back from saveFile (none: the shelf keeps nothing).
    explicit ShelfStore(const QUuid &id = QUuid::createUuid(), const QString &name = QStringLiteral("Shelf"),
                        ShelfColor color = ShelfColor::graphite, ShelfKind kind = ShelfKind::regular(),
                        bool isPinned = false, std::optional<QString> saveFile = defaultSaveURL(),
                        QObject *parent = nullptr);
    // The same, with its notices timed by `clock` (the first form keeps a system clock of its
    // own).
    ShelfStore(Clock &clock, const QUuid &id, const QString &name, ShelfColor color, ShelfKind kind, bool isPinned,
               std::optional<QString> saveFile, QObject *parent = nullptr);
    ~ShelfStore() override;

    // "Shelf.json" in the app's data folder (created when missing), the file of the older
    // single-shelf version; none when the folder can't be had.
    static std::optional<QString> defaultSaveURL();

    // How long a notice stays, in milliseconds.
    static constexpr int kNoticeDuration = ShelfNotice::kDuration;

    // The parts.
    ShelfItemList &itemList() { return *m_items; }
    const ShelfItemList &itemList() const { return *m_items; }
    ShelfSelection &itemSelection() { return *m_selection; }
    ShelfExportSession &exportSession() { return *m_export; }
    const ShelfExportSession &exportSession() const { return *m_export; }
    ShelfNotice &noticeState() { return *m_notice; }
    ShelfInstantActions &instantActions() { return *m_instant; }

    QUuid id() const { return m_id; }
    ShelfKind kind() const { return m_kind; }
    std::optional<QString> saveURL() const { return m_saveURL; }

    QString name() const { return m_name; }
    void setName(const QString &name);
    ShelfColor color() const { return m_color; }
    void setColor(ShelfColor color);
    bool isPinned() const { return m_isPinned; }
    void setPinned(bool pinned);

    // An optional cap on the number of items, honoured by add(); unset, shelves are unlimited.
    std::optional<int> maxItems() const { return m_maxItems; }
    void setMaxItems(std::optional<int> maxItems);

    // Called after the name, colour or pin state changed.
    const std::function<void()> &onMetadataChange() const { return m_onMetadataChange; }
    void setOnMetadataChange(std::function<void()> callback);

    const ShelfItems &items() const { return m_items->items(); }
    // Stores the list and writes the shelf file, even when the list is unchanged.
    void setItems(const ShelfItems &items);

    const ExportPreset &preset() const { return m_export->preset(); }
    void setPreset(const ExportPreset &preset);
    bool zipResults() const { return m_export->zipResults(); }
    void setZipResults(bool zip);
    const QHash<QUuid, ExportEstimate> &estimates() const { return m_export->estimates(); }
    void setEstimates(const QHash<QUuid, ExportEstimate> &estimates);
    Phase phase() const { return m_export->phase(); }
    void setPhase(const Phase &phase);
    const QList<QUrl> &results() const { return m_export->results(); }
    void setResults(const QList<QUrl> &results);
    std::optional<QString> errorMessage() const { return m_export->errorMessage(); }
    void setErrorMessage(const std::optional<QString> &message);
    std::optional<QUuid> draggingItemID() const { return m_draggingItemID; }
    void setDraggingItemID(const std::optional<QUuid> &id);
    const QSet<QUuid> &selection() const;
    void setSelection(const QSet<QUuid> &selection);
    std::optional<QString> notice() const;
    const QList<Removed> &lastRemoved() const { return m_lastRemoved; }

    // The name trimmed; "Shelf" when that leaves nothing.
    QString displayName() const;
    // The file items in shelf order.
    QList<ShelfItem> files() const;
    // What a drag out hands on: the export results when ready, else the files' URLs.
    QList<QUrl> dragURLs() const;
    bool isEmpty() const { return m_items->isEmpty(); }
    bool canUndoRemove() const { return !m_lastRemoved.isEmpty(); }

    // Appends the items; a file already on the shelf (or earlier in the batch) is dropped,
    // compared by its cleaned path. Links and texts are always added.
    void add(const QList<ShelfItem> &items);
    // Removes the items and remembers them for undoRemove(), with the notice "Removed" or
    // "Removed N". Items not on the shelf are ignored.
    void remove(const QList<ShelfItem> &items);
    void remove(const ShelfItem &item);
    void removeSelected();
    // Puts the last removed items back at their old places (or at the end of a shorter shelf).
    void undoRemove();
    // Updates the selection for a click: Ctrl toggles the item, Shift selects the range from
    // the anchor, a plain click selects only the item (or nothing, when it was the only one).
    void click(const ShelfItem &item, Qt::KeyboardModifiers modifiers);
    void selectAll();
    // Moves the dragged item to the target's place.
    void move(const QUuid &draggedID, const QUuid &targetID);
    // Sets the custom name from typed text; a file keeps its real extension. A name that
    // cleans up to nothing clears the custom name.
    void rename(const QUuid &itemID, const QString &typedName);
    // Replaces a text item's text; a blank text removes the item.
    void updateText(const QUuid &itemID, const QString &text);
    // Empties the shelf. The undo record survives.
    void clear();
    // Opens a file in its default application or a link in the browser; texts do nothing.
    void open(const ShelfItem &item);
    // Shows a one-line notice for kNoticeDuration; a newer one replaces it at once.
    void showNotice(const QString &notice);

    // Where open() goes and save() reveals; nothing is opened or revealed unless set.
    void setDesktopServices(DesktopServices *services)
    {
        m_desktop = services;
        m_export->setDesktopServices(services);
    }
    DesktopServices *desktopServices() const { return m_desktop; }
    // What estimates, exports and extracts text; none unless set.
    void setServices(ShelfServices *services) { m_export->setServices(services); }
    // Where save() asks for its folder; nothing is saved unless set.
    void setFolderChooser(FolderChooser *chooser) { m_export->setFolderChooser(chooser); }
    // The serial queue the shelf file is written on (it must outlive the shelf's writes); none
    // writes it at once. A write that has not begun when the items change again takes the newer
    // items, so a burst of changes is written once after its last change, and what stays on
    // disk is always the items' latest state. A failure sets errorMessage when it comes back.
    void setWriter(WorkerPool *writer) { m_writer = writer; }
    WorkerPool *writer() const { return m_writer; }

    // MARK: intake

    // The items of the providers, one at most per provider, in their order.
    static QList<ShelfItem> items(const QList<ItemProvider> &providers);
    // Adds what the clipboard holds, or shows "Clipboard is empty".
    void addFromPasteboard();

    // MARK: instant actions and copying

    // Reads the dropped providers and runs the action on what they hold; returns at once.
    // Nothing readable shows "Couldn’t read what was dropped".
    void runInstant(InstantAction action, const QList<ItemProvider> &providers);
    // Runs the action on items already read.
    QCoro::Task<> runInstant(InstantAction action, QList<ShelfItem> items);
    // Puts the items on the clipboard, marked as the app's own copy: the URLs of files and
    // links, and the links' and texts' text joined by a blank line. Shows "Copied".
    void copy(const QList<ShelfItem> &items);
    // Copies the selected items, or the last item when nothing is selected.
    void copySelection();

    // MARK: export and estimates

    // Writes prepared copies of every item into a fresh folder and offers them as results
    // (zipped into one archive when zipResults is on and there are two or more). A failure
    // ends it with errorMessage set; what was written stays.
    QCoro::Task<> exportItems();
    // Asks for a folder and copies the files into it under free names, then shows the folder.
    QCoro::Task<> save(QList<QUrl> urls);
    // Hands the files to `desktop`'s mail program for a new message; when none takes them,
    // errorMessage says so.
    QCoro::Task<> email(QList<QUrl> urls, DesktopServices &desktop);
    // Offers the files as results (nothing for an empty list).
    void showResults(const QList<QUrl> &urls);
    // Back to collecting, with no results.
    void returnToEditing();

    // Sum of the sources' and of the outputs' sizes over the file items with an estimate.
    qint64 totalOriginalBytes() const;
    qint64 totalOutputBytes() const;
    // Every file item has an estimate (true without file items).
    bool estimatesComplete() const;
    // File items whose estimate failed in the current refresh: settled, yet without a size.
    const QSet<QUuid> &failedEstimates() const { return m_export->failedEstimates(); }
    // Every file item has an estimate or a failed one: the totals will not change any more.
    bool estimatesSettled() const;

    // A file name (without extension) for a text: the first six words of its first line,
    // without slash, colon, backslash, ? % * | " < >, trimmed of spaces and full stops, at most 60 characters;
    // "Text" when nothing is left.
    static QString fileNameForSnippet(const QString &text);
    // The first of "name", "base 2.ext", "base 3.ext", ... free in `folder`.
    static QString freeURL(const QString &name, const QString &folder);
    // Moves the output to the custom name (its own extension replaced by the output's), under
    // a free name beside it; the path unchanged without a name. Throws ShelfExportError.
    static QString applyName(const std::optional<QString> &name, const QString &output);
    // The date and time of archive names in the locale's order, "/" and ":" replaced, with
    // plain spaces only and no invisible formatting characters.
    static QString stamp(const QDateTime &at, const QTimeZone &zone, const QLocale &locale);
    static QString stamp();

Q_SIGNALS:
    void nameChanged();
    void colorChanged();
    void isPinnedChanged();
    void maxItemsChanged();
    void onMetadataChangeChanged();
    void itemsChanged();
    void presetChanged();
    void zipResultsChanged();
    void estimatesChanged();
    void phaseChanged();
    void resultsChanged();
    void errorMessageChanged();
    void draggingItemIDChanged();
    void selectionChanged();
    void noticeChanged();
    void lastRemovedChanged();
    void failedEstimatesChanged();

private:
    ShelfStore(std::unique_ptr<Clock> ownClock, Clock *clock, const QUuid &id, const QString &name, ShelfColor color,
               ShelfKind kind, bool isPinned, std::optional<QString> saveFile, QObject *parent);

    void setLastRemoved(const QList<Removed> &removed);
    void leaveReadyAfterEdit();
    void persist();
    void restore();
    void reportWriteFailure(const QString &error);
    // Keep m_filePaths in step with the list's rows.
    void countFileRows(int first, int last);
    void uncountFileRows(int first, int last);
    void recountFiles();

    // The items waiting for a queued write, shared with it.
    struct PendingWrite;

    const QUuid m_id;
    const ShelfKind m_kind;
    QString m_name;
    ShelfColor m_color;
    bool m_isPinned;
    std::optional<int> m_maxItems;
    std::function<void()> m_onMetadataChange;
    bool m_isRestoring = false;
    std::optional<QUuid> m_draggingItemID;
    const std::optional<QString> m_saveURL;
    QSet<QString> m_scopedPaths;
    // The cleaned path of each file item by its id, and how many items have each path, kept in
    // step with every edit of the list, so that an add on a large shelf cleans only the new
    // paths.
    QHash<QUuid, QString> m_filePathOf;
    QHash<QString, int> m_filePaths;
    const std::unique_ptr<Clock> m_ownClock; // when the caller brings none
    QList<Removed> m_lastRemoved;
    DesktopServices *m_desktop = nullptr;
    WorkerPool *m_writer = nullptr;
    const std::shared_ptr<PendingWrite> m_pendingWrite;
    // The parts, made in this order and gone in the reverse one: each part only refers to
    // those made before it.
    const std::unique_ptr<ShelfItemList> m_items;
    const std::unique_ptr<ShelfSelection> m_selection;
    const std::unique_ptr<ShelfExportSession> m_export;
    const std::unique_ptr<ShelfNotice> m_notice;
    const std::unique_ptr<ShelfInstantActions> m_instant;
};
