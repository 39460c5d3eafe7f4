#pragma once

#include "platform/desktop/ShelfInboxControl.h"
#include "shelf/feeds/ShelfInboxRequest.h"
#include "shelf/model/ShelfItem.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <utility>

class PrimarySelection;
class ShareSpool;

// Takes what other programs hand to Kavvo and turns it into batches of shelf items: files and
// URLs opened with `kavvo` (one batch of files, then each kavvo: URL's request), a lone kavvo:
// URL, the desktop's selection (`kavvo --add-selection`) and the share spool
// (`kavvo --share…`, then kavvo://share). Every batch goes to one delivery handler; until one
// is set, batches wait in a queue and are delivered in arrival order when it is. The inbox
// never touches a shelf, and never logs what it is handed. GUI thread only.
class ShelfInbox : public ShelfInboxControl
{
public:
    // Where a batch goes: its items and whether it asks for a new shelf.
    using Delivery = std::function<void(const QList<ShelfItem> &items, bool newShelf)>;
    // Shows a message to the user (the tray's notification).
    using Notice = std::function<void(const QString &message)>;

    static inline const QString scheme = QStringLiteral("kavvo");
    // The longest text a kavvo://add URL may carry, in user-perceived characters; a longer text
    // shared with `kavvo --share…` is cut to it, and the user told so.
    static constexpr qsizetype maxTextLength = 100000;
    static inline const QString nothingToAddMessage =
        QStringLiteral("Kavvo couldn’t find any files, links or text to add.");

    // What the user is told when a shared text was cut to maxTextLength characters.
    static QString textCutMessage();

    ShelfInbox(ShareSpool &shareSpool, PrimarySelection &selection);

    // Sets where batches go, and delivers the ones waiting, oldest first.
    void setDelivery(Delivery delivery);
    // Sets how the user is told that the selection held nothing to add, or that a shared text
    // was cut. The app always sets it; a notice without it is reported (KAVVO_ASSERT).
    void setNotice(Notice notice) { m_notice = std::move(notice); }

    // The request a kavvo: URL names, if any: kavvo://new, kavvo://share, and kavvo://add with
    // a "text" (not blank, at most maxTextLength characters) or else a web "url".
    static std::optional<ShelfInboxRequest> parse(const QUrl &url);
    // The string as a web link: trimmed, an http or https URL with a host.
    static std::optional<QUrl> webURL(const QString &text);

    // URLs opened with the application: the files as one batch first, then the request of every
    // other URL in order; URLs that ask for nothing are dropped.
    void receive(const QList<QUrl> &urls) override;
    // A lone kavvo: URL; one that asks for nothing is logged without its content.
    void handleGetURL(const QString &text) override;
    // The desktop's selection as the Services menu would hand it over; false when nothing on
    // it is readable (the user is told so).
    bool addSelection() override;

    void handle(const ShelfInboxRequest &request);
    void send(QList<ShelfItem> items, bool newShelf);

    // Batches waiting for a delivery handler.
    qsizetype pendingCount() const { return m_pending.size(); }

private:
    void flushPending();

    ShareSpool &m_shareSpool;
    PrimarySelection &m_selection;
    Delivery m_delivery;
    Notice m_notice;
    QList<std::pair<QList<ShelfItem>, bool>> m_pending;
};
