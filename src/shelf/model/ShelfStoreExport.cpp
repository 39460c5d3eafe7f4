// Size estimates, export, saving to a folder, e-mail and output naming of ShelfStore.
#include "shelf/model/ShelfStore.h"

#include "platform/core/AtomicFile.h"
#include "platform/core/Logging.h"
#include "platform/core/PathRules.h"
#include "platform/desktop/DesktopServices.h"
#include "platform/desktop/FolderChooser.h"
#include "platform/fs/Bookmark.h"
#include "shelf/model/ShelfExportError.h"
#include "shelf/model/ShelfServices.h"
#include "shelf/model/ShelfShareError.h"
#include "shelf/model/Webloc.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QTimeZone>

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>
#include <utility>

namespace {

bool isFileItem(const ShelfItem &item)
{
    return item.content.kind == ShelfItem::Content::Kind::file;
}

// Control characters (NUL among them), which zip archives refuse, taken out of a name.
QString withoutControls(const QString &name)
{
    QString cleaned;
    cleaned.reserve(name.size());
    for (const QChar c : name) {
        if (c.category() != QChar::Other_Control)
            cleaned.append(c);
    }
    return cleaned;
}

// A custom name as it may become part of an output path: "/", backslashes and control
// characters dropped, so that a name read back from a damaged shelf file can't point outside
// the export folder, nor outside an archive's folder when a Windows extractor reads "\" as a
// separator.
std::optional<QString> safeName(const std::optional<QString> &name)
{
    if (!name)
        return std::nullopt;
    QString cleaned = withoutControls(*name);
    cleaned.remove(QLatin1Char('/'));
    cleaned.remove(QLatin1Char('\\'));
    if (cleaned.isEmpty() || cleaned == QLatin1String(".") || cleaned == QLatin1String(".."))
        return std::nullopt;
    return cleaned;
}

QString linkName(const ShelfItem &item)
{
    if (const std::optional<QString> name = safeName(item.customName))
        return *name;
    QString host = item.content.url.host(QUrl::FullyEncoded);
    host.remove(QStringLiteral("www."));
    host.remove(QLatin1Char('/'));
    return host.isEmpty() ? QStringLiteral("Link") : host;
}

} // namespace

// MARK: estimates

void ShelfStore::refreshEstimates()
{
    if (m_estimateCancel)
        m_estimateCancel->store(true);
    m_estimateCancel.reset();
    const quint64 generation = ++m_estimateGeneration;

    QList<QPair<QUuid, QString>> pairs;
    for (const ShelfItem &item : std::as_const(m_items)) {
        if (isFileItem(item))
            pairs.append({item.id, item.filePath()});
    }
    m_keptEstimates.clear();
    setEstimates({});
    if (!m_failedEstimates.isEmpty()) {
        m_failedEstimates.clear();
        Q_EMIT failedEstimatesChanged();
    }
    if (pairs.isEmpty() || !services())
        return;
    m_estimateCancel = std::make_shared<std::atomic_bool>(false);
    runEstimates(generation, pairs, m_preset, m_estimateCancel);
}

namespace {

// How many files are handed to the estimates per turn of the event loop.
constexpr size_t kEstimateSlice = 32;

} // namespace

QCoro::Task<> ShelfStore::runEstimates(quint64 generation, QList<QPair<QUuid, QString>> pairs, ExportPreset preset,
                                       std::shared_ptr<std::atomic_bool> cancelled)
{
    QPointer<ShelfStore> self(this);
    ShelfServices *services = this->services();
    // Every file is handed to the service, so that its pool never runs dry, in slices with
    // a return to the event loop between them: handing over a thousand files at once would hold
    // the GUI thread for a long moment. A newer refresh cancels the ones that have not begun and
    // hands over no more. Results are taken in shelf order.
    std::vector<QCoro::Task<std::optional<ExportEstimate>>> running;
    running.reserve(static_cast<size_t>(pairs.size()));
    for (const auto &pair : std::as_const(pairs)) {
        if (!running.empty() && running.size() % kEstimateSlice == 0) {
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
            if (!self || self->m_estimateGeneration != generation)
                break;
        }
        running.push_back(services->estimate(pair.second, preset, cancelled));
    }

    for (qsizetype i = 0; i < qsizetype(running.size()); ++i) {
        std::optional<ExportEstimate> estimate;
        bool failed = false;
        try {
            estimate = co_await std::move(running[static_cast<size_t>(i)]);
        } catch (const std::exception &error) {
            failed = true;
            qCDebug(lcShelf, "estimate failed: %s", error.what());
        }
        // A stale refresh never overwrites a newer one.
        if (!self || self->m_estimateGeneration != generation)
            continue;
        if (estimate || failed)
            self->keepEstimate(pairs.at(i).first, estimate);
    }
}

