/*
 * Turns dropped providers into shelf items and carries out the chosen action on them. A drop
 * enters through the run() that takes providers, which logs it and starts runAfterDrop(); that
 * coroutine reads the providers, ends with a notice when nothing came out, and otherwise passes
 * the items to the run() that switches on the action. Add, e-mail and zip hand the items to the
 * add callback, while copy text and save take what they need from the items directly. Exports and
 * text extraction can suspend, so the code after them checks that this object still exists before
 * it touches a member.
 */
#include "shelf/model/ShelfInstantActions.h"

#include "platform/core/AppError.h"
#include "platform/core/Logging.h"
#include "shelf/model/ShelfCache.h"
#include "shelf/model/ShelfExportSession.h"
#include "shelf/model/ShelfNotice.h"
#include "shelf/model/ShelfServices.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>

namespace {

const QString kUnreadableDrop = QStringLiteral("Couldn\u2019t read what was dropped");

// The scheme as written begins with "http": http and https, but not HTTP.
bool hasWebScheme(const QString &written)
{
    // Without a colon the index is -1 and with a leading one it is 0; neither leaves a scheme to
    // test. In "note: http" the part before the colon is "note", so the later "http" does not
    // count.
    const qsizetype colon = written.indexOf(QLatin1Char(':'));
    return colon > 0 && written.left(colon).startsWith(QLatin1String("http"));
}

bool isImageType(const QString &type)
{
    return type.startsWith(QLatin1String("image/"));
}

std::optional<ShelfItem> itemFromString(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (hasWebScheme(trimmed)) {
        // Strict parsing rejects a string with spaces in it, so a sentence that begins with a web
        // address stays a text snippet.
        const QUrl url(trimmed, QUrl::StrictMode);
        if (url.isValid())
            return ShelfItem::link(url);
    }
    if (trimmed.startsWith(QLatin1Char('/')) && !trimmed.contains(QLatin1Char('\n'))
        && !trimmed.contains(QLatin1Char('\r')) && !trimmed.contains(QChar(0))) {
        const QFileInfo info(trimmed);
        if (info.exists())
            return ShelfItem::file(trimmed);
    }
    // The trimmed copy serves the tests above; the snippet keeps its own leading and trailing
    // whitespace.
    return ShelfItem::text(text);
}

// One provider by the reading order: URL, image data, string.
std::optional<ShelfItem> itemFrom(const ItemProvider &provider)
{
    if (provider.url) {
        const QUrl url(*provider.url, QUrl::StrictMode);
        if (url.isValid() && url.isLocalFile() && !url.toLocalFile().isEmpty())
            return ShelfItem::file(QDir::cleanPath(url.toLocalFile()));
        // A URL that is neither a local file nor a web link is not an end: the image data and then
        // the string still get their turn.
        if (url.isValid() && hasWebScheme(*provider.url))
            return ShelfItem::link(url);
    }
    for (const QString &type : provider.types) {
        if (!isImageType(type))
            continue;
        // The first image type listed decides. Empty bytes or a failed save lead on to the string,
        // not to the next image type.
        const QByteArray bytes = provider.data.value(type);
        if (bytes.isEmpty())
            break;
        try {
            return ShelfItem::file(ShelfCache::saveImage(bytes, provider.suggestedName, type));
        } catch (const AppError &) {
            // The string is tried instead.
        }
        break;
    }
    if (provider.text && !provider.text->isEmpty())
        return itemFromString(*provider.text);
    return std::nullopt;
}

QClipboard *clipboard()
{
    return QGuiApplication::clipboard();
}

} // namespace

// The session and the notice are held by reference, so both have to outlive this object.
ShelfInstantActions::ShelfInstantActions(ShelfExportSession &session, ShelfNotice &notice, AddItems add,
                                         QObject *parent)
    : QObject(parent), m_session(session), m_notice(notice), m_add(std::move(add))
{ }

QList<ShelfItem> ShelfInstantActions::read(const QList<ItemProvider> &providers)
{
    QList<ShelfItem> result;
    for (const ItemProvider &provider : providers) {
        if (std::optional<ShelfItem> item = itemFrom(provider))
            result.append(*item);
    }
    return result;
}

