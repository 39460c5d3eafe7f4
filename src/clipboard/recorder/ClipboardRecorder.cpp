/*
 * Watches a change count on a timer and carries each new copy through one coroutine: formats,
 * source application, the bytes of one format, a candidate, then the history. Everything here runs
 * on one thread and interleaves only at co_await, so after a wait the coroutine must check that
 * the recorder still exists before it touches a member. The generation number tells it whether
 * recording was stopped or restarted meanwhile, and m_reading keeps poll() from starting a second
 * read during the first. A recorded picture goes on to text recognition, and a second timer
 * removes expired clips on its own schedule.
 */
#include "clipboard/recorder/ClipboardRecorder.h"

#include "clipboard/engine/ClipboardHistory.h"
#include "clipboard/recorder/ClipPasteboardCandidates.h"
#include "platform/core/Clock.h"
#include "platform/core/Logging.h"
#include "platform/desktop/PasteboardReader.h"
#include "platform/x11/SelectionReader.h"
#include "platform/x11/SelectionWatcher.h"
#include "platform/x11/SourceApps.h"

#include <QCoro/QCoroFuture>
#include <QPointer>
#include <QScopeGuard>

#include <algorithm>
#include <cmath>

QString ClipboardRecorder::sourceType()
{
    return QStringLiteral("org.nspasteboard.source");
}

ClipboardRecorder::ClipboardRecorder(ClipboardHistory &history, SelectionWatcher &changes, SelectionReader &reader,
                                     const SourceApps &apps, Clock &clock, WorkerPool &textRecognition,
                                     std::chrono::milliseconds interval, QObject *parent)
    : QObject(parent), m_history(history), m_changes(changes), m_reader(reader), m_apps(apps), m_clock(clock),
      m_ocr(textRecognition), m_pollTimer(clock), m_purgeTimer(clock), m_lastChangeCount(changes.changeCount())
{
    m_pollTimer.setInterval(interval);
    m_purgeTimer.setInterval(purgeInterval);
    connect(&m_pollTimer, &ClockTimer::timeout, this, [this] {
        m_pollTimer.start();
        poll();
    });
    connect(&m_purgeTimer, &ClockTimer::timeout, this, &ClipboardRecorder::purge);
    // A clip with an expiry date can arrive or go while recording is off, so the purge timer
    // follows the history as well as start() and stop().
    connect(&m_history, &ClipboardHistory::clipsChanged, this, &ClipboardRecorder::updatePurgeTimer);
    updatePurgeTimer();
}

ClipboardRecorder::~ClipboardRecorder() = default;

void ClipboardRecorder::start()
{
    // Raises the generation first, so a read begun in the earlier run can't record into this one.
    stop();
    m_lastChangeCount = m_changes.changeCount();
    m_running = true;
    m_history.purgeExpired(m_clock.now());
    m_pollTimer.start();
    // The purge timer starts anew with the recording, so the next purge is a full period away.
    m_purgeTimer.stop();
    updatePurgeTimer();
}

void ClipboardRecorder::stop()
{
    // A read in flight isn't interrupted: it finds the number changed after its current wait and
    // returns. Until then m_reading stays set and holds new polls back, even after a quick
    // restart.
    ++m_generation;
    m_running = false;
    m_pollTimer.stop();
    updatePurgeTimer();
}

void ClipboardRecorder::poll()
{
    if (!m_running || m_reading)
        return; // a copy still being read: the next check after it sees the newest count
    // Two copies between two checks move the count twice but give one read, of the newest
    // contents.
    const quint64 count = m_changes.changeCount();
    if (count == m_lastChangeCount)
        return;
    // Taken before anything is read, so that a copy skipped or unreadable is not looked at again.
    m_lastChangeCount = count;
    // The returned task is dropped: a QCoro task runs at once up to its first wait, so m_reading
    // is set before poll() returns, and the coroutine goes on without the task object.
    read(m_generation);
}

std::chrono::milliseconds ClipboardRecorder::remaining(double deadline) const
{
    // Rounded up, so that a rest of 0.3 ms still counts as 1 ms and not as expired: a deadline of
    // 12.0 at uptime 10.4996 leaves 1500.4, hence 1501 ms. Past the deadline the negative rest
    // becomes 0.
    const double left = std::ceil((deadline - m_clock.uptime()) * 1000.0);
    return std::chrono::milliseconds(std::max<qint64>(0, qint64(left)));
}