void ShelfStore::keepEstimate(const QUuid &id, const std::optional<ExportEstimate> &estimate)
{
    // Results that arrive in one turn make one change of the model: views repaint and totals are
    // summed once per turn, not once per file.
    if (m_keptEstimates.isEmpty())
        QMetaObject::invokeMethod(this, &ShelfStore::storeKeptEstimates, Qt::QueuedConnection);
    m_keptEstimates.append({id, estimate});
}

void ShelfStore::storeKeptEstimates()
{
    const QList<QPair<QUuid, std::optional<ExportEstimate>>> kept = std::exchange(m_keptEstimates, {});
    if (kept.isEmpty())
        return;
    // An item that left meanwhile is not filled in.
    QSet<QUuid> onShelf;
    onShelf.reserve(m_items.size());
    for (const ShelfItem &item : std::as_const(m_items))
        onShelf.insert(item.id);
    bool estimated = false;
    bool failed = false;
    for (const auto &[id, estimate] : kept) {
        if (!onShelf.contains(id))
            continue;
        if (estimate) {
            const auto known = m_estimates.constFind(id);
            if (known == m_estimates.cend() || !(*known == *estimate)) {
                m_estimates.insert(id, *estimate);
                estimated = true;
            }
        } else {
            m_failedEstimates.insert(id);
            failed = true;
        }
    }
    if (estimated)
        Q_EMIT estimatesChanged();
    if (failed)
        Q_EMIT failedEstimatesChanged();
}

qint64 ShelfStore::totalOriginalBytes() const
{
    qint64 total = 0;
    for (const ShelfItem &item : m_items) {
        if (isFileItem(item))
            total += m_estimates.value(item.id).originalBytes;
    }
    return total;
}

qint64 ShelfStore::totalOutputBytes() const
{
    qint64 total = 0;
    for (const ShelfItem &item : m_items) {
        if (isFileItem(item))
            total += m_estimates.value(item.id).outputBytes;
    }
    return total;
}

bool ShelfStore::estimatesComplete() const
{
    return std::all_of(m_items.cbegin(), m_items.cend(),
                       [this](const ShelfItem &item) { return !isFileItem(item) || m_estimates.contains(item.id); });
}

bool ShelfStore::estimatesSettled() const
{
    return std::all_of(m_items.cbegin(), m_items.cend(), [this](const ShelfItem &item) {
        return !isFileItem(item) || m_estimates.contains(item.id) || m_failedEstimates.contains(item.id);
    });
}

// MARK: export

