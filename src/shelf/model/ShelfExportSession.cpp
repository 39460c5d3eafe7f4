/*
 * Estimates the output sizes of a shelf's files and exports its items into results that can be
 * saved, mailed or dragged. refreshEstimates() starts runEstimates(), whose results go through
 * keepEstimate() and are merged in batches by storeKeptEstimates(). exportItems() moves the phase
 * from collecting through exporting to ready, or back to collecting with an error message. The
 * long operations are coroutines during which the session may be destroyed or its items changed,
 * so they hold a QPointer to it and test that after waiting, before they touch a member again.
 */
#include "shelf/model/ShelfExportSession.h"

#include "platform/core/AppError.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/Logging.h"
#include "platform/core/PathRules.h"
#include "platform/desktop/DesktopServices.h"
#include "platform/desktop/FolderChooser.h"
#include "platform/fs/Bookmark.h"
#include "shelf/model/ShelfExportError.h"
#include "shelf/model/ShelfExportNames.h"
#include "shelf/model/ShelfItemList.h"
#include "shelf/model/ShelfServices.h"
#include "shelf/model/ShelfShareError.h"
#include "shelf/model/Webloc.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>
#include <QPointer>

#include <algorithm>
#include <utility>

namespace {

bool isFileItem(const ShelfItem &item)
{
    return item.content.kind == ShelfItem::Content::Kind::file;
}

QString linkName(const ShelfItem &item)
{
    if (const std::optional<QString> name = ShelfExportNames::safeName(item.customName))
        return *name;
    QString host = item.content.url.host(QUrl::FullyEncoded);
    host.remove(QStringLiteral("www."));
    host.remove(QLatin1Char('/'));
    return host.isEmpty() ? QStringLiteral("Link") : host;
}

} // namespace

// Keeps a reference to the list, not a copy, so the list must outlive the session.
ShelfExportSession::ShelfExportSession(const ShelfItemList &items, QObject *parent) : QObject(parent), m_items(items)
{ }

ShelfExportSession::~ShelfExportSession() = default;

// MARK: properties

void ShelfExportSession::setPreset(const ExportPreset &preset)
{
    if (m_preset == preset)
        return;
    // Stored before the refresh, which reads m_preset. The comparison above keeps an unchanged
    // preset from throwing away finished estimates.
    m_preset = preset;
    Q_EMIT presetChanged();
    refreshEstimates();
}

void ShelfExportSession::setZipResults(bool zip)
{
    if (m_zipResults == zip)
        return;
    m_zipResults = zip;
    Q_EMIT zipResultsChanged();
}

void ShelfExportSession::setEstimates(const QHash<QUuid, ExportEstimate> &estimates)
{
    if (m_estimates == estimates)
        return;
    m_estimates = estimates;
    Q_EMIT estimatesChanged();
}

void ShelfExportSession::setPhase(const Phase &phase)
{
    if (m_phase == phase)
        return;
    m_phase = phase;
    Q_EMIT phaseChanged();
}

void ShelfExportSession::setResults(const QList<QUrl> &results)
{
    if (m_results == results)
        return;
    m_results = results;
    Q_EMIT resultsChanged();
}

void ShelfExportSession::setErrorMessage(const std::optional<QString> &message)
{
    if (m_errorMessage == message)
        return;
    m_errorMessage = message;
    Q_EMIT errorMessageChanged();
}

// Works on a copy and hands it to setEstimates(), so that observers hear of the removal once, and
// only if an id had an estimate. Results still waiting in m_keptEstimates are left there;
// storeKeptEstimates() drops those whose item has gone.
void ShelfExportSession::forgetEstimates(const QSet<QUuid> &ids)
{
    QHash<QUuid, ExportEstimate> estimates = m_estimates;
    for (const QUuid &id : ids)
        estimates.remove(id);
    setEstimates(estimates);
    if (!(m_failedEstimates & ids).isEmpty()) {
        m_failedEstimates -= ids;
        Q_EMIT failedEstimatesChanged();
    }
}

void ShelfExportSession::clearEstimates()
{
    setEstimates({});
    if (!m_failedEstimates.isEmpty()) {
        m_failedEstimates.clear();
        Q_EMIT failedEstimatesChanged();
    }
}

// A running export is left alone: it works on its own snapshot of the items and sets the phase
// itself when it ends.
void ShelfExportSession::leaveReady()
{
    if (m_phase.kind != Phase::Kind::ready)
        return;
    setPhase(Phase::collecting());
    setResults({});
}

// MARK: estimates