void ShelfInstantActions::run(InstantAction action, const QList<ItemProvider> &providers)
{
    QStringList types;
    for (const ItemProvider &provider : providers)
        types.append(provider.registeredTypeIdentifiers().join(QLatin1Char(',')));
    // The casts make the argument match %lld on platforms where qsizetype is a different integer
    // type.
    qCDebug(lcShelf, "drop: action=%s providers=%lld types=%s", qPrintable(caseName(action)),
            static_cast<long long>(providers.size()), qPrintable(types.join(QStringLiteral(" | "))));
    // The returned task may be dropped: a QCoro task starts at once and runs to its end without an
    // owner. The providers are passed by value, so the coroutine has its own list.
    runAfterDrop(action, providers);
}

QCoro::Task<> ShelfInstantActions::runAfterDrop(InstantAction action, QList<ItemProvider> providers)
{
    // The qualified name is needed because the local variable hides the method of the same name in
    // its own initializer.
    const QList<ShelfItem> read = ShelfInstantActions::read(providers);
    qCDebug(lcShelf, "drop: read %lld item(s)", static_cast<long long>(read.size()));
    if (read.isEmpty()) {
        m_notice.show(kUnreadableDrop);
        co_return;
    }
    QCoro::Task<> running = run(action, read);
    co_await std::move(running);
}

QCoro::Task<> ShelfInstantActions::run(InstantAction action, QList<ShelfItem> items)
{
    // Becomes null when this object is destroyed while a case below is suspended; after that, even
    // reading m_session through this would be invalid.
    QPointer<ShelfInstantActions> self(this);
    switch (action) {
    case InstantAction::add:
        m_add(items);
        break;
    case InstantAction::email: {
        // exportItems() takes no items, so they have to be handed over before it is called.
        m_add(items);
        m_session.setPreset(ExportPreset::email());
        m_session.setZipResults(false);
        QCoro::Task<> exporting = m_session.exportItems();
        co_await std::move(exporting);
        if (self && self->m_session.isReady())
            self->m_notice.show(QStringLiteral("Ready to attach \u2014 drag the stack out"));
        break;
    }
    case InstantAction::zip: {
        m_add(items);
        m_session.setPreset(ExportPreset::original());
        m_session.setZipResults(true);
        QCoro::Task<> exporting = m_session.exportItems();
        co_await std::move(exporting);
        if (!self)
            co_return;
        // Zipping is switched off again before the outcome is looked at, so an export that did not
        // become ready leaves the setting off as well.
        self->m_session.setZipResults(false);
        if (self->m_session.isReady())
            self->m_notice.show(QStringLiteral("Zipped \u2014 drag it out"));
        break;
    }
    case InstantAction::copyText: {
        QStringList files;
        QStringList texts;
        for (const ShelfItem &item : items) {
            if (item.content.kind == ShelfItem::Content::Kind::file)
                files.append(item.filePath());
            else if (item.content.kind == ShelfItem::Content::Kind::text)
                texts.append(item.content.text);
        }
        ExtractedText extracted;
        if (ShelfServices *services = m_session.services()) {
            QCoro::Task<ExtractedText> extracting = services->extractText(files);
            extracted = co_await std::move(extracting);
        } else {
            // Without services no file is read, but the text snippets of the drop can still be
            // copied.
            extracted.sourcesWithout = files;
        }
        if (!self)
            co_return;
        QStringList parts;
        if (!extracted.text.isEmpty())
            parts.append(extracted.text);
        for (const QString &text : std::as_const(texts)) {
            if (!text.isEmpty())
                parts.append(text);
        }
        // File text comes first and the snippets follow, whatever their order in the drop, with a
        // blank line between parts.
        const QString joined = parts.join(QStringLiteral("\n\n"));
        if (joined.isEmpty()) {
            self->m_notice.show(QStringLiteral("No readable text found"));
            co_return;
        }
        // Plain text only: copied text is the user's own, so it carries no marker.
        if (QClipboard *board = clipboard())
            board->setText(joined, QClipboard::Clipboard);
        // Two files that yielded text and one snippet give 3, shown as "Text copied from 3 items".
        const qsizetype count = extracted.sourcesWithText + texts.size();
        self->m_notice.show(count == 1 ? QStringLiteral("Text copied")
                                       : QStringLiteral("Text copied from %1 items").arg(count));
        break;
    }
    case InstantAction::save: {
        // Links and snippets have no file to save and are passed over.
        QList<QUrl> urls;
        for (const ShelfItem &item : items) {
            if (item.content.kind == ShelfItem::Content::Kind::file)
                urls.append(item.content.url);
        }
        QCoro::Task<> saving = m_session.save(urls);
        co_await std::move(saving);
        break;
    }
    }
}
