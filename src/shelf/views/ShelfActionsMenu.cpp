/*
 * Draws a round "…" button and fills its popup menu from the shelf's present state. The menu's
 * aboutToShow signal runs rebuild(), which throws the old entries away and creates new ones, with
 * share() adding its submenu only when there is something to hand on. Entries are enabled by the
 * state at that moment, but their handlers read the shelf again when triggered. They hold it
 * through a QPointer, so an entry chosen after the shelf is gone does nothing.
 */
#include "shelf/views/ShelfActionsMenu.h"

#include "platform/desktop/DesktopServices.h"
#include "shelf/model/ShelfStore.h"
#include "shelf/recipes/ShelfRecipeActions.h"
#include "shelf/recipes/ShelfRecipeStore.h"
#include "views/design/MenuText.h"
#include "views/design/Symbol.h"
#include "views/design/SystemColor.h"

#include <QMenu>
#include <QPainter>

namespace {

constexpr int kSymbolSide = 12;

QIcon tinted(const QString &symbol, const QColor &color)
{
    return QIcon(Symbol::pixmap(symbol, 16, color));
}

} // namespace

ShelfActionsMenu::ShelfActionsMenu(ShelfStore &shelf, ShelfViewServices services, std::function<void()> expand,
                                   QWidget *parent)
    : QToolButton(parent), m_shelf(&shelf), m_services(std::move(services)), m_expand(std::move(expand))
{
    setObjectName(QStringLiteral("shelfActionsMenu"));
    setText(QStringLiteral("…"));
    setAccessibleName(QStringLiteral("Shelf actions"));
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(kSide, kSide);
    setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("shelfActions"));
    setMenu(menu);
    // The menu object stays the same for the button's whole life; only its contents are replaced,
    // just before it appears. The direct call below fills it once at the start, so that its
    // actions exist before the first opening.
    connect(menu, &QMenu::aboutToShow, this, &ShelfActionsMenu::rebuild);
    rebuild();
}

void ShelfActionsMenu::rebuild()
{
    QMenu *menu = this->menu();
    // clear() deletes the actions the menu owns, but a submenu's action belongs to the submenu,
    // which stays a child of this menu. Without the loop below, each opening would leave another
    // set of submenus behind.
    menu->clear();
    // The submenus of the last build go with it.
    for (QMenu *submenu : menu->findChildren<QMenu *>(QString(), Qt::FindDirectChildrenOnly))
        delete submenu;
    // With the shelf gone the menu stays empty, as the old entries are already removed.
    if (!m_shelf)
        return;
    const QPointer<ShelfStore> shelf = m_shelf;
    const QColor text = palette().color(QPalette::WindowText);
    const bool hasItems = !shelf->isEmpty();

    if (m_expand) {
        QAction *exporting = menu->addAction(tinted(QStringLiteral("wand.and.stars"), text), QStringLiteral("Export…"));
        exporting->setObjectName(QStringLiteral("export"));
        // This asks for files, not just items: a shelf for which files() is empty keeps "Export…"
        // greyed even while "Clear Shelf" is enabled.
        exporting->setEnabled(!shelf->files().isEmpty());
        connect(exporting, &QAction::triggered, this, [expand = m_expand] { expand(); });
    }

    // The menus are windows of their own: they get the panel's dark colours explicitly.
    menu->setPalette(palette());

    QMenu *actions = menu->addMenu(tinted(QStringLiteral("bolt"), text), QStringLiteral("Actions"));
    actions->setObjectName(QStringLiteral("recipes"));
    actions->setPalette(palette());
    actions->menuAction()->setObjectName(QStringLiteral("actions"));
    if (ShelfRecipeActions *recipes = m_services.recipes) {
        const QList<ShelfRecipe> list = recipes->recipes().recipes();
        for (const ShelfRecipe &recipe : list) {
            QAction *row = actions->addAction(tinted(recipe.symbol, text), menuText(recipe.name));
            row->setEnabled(hasItems);
            // The recipe is captured by value, so the row runs what it showed even if the list
            // changes while the menu is open. `recipes` is a plain pointer and has to outlive the
            // menu's entries.
            connect(row, &QAction::triggered, this, [recipes, recipe, shelf] {
                if (shelf)
                    recipes->run(recipe, *shelf, std::nullopt);
            });
        }
        // The separator divides the recipes from "Edit Actions…", so without recipes there is none
        // at the top of the submenu.
        if (!list.isEmpty())
            actions->addSeparator();
    }
    QAction *edit = actions->addAction(QStringLiteral("Edit Actions…"));
    edit->setObjectName(QStringLiteral("editActions"));
    edit->setEnabled(bool(m_services.openSettings));
    connect(edit, &QAction::triggered, this, [open = m_services.openSettings] {
        if (open)
            open();
    });

    if (!shelf->dragURLs().isEmpty())
        share(menu);

    QAction *paste = menu->addAction(tinted(QStringLiteral("doc.on.clipboard"), text), QStringLiteral("Paste"));
    paste->setObjectName(QStringLiteral("paste"));
    paste->setShortcut(QKeySequence::Paste);
    connect(paste, &QAction::triggered, this, [shelf] {
        if (shelf)
            shelf->addFromPasteboard();
    });

    menu->addSeparator();
    const QColor destructive = SystemColors::color(SystemColor::red, true);
    QAction *clear = menu->addAction(tinted(QStringLiteral("trash"), destructive), QStringLiteral("Clear Shelf"));
    clear->setObjectName(QStringLiteral("clearShelf"));
    clear->setEnabled(hasItems);
    connect(clear, &QAction::triggered, this, [shelf] {
        if (shelf)
            shelf->clear();
    });
}