void ShelfExportSession::refreshEstimates()
{
    // Jobs of the previous refresh share this flag, so it is set and then let go, never reset to
    // false: the next refresh gets a flag of its own.
    if (m_estimateCancel)
        m_estimateCancel->store(true);
    m_estimateCancel.reset();
    // Raised even when nothing will be estimated below, so that late results of the previous
    // refresh no longer match and are dropped.
    const quint64 generation = ++m_estimateGeneration;

    // The URLs are shared, not converted: a path is made only as its file is handed over.
    // Without services nothing is estimated, and the items need not be gone through.
    QList<QPair<QUuid, QUrl>> pairs;
    if (m_services) {
        pairs.reserve(m_items.size());
        for (const ShelfItem &item : m_items.items()) {
            if (isFileItem(item))
                pairs.append({item.id, item.content.url});
        }
    }
    // Results of the previous refresh may still wait for their queued store. That call then finds
    // the list empty and returns, or stores only what the new refresh has kept.
    m_keptEstimates.clear();
    setEstimates({});
    if (!m_failedEstimates.isEmpty()) {
        m_failedEstimates.clear();
        Q_EMIT failedEstimatesChanged();
    }
    if (pairs.isEmpty() || !m_services)
        return;
    m_estimateCancel = std::make_shared<std::atomic_bool>(false);
    // The task is not awaited: a QCoro task runs at once up to its first suspension and then goes
    // on from the event loop by itself.
    runEstimates(generation, pairs, m_preset, m_estimateCancel);
}

namespace {

// How many files are handed to the estimates per turn of the event loop.
constexpr size_t kEstimateSlice = 32;

} // namespace

// The parameters are taken by value because they must live in the coroutine across its
// suspensions. The preset is therefore the same for all files of one refresh.
QCoro::Task<> ShelfExportSession::runEstimates(quint64 generation, QList<QPair<QUuid, QUrl>> pairs,
                                               ExportPreset preset, std::shared_ptr<std::atomic_bool> cancelled)
{
    QPointer<ShelfExportSession> self(this);
    ShelfServices *services = m_services;
    // Every file is handed to the service, so that its pool never runs dry, in slices with
    // a return to the event loop between them: handing over a thousand files at once would hold
    // the GUI thread for a long moment. A newer refresh cancels the ones that have not begun and
    // hands over no more. Results are taken in shelf order.
    std::vector<QCoro::Task<std::optional<ExportEstimate>>> running;
    running.reserve(static_cast<size_t>(pairs.size()));
    for (const auto &pair : std::as_const(pairs)) {
        // With 70 files it pauses after 32 and after 64. The test for empty is needed because 0 is
        // a multiple of 32 too.
        if (!running.empty() && running.size() % kEstimateSlice == 0) {
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
            // Leaves only the handing over; the tasks already running are still awaited below.
            if (!self || self->m_estimateGeneration != generation)
                break;
        }
        running.push_back(services->estimate(pair.second.toLocalFile(), preset, cancelled));
    }

    // Counts over the running tasks, which can be fewer than the pairs after an early break. Task
    // i belongs to pair i, so both lists must stay in the same order.
    for (qsizetype i = 0; i < qsizetype(running.size()); ++i) {
        std::optional<ExportEstimate> estimate;
        bool failed = false;
        // Caught for each file, so that one unreadable file doesn't end the refresh for the rest.
        try {
            estimate = co_await std::move(running[static_cast<size_t>(i)]);
        } catch (const std::exception &error) {
            failed = true;
            qCDebug(lcShelf, "estimate failed: %s", error.what());
        }
        // A stale refresh never overwrites a newer one.
        if (!self || self->m_estimateGeneration != generation)
            continue;
        // An empty result without an exception is neither stored nor counted as failed, which
        // leaves the item unsettled.
        if (estimate || failed)
            self->keepEstimate(pairs.at(i).first, estimate);
    }
}

void ShelfExportSession::keepEstimate(const QUuid &id, const std::optional<ExportEstimate> &estimate)
{
    // Results that arrive in one turn make one change of the model: views repaint and totals are
    // summed once per turn, not once per file.
    if (m_keptEstimates.isEmpty())
        QMetaObject::invokeMethod(this, &ShelfExportSession::storeKeptEstimates, Qt::QueuedConnection);
    // Appended after the test above, as an empty list is the sign that no store is queued for
    // these results: three results in one turn queue one call.
    m_keptEstimates.append({id, estimate});
}

