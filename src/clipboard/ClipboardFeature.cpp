/*
 * Connects the clipboard history to the recorder, the hot key, the settings and the shelves. The
 * constructor settles which recorder and key factories are used, but the controller is made later,
 * by the first call of m_controller.get(): a key press, recording or showing the panel. Recording
 * is driven by the stored setting, whose change signal leads to followRecordingSetting(). start()
 * first moves an old clipboard shelf into the history, then records; shutDown() undoes this in the
 * order key, recorder, pending writes.
 */
#include "clipboard/ClipboardFeature.h"

#include "clipboard/ClipboardRecorderFactory.h"
#include "clipboard/engine/ClipCandidate.h"
#include "clipboard/engine/ClipFactory.h"
#include "clipboard/engine/ClipboardStorage.h"
#include "clipboard/engine/ShelfItemImport.h"
#include "clipboard/panel/ClipboardController.h"
#include "clipboard/recorder/ClipboardRecorder.h"
#include "clipboard/views/ClipAppIcons.h"
#include "platform/core/Clock.h"
#include "platform/core/Executors.h"
#include "platform/core/Logging.h"
#include "platform/core/Settings.h"
#include "platform/x11/X11Layers.h"
#include "shelf/model/ShelfKind.h"
#include "shelf/windows/ShelfController.h"

#include <QPointer>
#include <QSet>

namespace {

// Carries over the one field that the item's kind uses, and the custom name for every kind.
ShelfItemImport importOf(const ShelfItem &item)
{
    ShelfItemImport imported;
    switch (item.content.kind) {
    case ShelfItem::Content::Kind::file:
        imported.kind = ShelfItemImport::Kind::file;
        imported.url = item.content.url;
        break;
    case ShelfItem::Content::Kind::link:
        imported.kind = ShelfItemImport::Kind::link;
        imported.url = item.content.url;
        break;
    case ShelfItem::Content::Kind::text:
        imported.kind = ShelfItemImport::Kind::text;
        imported.text = item.content.text;
        break;
    }
    imported.customName = item.customName;
    return imported;
}

// What the history records of the item, as its clips' content key; nothing when it records
// nothing (a blank text, a file that is gone).
std::optional<QString> contentKeyOf(const ShelfItem &item, const QDateTime &now)
{
    ClipCandidate candidate;
    switch (item.content.kind) {
    case ShelfItem::Content::Kind::file:
        candidate = ClipCandidate::fromFiles({item.content.url});
        break;
    case ShelfItem::Content::Kind::link:
        candidate = ClipCandidate::fromLink(item.content.url);
        break;
    case ShelfItem::Content::Kind::text:
        candidate = ClipCandidate::fromText(item.content.text);
        break;
    }
    const std::optional<ClipFactory::Draft> draft = ClipFactory::draft({candidate}, std::nullopt, std::nullopt, now);
    // The draft serves just to get the key. Keys start with their kind, so a text and a link with
    // the same characters don't match each other.
    return draft ? draft->clip.contentKey() : std::nullopt;
}

} // namespace

std::unique_ptr<ClipboardFeature> ClipboardFeature::create(Dependencies dependencies)
{
    return std::unique_ptr<ClipboardFeature>(new ClipboardFeature(std::move(dependencies)));
}

ClipboardFeature::ClipboardFeature(Dependencies dependencies)
    : m_dependencies(std::move(dependencies)), m_controller([this] { return makeController(); })
{
    // A reference to the member, not to the argument: the factories filled in below are stored,
    // and makeController() reads the recorder from there later.
    Dependencies &d = m_dependencies;
    if (d.x11) {
        m_recorders = std::make_unique<ClipboardRecorderFactory>(
            *d.x11, d.clock, d.executors.serialQueue(QStringLiteral("clipboard text recognition")));
        // A factory that was passed in takes precedence over the X server's.
        if (!d.recorder)
            d.recorder = [this](ClipboardHistory &history) { return m_recorders->make(history); };
        if (!d.hotKeys) {
            d.hotKeys = [x11 = d.x11](GlobalHotKey::Handler handler) {
                return x11->createHotKey(ClipboardController::hotKeyCombination.keyCode,
                                         ClipboardController::hotKeyCombination.modifiers, std::move(handler));
            };
        }
    }
    // Without an X server nothing records other applications' copies, and there is no key.
    if (!d.recorder)
        d.recorder = [](ClipboardHistory &) { return std::unique_ptr<ClipboardRecorder>(); };
    if (!d.hotKeys)
        d.hotKeys = [](GlobalHotKey::Handler) { return std::unique_ptr<GlobalHotKey>(); };
    // Needs m_recorders settled first, as the icons borrow its application entries; without X11
    // they get none.
    m_appIcons = std::make_unique<ClipAppIcons>(m_recorders ? &m_recorders->entries() : nullptr);
    // Whoever writes the setting (the settings window, the history's own "Turn On"), recording
    // follows it.
    connect(&d.settings, &Settings::shelfCollectClipboardChanged, this, &ClipboardFeature::followRecordingSetting);
}

// Defined here, where the types the header merely declares are complete. Members go in reverse
// order of declaration, so the controller is destroyed before the icons and the recorder factory
// it uses.
ClipboardFeature::~ClipboardFeature() = default;