// Adds the "Share…" submenu to a menu being rebuilt. rebuild() calls it only when dragURLs() isn't
// empty. Both handlers ask for the URLs again when triggered, so they hand on what is current
// then, not what was there when the menu opened.
void ShelfActionsMenu::share(QMenu *menu)
{
    const QPointer<ShelfStore> shelf = m_shelf;
    const QColor text = palette().color(QPalette::WindowText);
    QMenu *sharing = menu->addMenu(tinted(QStringLiteral("square.and.arrow.up"), text), QStringLiteral("Share…"));
    sharing->setObjectName(QStringLiteral("shareMenu"));
    sharing->setPalette(palette());
    sharing->menuAction()->setObjectName(QStringLiteral("share"));
    // What a drag out would hand on: the prepared results when ready, else the files.
    QAction *email = sharing->addAction(tinted(QStringLiteral("envelope"), text), QStringLiteral("Email…"));
    email->setObjectName(QStringLiteral("shareEmail"));
    // Email needs the desktop services; without them the entry is shown but disabled. The handler
    // keeps the plain pointer, so the services must outlive the entry.
    email->setEnabled(m_services.desktop != nullptr);
    connect(email, &QAction::triggered, this, [shelf, desktop = m_services.desktop] {
        if (shelf && desktop)
            shelf->email(shelf->dragURLs(), *desktop);
    });
    QAction *copy = sharing->addAction(tinted(QStringLiteral("doc.on.doc"), text), QStringLiteral("Copy"));
    copy->setObjectName(QStringLiteral("shareCopy"));
    connect(copy, &QAction::triggered, this, [shelf] {
        if (!shelf)
            return;
        // copy() takes shelf items, so each URL is wrapped as a file item, in the order of the
        // drag.
        QList<ShelfItem> files;
        for (const QUrl &url : shelf->dragURLs())
            files.append(ShelfItem::file(url.toLocalFile()));
        shelf->copy(files);
    });
}

void ShelfActionsMenu::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The alpha is cut to a whole number: 255 × 0.26 gives 66 under the pointer or while pressed,
    // 255 × 0.14 gives 35 otherwise.
    painter.setBrush(QColor(255, 255, 255, int(255 * (underMouse() || isDown() ? 0.26 : 0.14))));
    painter.drawEllipse(QRectF(rect()));
    const QPixmap image =
        Symbol::pixmap(QStringLiteral("ellipsis"), kSymbolSide, palette().color(QPalette::WindowText));
    painter.drawPixmap((width() - kSymbolSide) / 2, (height() - kSymbolSide) / 2, image);
}
