/*
 * Turns opened URLs, the desktop's selection and spooled shares into batches of shelf items. URLs
 * pass through parse(), which accepts or rejects them, and then handle(), which acts on the
 * request; files and the selection skip both. All of these ways end in send(), which calls the
 * delivery handler or, while there is none, queues the batch with its new-shelf flag. Setting a
 * handler empties that queue through it.
 */
#include "shelf/feeds/ShelfInbox.h"

#include "platform/core/Assert.h"
#include "platform/core/Graphemes.h"
#include "platform/core/Logging.h"
#include "platform/desktop/PrimarySelection.h"
#include "platform/desktop/ShareSpool.h"
#include "shelf/feeds/ShelfInboxPasteboard.h"

#include <QDir>
#include <QLocale>
#include <QMimeData>
#include <QUrlQuery>

#include <memory>

namespace {

// The value of the first query item of that exact name; none when it is absent or empty.
std::optional<QString> queryValue(const QList<std::pair<QString, QString>> &items, const QString &name)
{
    // The first item of that name decides, even when it is empty: "text=&text=hi" gives none, not
    // "hi".
    for (const auto &[key, value] : items) {
        if (key == name)
            return value.isEmpty() ? std::nullopt : std::optional<QString>(value);
    }
    return std::nullopt;
}

// What a log may say of a URL it ignored: its scheme and length, never its content.
QString redacted(const QString &text)
{
    const QString scheme = text.section(QLatin1Char(':'), 0, 0);
    return QStringLiteral("%1:<%2 characters>").arg(scheme.size() <= 16 ? scheme : QStringLiteral("?")).arg(text.size());
}

ShelfItem freshItem(ShelfItem::Content content)
{
    return ShelfItem{QUuid::createUuid(), std::move(content), std::nullopt};
}

} // namespace

ShelfInbox::ShelfInbox(ShareSpool &shareSpool, PrimarySelection &selection)
    : m_shareSpool(shareSpool), m_selection(selection)
{ }

void ShelfInbox::setDelivery(Delivery delivery)
{
    // The handler has to be stored before flushing, since flushPending() does nothing without one
    // and delivers through it.
    m_delivery = std::move(delivery);
    flushPending();
}

QString ShelfInbox::textCutMessage()
{
    return QStringLiteral("Kavvo kept the first %1 characters of the shared text.")
        .arg(QLocale().toString(maxTextLength));
}

std::optional<QUrl> ShelfInbox::webURL(const QString &text)
{
    // Trimming comes first because strict parsing rejects stray spaces instead of repairing them.
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const QString urlScheme = url.scheme().toLower();
    if (!url.isValid() || (urlScheme != QLatin1String("http") && urlScheme != QLatin1String("https")))
        return std::nullopt;
    // A scheme and a path alone can form a valid URL, so the host needs its own check.
    if (url.host(QUrl::FullyEncoded).isEmpty())
        return std::nullopt;
    return url;
}

std::optional<ShelfInboxRequest> ShelfInbox::parse(const QUrl &url)
{
    if (!url.isValid() || url.scheme().toLower() != scheme)
        return std::nullopt;
    // The command sits where a URL has its host, so kavvo:new without the slashes has an empty
    // host and names no request.
    const QString host = url.host().toLower();
    if (host == QLatin1String("new"))
        return ShelfInboxRequest::makeNewShelf();
    if (host == QLatin1String("share"))
        return ShelfInboxRequest::sharedPasteboard();
    if (host != QLatin1String("add"))
        return std::nullopt;
    // Percent escapes are decoded here, so %20 becomes a space, but QUrlQuery leaves a plus sign
    // as a plus.
    const QList<std::pair<QString, QString>> items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    // A blank or overlong text does not end the search: the url item below still gets its chance.
    // Only the blank test trims; an accepted text keeps its outer spaces.
    if (const std::optional<QString> text = queryValue(items, QStringLiteral("text"))) {
        if (!text->trimmed().isEmpty() && !Graphemes::longerThan(*text, maxTextLength))
            return ShelfInboxRequest::add(ShelfItem::Content::fromText(*text));
    }
    if (const std::optional<QString> link = queryValue(items, QStringLiteral("url"))) {
        if (const std::optional<QUrl> web = webURL(*link))
            return ShelfInboxRequest::add(ShelfItem::Content::link(*web));
    }
    return std::nullopt;
}