std::unique_ptr<ClipboardController> ClipboardFeature::makeController()
{
    Dependencies &d = m_dependencies;
    ClipboardController::Desktop desktop;
    desktop.recorder = d.recorder;
    desktop.activation = d.x11 ? d.x11->windowActivation() : nullptr;
    desktop.appIcons = m_appIcons.get();
    desktop.settings = &d.settings;
    desktop.desktopServices = &d.desktop;
    // Just writes the setting; the change signal then starts the recorder.
    desktop.services.turnOnRecording = [this] { m_dependencies.settings.setShelfCollectClipboard(true); };
    if (ShelfController *shelves = d.shelves) {
        // The panel keeps this function, so the shelves are checked at each call, and a call after
        // they are gone does nothing.
        desktop.services.addToShelf = [shelves = QPointer<ShelfController>(shelves)](const QList<ShelfItem> &items) {
            if (shelves)
                shelves->add(items);
        };
    }
    auto made = std::make_unique<ClipboardController>(d.folder, d.board, d.executors, d.clock, std::move(desktop));
    // Sent before LazyClipboardController has stored the controller. A slot must use the reference
    // it receives: ifMade() is still null, and get() would run the factory a second time.
    Q_EMIT controllerMade(*made);
    return made;
}

void ClipboardFeature::start()
{
    if (m_started)
        return;
    m_started = true;
    // A key that can't be had is left unset without a word.
    const QPointer<ClipboardFeature> self(this);
    // The controller is made by the first press that reaches the handler, not by registering the
    // key.
    m_hotKey = m_dependencies.hotKeys([self] {
        if (self)
            self->m_controller.get().toggle();
    });
    if (m_dependencies.settings.shelfCollectClipboard()) {
        // Comes before recording, so the shelf's older items enter the history ahead of new
        // copies.
        moveClipboardShelf();
        m_controller.get().startRecording();
    }
}

void ClipboardFeature::followRecordingSetting()
{
    if (m_dependencies.settings.shelfCollectClipboard()) {
        ClipboardController &clipboard = m_controller.get();
        // setCollecting() can lead here twice, through the signal and directly; the second call
        // must not start the recorder again.
        if (!clipboard.isRecording())
            clipboard.startRecording();
    } else if (ClipboardController *clipboard = m_controller.ifMade()) {
        clipboard->stopRecording();
    }
}

void ClipboardFeature::setCollecting(bool on)
{
    // Writing the setting starts or stops recording (see followRecordingSetting).
    m_dependencies.settings.setShelfCollectClipboard(on);
    // Called directly as well, so that recording follows even when the setting already had this
    // value and no change is signalled.
    followRecordingSetting();
    if (on)
        m_controller.get().show();
}

bool ClipboardFeature::isCollecting() const
{
    // Asking must not make the controller, which would start reading the history.
    const ClipboardController *clipboard = m_controller.ifMade();
    return clipboard && clipboard->isRecording();
}

SourceApps *ClipboardFeature::sourceApps()
{
    return m_recorders ? m_recorders->apps() : nullptr;
}

void ClipboardFeature::moveClipboardShelf()
{
    ShelfController *shelves = m_dependencies.shelves;
    if (!shelves)
        return;
    ShelfController::Shelf shelf;
    // The first open shelf of the clipboard kind is taken; a further one would stay open.
    for (const ShelfController::Shelf &open : shelves->library().open()) {
        if (open->kind() == ShelfKind::clipboard()) {
            shelf = open;
            break;
        }
    }
    if (!shelf)
        return;
    // One snapshot serves the import, the check and the counts, so all three speak of the same
    // items.
    const ShelfItems items = shelf->items();
    QList<ShelfItemImport> imports;
    for (const ShelfItem &item : items)
        imports.append(importOf(item));
    ClipboardHistory &history = m_controller.get().history();
    history.importShelfItems(imports);

    // The shelf goes only when nothing of it would be lost: the history must keep it on disk,
    // and the saved history must hold every item (the limit trims, blank texts and files that
    // are gone are never recorded).
    const ClipboardStorage *storage = history.storage();
    if (!storage) {
        qCInfo(lcClipboard, "The clipboard shelf stays: the clipboard history is not saved");
        return;
    }
    // Written out and then read back, so the check below compares with what is on disk and not
    // with the history in memory.
    history.flush();
    const std::optional<ClipboardStorage::Snapshot> saved = storage->load();
    if (!saved) {
        qCInfo(lcClipboard, "The clipboard shelf stays: the clipboard history could not be written");
        return;
    }
    QSet<QString> keys;
    for (const Clip &clip : saved->clips) {
        if (const std::optional<QString> key = clip.contentKey())
            keys.insert(*key);
    }
    const QDateTime now = m_dependencies.clock.now();
    qsizetype missing = 0;
    for (const ShelfItem &item : items) {
        // An item without a key counts as missing. With five items, one blank and one trimmed by
        // the limit, missing is 2 and the whole shelf stays, while the items that were imported
        // remain in the history too. Two items with the same content share one key and both count
        // as present.
        const std::optional<QString> key = contentKeyOf(item, now);
        if (!key || !keys.contains(*key))
            ++missing;
    }
    if (missing > 0) {
        qCInfo(lcClipboard, "The clipboard shelf stays: %lld of its %lld item(s) are not in the clipboard history",
               qlonglong(missing), qlonglong(items.size()));
        return;
    }
    qCInfo(lcClipboard, "Moved %lld item(s) of the clipboard shelf into the clipboard history",
           qlonglong(items.size()));
    // The last step, reached once every item has been found in the saved history.
    shelves->discard(shelf);
}

void ClipboardFeature::shutDown(QDeadlineTimer deadline)
{
    // Released first, so that a late press can't open the panel or make a controller during quit.
    m_hotKey.reset();
    if (ClipboardController *clipboard = m_controller.ifMade()) {
        // Stopped before the flush, so the recorder adds no clip after the final write. Without a
        // controller there was no recording and there is nothing to write.
        clipboard->stopRecording();
        clipboard->history().flush(deadline);
    }
}