QCoro::Task<> ClipboardRecorder::read(quint64 generation)
{
    QPointer<ClipboardRecorder> self(this);
    m_reading = true;
    const auto finish = qScopeGuard([self] {
        if (self)
            self->m_reading = false;
    });
    // One deadline for all requests together: when the formats take 0.5 s and the source id 0.3 s,
    // about 1200 ms are left for the data.
    const double deadline = m_clock.uptime() + std::chrono::duration<double>(readTimeout).count();
    // The window in front now, before the owner is asked anything: it is most likely the one copied from.
    const std::optional<SourceApp> front = m_apps.activeApp();

    const std::optional<QStringList> offered = co_await m_reader.formats(readTimeout);
    // The order matters: m_generation is a member and may be read only once `self` is known to be
    // alive.
    if (!self || generation != m_generation)
        co_return;
    if (!offered) {
        qCDebug(lcClipboard, "The clipboard's owner gave no formats in time; the copy is left out");
        co_return;
    }
    // Checked before any data is requested, so a copy marked by just one of these types is dropped
    // with its contents unread.
    const QStringList &privateTypes = PasteboardReader::privateTypes();
    if (std::any_of(privateTypes.cbegin(), privateTypes.cend(),
                    [&offered](const QString &type) { return offered->contains(type); })) {
        qCDebug(lcClipboard, "Skipped a private or Kavvo-made clipboard copy");
        co_return;
    }

    std::optional<QString> bundleID;
    std::optional<QString> sourceName;
    if (offered->contains(sourceType())) {
        const std::optional<QByteArray> named = co_await m_reader.data(sourceType(), remaining(deadline));
        if (!self || generation != m_generation)
            co_return;
        // No answer and a blank answer both end as an empty id, which leaves the choice to the
        // window in front.
        const QString id = named ? QString::fromUtf8(*named).trimmed() : QString();
        if (!id.isEmpty()) {
            bundleID = id;
            sourceName = m_apps.name(id);
        }
    }
    // An id named by the owner wins as a whole: if no name is found for it, the front window's
    // name isn't put beside it.
    if (!bundleID && front) {
        if (!front->id.isEmpty())
            bundleID = front->id;
        if (!front->name.isEmpty())
            sourceName = front->name;
    }

    const std::optional<QString> format = ClipPasteboardCandidates::chosenFormat(*offered);
    if (!format)
        co_return;
    const std::chrono::milliseconds left = remaining(deadline);
    std::optional<QByteArray> bytes;
    // With the time used up no request is made, and the copy is left out like one whose owner
    // didn't answer.
    if (left.count() > 0) {
        bytes = co_await m_reader.data(*format, left);
        if (!self || generation != m_generation)
            co_return;
    }
    if (!bytes) {
        qCDebug(lcClipboard, "The clipboard's owner gave no \"%s\" data in time; the copy is left out",
                qPrintable(*format));
        co_return;
    }
    // Pictures other than PNG are converted on a worker thread.
    const QFuture<std::optional<ClipCandidate>> converting = ClipPasteboardCandidates::candidateLater(*format, *bytes);
    const std::optional<ClipCandidate> candidate = co_await converting;
    if (!self || generation != m_generation)
        co_return;
    // Cleared before the history is awaited, so the next poll can take up a new copy while a long
    // text is still being recorded.
    m_reading = false;
    if (!candidate)
        co_return;

    // A long text becomes its clip on a worker thread; anything else is recorded at once.
    const QList<ClipCandidate> candidates{*candidate};
    // The generation no longer counts after this wait: a stop() during it doesn't hold back the
    // signal.
    const std::optional<Clip> clip = co_await m_history.recordLater(candidates, bundleID, sourceName);
    if (!self || !clip)
        co_return;
    // A slot may delete the recorder, hence the second look at `self` below.
    Q_EMIT recorded(*clip);
    if (!self)
        co_return;
    // The same record may have trimmed the new clip away at once (a full history of pinned clips).
    const QList<Clip> &clips = m_history.clips();
    const bool kept = std::any_of(clips.cbegin(), clips.cend(), [&clip](const Clip &c) { return c.id == clip->id; });
    if (kept && clip->kind == ClipKind::image && !clip->ocrText)
        recognizeText(*clip);
}

// Takes the clip by value: the coroutine outlives the caller's variable, and its frame needs a
// copy of its own.
QCoro::Task<> ClipboardRecorder::recognizeText(Clip clip)
{
    if (!m_history.storage() || !clip.imageFileName)
        co_return;
    const std::optional<QUrl> file = m_history.imageURL(clip);
    if (!file)
        co_return;
    QPointer<ClipboardRecorder> self(this);
    QPointer<ClipboardHistory> history(&m_history);
    // Counted only after the early exits above; each later return with a living recorder has to
    // lower the count again.
    ++m_recognitions;
    // The picture's file is still being written on the history's worker.
    const std::optional<QString> unsaved = co_await m_history.imageWrite(clip.id);
    if (!self)
        co_return;
    if (unsaved || !history) {
        --m_recognitions;
        co_return;
    }
    const OCRService::Outcome outcome = co_await m_ocr.recognize(file->toLocalFile());
    if (!self)
        co_return;
    --m_recognitions;
    // An outcome that is neither text nor a failure leaves the clip as it is, without a log line.
    if (outcome.kind == OCRService::Outcome::Kind::text && history)
        history->setOCRText(clip.id, outcome.value);
    else if (outcome.kind == OCRService::Outcome::Kind::failed)
        qCWarning(lcClipboard, "Clip OCR failed: %s", qPrintable(outcome.value));
}

void ClipboardRecorder::updatePurgeTimer()
{
    const QList<Clip> &clips = m_history.clips();
    const bool expiring = std::any_of(clips.cbegin(), clips.cend(), [](const Clip &clip) { return clip.expiresAt; });
    // A timer already running is left alone: starting it again on every change would let clips
    // arriving each 10 s put off the 30 s purge for good.
    if (!m_running && !expiring)
        m_purgeTimer.stop();
    else if (!m_purgeTimer.isActive())
        m_purgeTimer.start();
}

void ClipboardRecorder::purge()
{
    m_history.purgeExpired(m_clock.now());
    updatePurgeTimer();
}