void ShelfInbox::receive(const QList<QUrl> &urls)
{
    QList<ShelfItem> files;
    for (const QUrl &url : urls) {
        // Cleaning works on the path's text alone, turning /a/./b/../c into /a/c; it neither
        // follows links nor checks that the file exists.
        if (url.isLocalFile())
            files.append(freshItem(ShelfItem::Content::file(QUrl::fromLocalFile(QDir::cleanPath(url.toLocalFile())))));
    }
    if (!files.isEmpty())
        send(std::move(files), false);
    for (const QUrl &url : urls) {
        if (url.isLocalFile())
            continue;
        if (const std::optional<ShelfInboxRequest> request = parse(url))
            handle(*request);
    }
}

void ShelfInbox::handleGetURL(const QString &text)
{
    const QUrl url(text);
    if (text.isEmpty() || !url.isValid())
        return;
    if (const std::optional<ShelfInboxRequest> request = parse(url))
        handle(*request);
    else
        qCWarning(lcShelfInbox, "url: ignored %s", qUtf8Printable(redacted(text)));
}

bool ShelfInbox::addSelection()
{
    const std::unique_ptr<QMimeData> data = m_selection.read();
    QList<ShelfItem> items = data ? ShelfInboxPasteboard::items(*data) : QList<ShelfItem>{};
    if (items.isEmpty()) {
        qCWarning(lcShelfInbox, "service: nothing readable on %s", "PRIMARY");
        KAVVO_ASSERT(m_notice, return false);
        m_notice(nothingToAddMessage);
        return false;
    }
    send(std::move(items), false);
    return true;
}

void ShelfInbox::handle(const ShelfInboxRequest &request)
{
    switch (request.kind) {
    case ShelfInboxRequest::Kind::add:
        send({freshItem(request.content)}, false);
        return;
    case ShelfInboxRequest::Kind::newShelf:
        // An empty batch with the flag set asks for a shelf alone.
        send({}, true);
        return;
    case ShelfInboxRequest::Kind::sharedPasteboard: {
        QList<ShelfItem> items;
        // Each spooled entry is rebuilt as MIME data so that shares and the selection are read by
        // the same code. The items of all entries join one batch.
        for (const ShareSpool::Item &spooled : m_shareSpool.take()) {
            QMimeData data;
            for (const auto &[format, bytes] : spooled)
                data.setData(format, bytes);
            items.append(ShelfInboxPasteboard::items(data));
        }
        // A shared text is held to the length a kavvo://add text may have.
        bool cut = false;
        for (ShelfItem &item : items) {
            if (item.content.kind != ShelfItem::Content::Kind::text)
                continue;
            // The limit counts user-perceived characters while truncate() takes a position in
            // UTF-16 units, so the cut uses the returned end and does not split a character. It
            // applies to each text separately.
            if (const std::optional<qsizetype> end = Graphemes::endOfFirst(item.content.text, maxTextLength)) {
                item.content.text.truncate(*end);
                // truncate() keeps the old capacity; squeezing releases the memory of the part cut
                // off.
                item.content.text.squeeze();
                cut = true;
            }
        }
        if (items.isEmpty()) {
            qCWarning(lcShelfInbox, "share: pasteboard was empty");
            return;
        }
        // Items go out before the notice, so a missing notice handler costs the message and not
        // the shared items.
        send(std::move(items), false);
        if (!cut)
            return;
        KAVVO_ASSERT(m_notice, return);
        m_notice(textCutMessage());
        return;
    }
    }
}

void ShelfInbox::send(QList<ShelfItem> items, bool newShelf)
{
    if (m_delivery)
        m_delivery(items, newShelf);
    else
        m_pending.append({std::move(items), newShelf});
}

void ShelfInbox::flushPending()
{
    if (!m_delivery || m_pending.isEmpty())
        return;
    // The queue is emptied before the first call, so a handler that calls back into the inbox
    // neither changes the list being walked nor gets a batch twice. What it sends meanwhile goes
    // straight to the handler, ahead of the batches still left here.
    const QList<std::pair<QList<ShelfItem>, bool>> batches = std::exchange(m_pending, {});
    for (const auto &[items, newShelf] : batches)
        m_delivery(items, newShelf);
}