QCoro::Task<> ShelfStore::exportItems()
{
    const QList<ShelfItem> items = m_items;
    if (items.isEmpty())
        co_return;
    QPointer<ShelfStore> self(this);
    ShelfServices *services = this->services();
    const qsizetype total = items.size();
    try {
        if (!services)
            throw ShelfExportError(ShelfExportError::Kind::cannotWrite, QStringLiteral("export folder"));
        const QString folder = services->makeOutputDirectory();
        setPhase(Phase::exporting(0, static_cast<int>(total)));
        QStringList outputs;
        for (qsizetype i = 0; i < total; ++i) {
            const ShelfItem &item = items.at(i);
            switch (item.content.kind) {
            case ShelfItem::Content::Kind::link: {
                const QString target = freeURL(linkName(item) + QStringLiteral(".webloc"), folder);
                Webloc::writeNew(item.content.url, target);
                outputs.append(target);
                break;
            }
            case ShelfItem::Content::Kind::text: {
                const std::optional<QString> custom = safeName(item.customName);
                const QString name = custom ? *custom : fileNameForSnippet(item.content.text);
                const QString target = freeURL(name + QStringLiteral(".txt"), folder);
                if (!AtomicFile::write(target, item.content.text.toUtf8()))
                    throw ShelfExportError(ShelfExportError::Kind::cannotWrite, PathRules::lastComponent(target));
                outputs.append(target);
                break;
            }
            case ShelfItem::Content::Kind::file: {
                // Read now: a preset chosen during the export applies to the files not begun.
                QCoro::Task<QString> preparing = services->prepare(item.filePath(), self->m_preset, folder);
                const QString prepared = co_await std::move(preparing);
                if (!self)
                    co_return;
                outputs.append(applyName(item.customName, prepared));
                break;
            }
            }
            self->setPhase(Phase::exporting(static_cast<int>(i + 1), static_cast<int>(total)));
        }

        QStringList final = outputs;
        if (self->m_zipResults && outputs.size() >= 2) {
            QCoro::Task<QString> zipping = services->zip(outputs, QStringLiteral("Shelf ") + stamp(), folder);
            const QString archive = co_await std::move(zipping);
            if (!self)
                co_return;
            final = {archive};
        }
        QList<QUrl> urls;
        for (const QString &path : std::as_const(final))
            urls.append(QUrl::fromLocalFile(path));
        self->setResults(urls);
        self->setPhase(Phase::ready());
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        const auto *appError = dynamic_cast<const AppError *>(&error);
        const QString message = appError ? appError->message() : QString::fromUtf8(error.what());
        qCWarning(lcShelf, "export failed: %s", qPrintable(message));
        self->setPhase(Phase::collecting());
        self->setErrorMessage(message);
    }
}

void ShelfStore::showResults(const QList<QUrl> &urls)
{
    if (urls.isEmpty())
        return;
    setResults(urls);
    setPhase(Phase::ready());
}

void ShelfStore::returnToEditing()
{
    setResults({});
    setPhase(Phase::collecting());
}

// MARK: saving to a folder

