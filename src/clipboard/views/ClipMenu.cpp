/*
 * Fills the context menu of a clip with actions on the clip or on the whole selection. targets()
 * settles once which ids the menu is about, and the labels and handlers then use that same set.
 * The handlers run after fill() has returned, so they hold copies of the clip, the ids and the
 * callbacks, and a pointer to the history, which must outlive the menu. Actions other than copying
 * the clip as it is go to the history or, for the shelf, through ClipDrag to the services.
 */
#include "clipboard/views/ClipMenu.h"

#include "clipboard/engine/ClipboardHistory.h"
#include "clipboard/views/ClipDrag.h"
#include "platform/core/Assert.h"
#include "views/design/MenuText.h"
#include "views/design/ShelfColors.h"
#include "views/design/Surface.h"

#include <QCoreApplication>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

namespace {

QIcon swatchIcon(ShelfColor color, const QMenu &menu)
{
    const qreal ratio = menu.devicePixelRatioF();
    QPixmap pixmap = QPixmap::fromImage(ShelfColors::swatch(color, Surface::isDark(menu.palette()), ratio));
    // Marks the pixels as device pixels: at ratio 2 an image 24 pixels wide shows 12 wide and
    // sharp.
    pixmap.setDevicePixelRatio(ratio);
    return QIcon(pixmap);
}

// The application's style, but for the separators: the style draws them in a faint black that
// vanishes on a dark menu, and they are drawn here as a hairline of the menu's own text colour,
// which shows on light and dark menus alike.
class SeparatorStyle : public QProxyStyle
{
public:
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        // Null when the option isn't a menu item's, in which case the drawing is left to the base
        // style.
        const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
        if (element != CE_MenuItem || !item || item->menuItemType != QStyleOptionMenuItem::Separator) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        const QRect &place = item->rect;
        // An item 200 pixels wide gets a line of 188, starting 6 in; one narrower than both
        // margins gets none instead of a negative width.
        painter->fillRect(QRect(place.left() + separatorMargin, place.center().y(),
                                std::max(0, place.width() - 2 * separatorMargin), 1),
                          Surface::hairline(item->palette));
    }

private:
    static constexpr int separatorMargin = 6;
};

void showSeparators(QMenu &menu)
{
    // One style for every clip menu, kept by the application.
    static QPointer<QStyle> style;
    // The pointer clears itself when the application deletes the style, so a later application
    // object in the same process gets a new one.
    if (!style) {
        style = new SeparatorStyle;
        style->setParent(QCoreApplication::instance());
    }
    // setStyle() doesn't take ownership, which is why the style is given a parent above.
    menu.setStyle(style);
}

} // namespace

namespace ClipMenu {

QSet<QUuid> targets(const Clip &clip, const QList<Clip> &selection)
{
    QSet<QUuid> ids;
    for (const Clip &selected : selection)
        ids.insert(selected.id);
    // A clip within the selection stands for all of it; a clip outside it is acted on alone and
    // the selection is ignored. With A and B selected, a menu on B targets both and one on C only
    // C. The result is never empty.
    if (ids.contains(clip.id))
        return ids;
    return {clip.id};
}

void fill(QMenu &menu, ClipboardHistory &history, ClipboardViewServices services, const Clip &clip,
          const QList<Clip> &selection, std::function<void(const Clip &)> copy,
          std::function<void(const QString &)> flash)
{
    const QSet<QUuid> ids = targets(clip, selection);
    ClipboardHistory *store = &history;
    showSeparators(menu);
    // Either callback may be empty, and calling an empty std::function would throw, hence the
    // checks here and in the copy action.
    const auto notify = [flash](const QString &text) {
        if (flash)
            flash(text);
    };

    QAction *copyAction = menu.addAction(QStringLiteral("Copy"));
    copyAction->setObjectName(QStringLiteral("copyAction"));
    // Copies the clip the menu was opened on, even when several are selected; the plain text
    // action does the same.
    QObject::connect(copyAction, &QAction::triggered, &menu, [copy, clip] {
        if (copy)
            copy(clip);
    });

    if (clip.kind == ClipKind::text) {
        QAction *plain = menu.addAction(QStringLiteral("Copy as Plain Text"));
        plain->setObjectName(QStringLiteral("plainTextAction"));
        QObject::connect(plain, &QAction::triggered, &menu, [store, clip, notify] {
            store->copyAsPlainText(clip);
            notify(QStringLiteral("Copied as plain text"));
        });
    }

    if (ids.size() >= 2) {
        // The doubled ampersand shows as one; a single one would mark a keyboard shortcut. Three
        // clips read "Merge 3 & Copy".
        QAction *merge = menu.addAction(QStringLiteral("Merge %1 && Copy").arg(ids.size()));
        merge->setObjectName(QStringLiteral("mergeAction"));
        QObject::connect(merge, &QAction::triggered, &menu, [store, ids, notify] {
            store->merge(ids.values());
            notify(QStringLiteral("Merged and copied"));
        });
    }

    menu.addSeparator();

    QAction *pin = menu.addAction(clip.isPinned ? QStringLiteral("Unpin") : QStringLiteral("Pin"));
    pin->setObjectName(QStringLiteral("pinAction"));
    // The clicked clip decides for all targets: with one pinned and two unpinned clips selected, a
    // menu opened on an unpinned one pins all three.
    QObject::connect(pin, &QAction::triggered, &menu,
                     [store, ids, pinned = !clip.isPinned] { store->setPinned(ids, pinned); });

    // Without tags the submenu is left out rather than shown empty.
    if (!history.tags().isEmpty()) {
        QMenu *tags = menu.addMenu(QStringLiteral("Tags"));
        tags->setObjectName(QStringLiteral("tagsMenu"));
        for (const ClipTag &tag : history.tags()) {
            QAction *entry = tags->addAction(swatchIcon(tag.color, menu), menuText(tag.name));
            // The tag is captured by id, as the loop's reference doesn't last until the action is
            // triggered.
            QObject::connect(entry, &QAction::triggered, &menu,
                             [store, ids, id = tag.id] { store->toggleTag(id, ids); });
        }
    }

    QAction *shelf = menu.addAction(QStringLiteral("Add to Shelf"));
    shelf->setObjectName(QStringLiteral("addToShelfAction"));
    QObject::connect(shelf, &QAction::triggered, &menu, [store, ids, services] {
        // The clips in the history's order, newest first.
        QList<Clip> chosen;
        // The set has no order of its own, so the history's list is walked instead; a clip that
        // has left the history since the menu opened drops out.
        for (const Clip &each : store->clips()) {
            if (ids.contains(each.id))
                chosen.append(each);
        }
        // The menu is gone by the time the pictures are copied: the history stands in for it.
        ClipDrag::shelfItemsLater(chosen, *store, store, [services](const QList<ShelfItem> &items) {
            KAVVO_ASSERT(services.addToShelf, return);
            services.addToShelf(items);
        });
    });

    menu.addSeparator();

    // One target is the least there can be, so the number appears from two on.
    QAction *remove =
        menu.addAction(ids.size() == 1 ? QStringLiteral("Delete") : QStringLiteral("Delete %1").arg(ids.size()));
    remove->setObjectName(QStringLiteral("deleteAction"));
    QObject::connect(remove, &QAction::triggered, &menu, [store, ids] { store->deleteClips(ids); });
}

} // namespace ClipMenu