void ShelfExportSession::storeKeptEstimates()
{
    // Emptied before any signal goes out, so that a result kept from now on queues a store of its
    // own.
    const QList<QPair<QUuid, std::optional<ExportEstimate>>> kept = std::exchange(m_keptEstimates, {});
    if (kept.isEmpty())
        return;
    // An item that left meanwhile is not filled in.
    QSet<QUuid> onShelf;
    // A set built once spares a search through the whole item list for every result.
    onShelf.reserve(m_items.size());
    for (const ShelfItem &item : m_items.items())
        onShelf.insert(item.id);
    bool estimated = false;
    bool failed = false;
    for (const auto &[id, estimate] : kept) {
        if (!onShelf.contains(id))
            continue;
        if (estimate) {
            const auto known = m_estimates.constFind(id);
            // An estimate equal to the known one is no change and raises no signal.
            if (known == m_estimates.cend() || !(*known == *estimate)) {
                m_estimates.insert(id, *estimate);
                estimated = true;
            }
        } else {
            m_failedEstimates.insert(id);
            failed = true;
        }
    }
    // Signals wait until the whole batch is stored, so observers see both members complete.
    if (estimated)
        Q_EMIT estimatesChanged();
    if (failed)
        Q_EMIT failedEstimatesChanged();
}

qint64 ShelfExportSession::totalOriginalBytes() const
{
    qint64 total = 0;
    // Goes through the items rather than the estimates, so an estimate whose item is no longer
    // listed doesn't count.
    for (const ShelfItem &item : m_items.items()) {
        if (isFileItem(item))
            total += m_estimates.value(item.id).originalBytes;
    }
    return total;
}

qint64 ShelfExportSession::totalOutputBytes() const
{
    qint64 total = 0;
    for (const ShelfItem &item : m_items.items()) {
        if (isFileItem(item))
            total += m_estimates.value(item.id).outputBytes;
    }
    return total;
}

// With three files, two estimated and one failed, this is false while estimatesSettled() is true.
// Links and texts are passed over in both.
bool ShelfExportSession::estimatesComplete() const
{
    return std::all_of(m_items.items().cbegin(), m_items.items().cend(),
                       [this](const ShelfItem &item) { return !isFileItem(item) || m_estimates.contains(item.id); });
}

bool ShelfExportSession::estimatesSettled() const
{
    return std::all_of(m_items.items().cbegin(), m_items.items().cend(), [this](const ShelfItem &item) {
        return !isFileItem(item) || m_estimates.contains(item.id) || m_failedEstimates.contains(item.id);
    });
}

// MARK: export

QCoro::Task<> ShelfExportSession::exportItems()
{
    // A snapshot, because the list may change while a file is being prepared; the references taken
    // into it below stay valid across the waits.
    const ShelfItems items = m_items.snapshot();
    if (items.isEmpty())
        co_return;
    QPointer<ShelfExportSession> self(this);
    ShelfServices *services = m_services;
    const qsizetype total = items.size();
    try {
        // Thrown inside the try, so that missing services end in the same error message as a
        // failed write.
        if (!services)
            throw ShelfExportError(ShelfExportError::Kind::cannotWrite, QStringLiteral("export folder"));
        const QString folder = services->makeOutputDirectory();
        setPhase(Phase::exporting(0, static_cast<int>(total)));
        QStringList outputs;
        for (qsizetype i = 0; i < total; ++i) {
            const ShelfItem &item = items.at(i);
            switch (item.content.kind) {
            case ShelfItem::Content::Kind::link: {
                // The name is looked up after the previous output was written, so two links to one
                // host get different files, the second with " 2" in its name.
                const QString target = ShelfExportNames::freeURL(linkName(item) + QStringLiteral(".webloc"), folder);
                Webloc::writeNew(item.content.url, target);
                outputs.append(target);
                break;
            }
            case ShelfItem::Content::Kind::text: {
                const std::optional<QString> custom = ShelfExportNames::safeName(item.customName);
                const QString name = custom ? *custom : ShelfExportNames::fileNameForSnippet(item.content.text);
                const QString target = ShelfExportNames::freeURL(name + QStringLiteral(".txt"), folder);
                if (!AtomicFile::write(target, item.content.text.toUtf8()))
                    throw ShelfExportError(ShelfExportError::Kind::cannotWrite, PathRules::lastComponent(target));
                outputs.append(target);
                break;
            }
            case ShelfItem::Content::Kind::file: {
                // Read now: a preset chosen during the export applies to the files not begun.
                QCoro::Task<QString> preparing = services->prepare(item.filePath(), self->m_preset, folder);
                const QString prepared = co_await std::move(preparing);
                // The session was destroyed meanwhile: nothing is left to report to, and the files
                // prepared so far stay in the folder.
                if (!self)
                    co_return;
                // Prepared under the service's own name first and renamed afterwards, since the
                // extension is known only from the output.
                outputs.append(ShelfExportNames::applyName(item.customName, prepared));
                break;
            }
            }
            // Counts finished items: after the second of five this is exporting(2, 5).
            self->setPhase(Phase::exporting(static_cast<int>(i + 1), static_cast<int>(total)));
        }

        QStringList final = outputs;
        // Read only now, so a switch made during the export still counts. A single output is
        // offered as it is.
        if (self->m_zipResults && outputs.size() >= 2) {
            QCoro::Task<QString> zipping =
                services->zip(outputs, QStringLiteral("Shelf ") + ShelfExportNames::stamp(), folder);
            const QString archive = co_await std::move(zipping);
            if (!self)
                co_return;
            final = {archive};
        }
        QList<QUrl> urls;
        for (const QString &path : std::as_const(final))
            urls.append(QUrl::fromLocalFile(path));
        // Results go in before the phase changes, so that whoever reacts to ready finds them in
        // place.
        self->setResults(urls);
        self->setPhase(Phase::ready());
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        // An AppError brings its own wording for the user; other exceptions have only their what()
        // text.
        const auto *appError = dynamic_cast<const AppError *>(&error);
        const QString message = appError ? appError->message() : QString::fromUtf8(error.what());
        qCWarning(lcShelf, "export failed: %s", qPrintable(message));
        self->setPhase(Phase::collecting());
        self->setErrorMessage(message);
    }
}