QCoro::Task<> ShelfStore::save(QList<QUrl> urls)
{
    if (urls.isEmpty())
        co_return;
    if (!m_folderChooser)
        co_return;
    QPointer<ShelfStore> self(this);
    FolderChooser &chooser = *m_folderChooser;
    FolderChooser::Request request;
    request.prompt = QStringLiteral("Save Here");
    request.message = QStringLiteral("Choose where to save ")
        + (urls.size() == 1 ? QStringLiteral("the file") : QStringLiteral("%1 files").arg(urls.size()))
        + QLatin1Char('.');
    QFuture<std::optional<QString>> choosing = chooser.chooseFolder(request);
    const std::optional<QString> folder = co_await choosing;
    if (!self || !folder || folder->isEmpty())
        co_return;

    const bool scoped = Bookmark::startAccessing(*folder);
    ShelfServices *services = self->services();
    bool copiedAll = true;
    for (const QUrl &url : std::as_const(urls)) {
        const QString source = url.toLocalFile();
        const QString target = freeURL(PathRules::lastComponent(source), *folder);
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

QCoro::Task<> ShelfStore::email(QList<QUrl> urls, DesktopServices &desktop)
{
    if (urls.isEmpty())
        co_return;
    QStringList paths;
    for (const QUrl &url : std::as_const(urls))
        paths.append(url.toLocalFile());
    QPointer<ShelfStore> self(this);
    QFuture<bool> composing = desktop.composeEmail(paths);
    const bool tookThem = co_await composing;
    if (self && !tookThem)
        self->setErrorMessage(ShelfShareError(ShelfShareError::Kind::noMailProgram).message());
}

// MARK: names

QString ShelfStore::fileNameForSnippet(const QString &text)
{
    const QString trimmed = text.trimmed();
    qsizetype end = 0;
    while (end < trimmed.size()) {
        const char16_t c = trimmed.at(end).unicode();
        if ((c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029)
            break;
        ++end;
    }
    const QString line = trimmed.left(end);
    QStringList words;
    QString word;
    for (const QChar c : line) {
        if (c.isSpace()) {
            if (!word.isEmpty())
                words.append(word);
            word.clear();
        } else {
            word.append(c);
        }
    }
    if (!word.isEmpty())
        words.append(word);
    QString name = words.mid(0, 6).join(QLatin1Char(' '));
    for (const QChar c : QStringLiteral("/:\\?%*|\"<>"))
        name.remove(c);
    name = withoutControls(name);
    qsizetype first = 0;
    qsizetype last = name.size();
    const auto isEdge = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('.'); };
    while (first < last && isEdge(name.at(first)))
        ++first;
    while (last > first && isEdge(name.at(last - 1)))
        --last;
    name = name.mid(first, last - first);
    return name.isEmpty() ? QStringLiteral("Text") : name.left(60);
}

QString ShelfStore::freeURL(const QString &name, const QString &folder)
{
    const QString ext = PathRules::pathExtension(name);
    const QString base = ext.isEmpty() ? name : name.chopped(ext.size() + 1);
    QString candidate = folder + QLatin1Char('/') + name;
    for (int i = 2; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++i) {
        candidate = folder + QLatin1Char('/') + base + QLatin1Char(' ') + QString::number(i);
        if (!ext.isEmpty())
            candidate += QLatin1Char('.') + ext;
    }
    return candidate;
}

QString ShelfStore::applyName(const std::optional<QString> &name, const QString &output)
{
    const std::optional<QString> cleaned = safeName(name);
    if (!cleaned)
        return output;
    QString base = *cleaned;
    const QString ownExt = PathRules::pathExtension(base);
    if (!ownExt.isEmpty())
        base.chop(ownExt.size() + 1);
    const QString outputExt = PathRules::pathExtension(output);
    if (!outputExt.isEmpty())
        base += QLatin1Char('.') + outputExt;
    const QFileInfo info(output);
    const QString target = freeURL(base, info.path());
    if (!QFile::rename(output, target))
        throw ShelfExportError(ShelfExportError::Kind::cannotWrite, base);
    return target;
}

QString ShelfStore::stamp(const QDateTime &at, const QTimeZone &zone, const QLocale &locale)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale icuLocale = icu::Locale::forLanguageTag(locale.bcp47Name().toStdString(), status);
    status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(icuLocale, status));
    QString text;
    if (U_SUCCESS(status) && generator) {
        const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString("yMMddjm"), status);
        icu::SimpleDateFormat format(pattern, icuLocale, status);
        std::unique_ptr<icu::TimeZone> icuZone(
            icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone.id().toStdString())));
        if (icuZone && *icuZone != icu::TimeZone::getUnknown())
            format.setTimeZone(*icuZone);
        if (U_SUCCESS(status)) {
            icu::UnicodeString formatted;
            format.format(static_cast<UDate>(at.toMSecsSinceEpoch()), formatted);
            std::string utf8;
            formatted.toUTF8String(utf8);
            text = QString::fromStdString(utf8);
        }
    }
    if (text.isEmpty())
        text = at.toTimeZone(zone).toString(QStringLiteral("yyyy-MM-dd HH.mm"));
    // Locales put narrow or no-break spaces (U+202F before "AM") and direction marks into dates:
    // a file name gets plain spaces and no invisible characters, so that it can be typed.
    QString plain;
    plain.reserve(text.size());
    for (const QChar c : std::as_const(text)) {
        if (c.category() == QChar::Separator_Space)
            plain += QLatin1Char(' ');
        else if (c.category() != QChar::Other_Format)
            plain += c;
    }
    text = plain;
    text.replace(QLatin1Char('/'), QLatin1Char('-'));
    text.replace(QLatin1Char(':'), QLatin1Char('.'));
    return text;
}

QString ShelfStore::stamp()
{
    return stamp(QDateTime::currentDateTime(), QTimeZone::systemTimeZone(), QLocale());
}