void ShelfExportSession::showResults(const QList<QUrl> &urls)
{
    // Ignored, so that an empty list can't lead to a ready phase with nothing to hand on.
    if (urls.isEmpty())
        return;
    setResults(urls);
    setPhase(Phase::ready());
}

// Acts in every phase, unlike leaveReady().
void ShelfExportSession::returnToEditing()
{
    setResults({});
    setPhase(Phase::collecting());
}

// MARK: saving to a folder

QCoro::Task<> ShelfExportSession::save(QList<QUrl> urls)
{
    if (urls.isEmpty())
        co_return;
    if (!m_folderChooser)
        co_return;
    QPointer<ShelfExportSession> self(this);
    FolderChooser &chooser = *m_folderChooser;
    FolderChooser::Request request;
    request.prompt = QStringLiteral("Save Here");
    // One file gives "Choose where to save the file.", three give "Choose where to save 3 files."
    request.message = QStringLiteral("Choose where to save ")
        + (urls.size() == 1 ? QStringLiteral("the file") : QStringLiteral("%1 files").arg(urls.size()))
        + QLatin1Char('.');
    QFuture<std::optional<QString>> choosing = chooser.chooseFolder(request);
    const std::optional<QString> folder = co_await choosing;
    // No folder means the user chose none, which ends the save without an error.
    if (!self || !folder || folder->isEmpty())
        co_return;

    // A successful start must be matched by the stop at the end, so the loop below leaves with
    // break, not co_return.
    const bool scoped = Bookmark::startAccessing(*folder);
    ShelfServices *services = self->m_services;
    bool copiedAll = true;
    for (const QUrl &url : std::as_const(urls)) {
        const QString source = url.toLocalFile();
        // Looked up again for every file, so that two sources with the same name don't collide in
        // the folder.
        const QString target = ShelfExportNames::freeURL(PathRules::lastComponent(source), *folder);
        // Holds the error until the session is known to exist still; only then can its message be
        // set.
        std::optional<ShelfExportError> failure;
        if (!services) {
            failure = ShelfExportError(ShelfExportError::Kind::cannotWrite, PathRules::lastComponent(source));
        } else {
            try {
                QCoro::Task<> copying = services->copy(source, target);
                co_await std::move(copying);
            } catch (const ShelfExportError &error) {
                failure = error;
            }
        }
        if (!self)
            break;
        if (failure) {
            // The first failure ends the save. Files copied before it stay, and the folder is not
            // revealed.
            self->setErrorMessage(failure->message());
            copiedAll = false;
            break;
        }
    }
    if (self && copiedAll && self->m_desktop)
        self->m_desktop->reveal({*folder});
    if (scoped)
        Bookmark::stopAccessing(*folder);
}

// `desktop` is used only before the wait, so it need not outlive the call that starts the mail.
// The URLs must be local files, as they are handed on as paths.
QCoro::Task<> ShelfExportSession::email(QList<QUrl> urls, DesktopServices &desktop)
{
    if (urls.isEmpty())
        co_return;
    QStringList paths;
    for (const QUrl &url : std::as_const(urls))
        paths.append(url.toLocalFile());
    QPointer<ShelfExportSession> self(this);
    QFuture<bool> composing = desktop.composeEmail(paths);
    const bool tookThem = co_await composing;
    if (self && !tookThem)
        self->setErrorMessage(ShelfShareError(ShelfShareError::Kind::noMailProgram).message());
}
