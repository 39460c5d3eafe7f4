/*
 * Presents the painted tiles of a grid to assistive technologies by reading the grid's ShelfStore
 * and geometry anew on each call, keeping no copy of either. Items are addressed by their index in
 * the store's list, while itemKey and indexOfKey translate between that index and the item's id.
 * install has to run before Qt is first asked for a grid's interface, because the factory it
 * registers is what creates this object.
 */
#include "shelf/views/ShelfGridAccessible.h"

#include "shelf/model/ShelfStore.h"
#include "shelf/views/ShelfGrid.h"
#include "shelf/views/ShelfItemTile.h"

namespace {

QAccessibleInterface *makeShelfGridElement(const QString &className, QObject *object)
{
    // Null tells Qt that this factory does not serve the class, so it goes on to look elsewhere.
    if (className != QLatin1String("ShelfGrid"))
        return nullptr;
    auto *grid = qobject_cast<ShelfGrid *>(object);
    return grid ? new ShelfGridAccessible(grid) : nullptr;
}

} // namespace

ShelfGridAccessible::ShelfGridAccessible(ShelfGrid *grid)
    : PaintedItemsAccessible(grid, QAccessible::List, QAccessible::ListItem)
{
    // Readers hear of the shelf's changes while the grid lives.
    if (ShelfStore *shelf = grid->shelf()) {
        // The grid is the connection's context and the only capture, so the handler ends with the
        // grid and does not depend on this object's lifetime.
        QObject::connect(shelf, &ShelfStore::itemsChanged, grid, [grid] { itemsReordered(grid); });
        QObject::connect(shelf, &ShelfStore::selectionChanged, grid, [grid] {
            if (!QAccessible::isActive())
                return;
            QAccessibleEvent event(grid, QAccessible::SelectionWithin);
            QAccessible::updateAccessibility(&event);
        });
    }
}

void ShelfGridAccessible::install()
{
    QAccessible::installFactory(&makeShelfGridElement);
}

ShelfGrid *ShelfGridAccessible::grid() const
{
    return static_cast<ShelfGrid *>(widget());
}

int ShelfGridAccessible::itemCount() const
{
    const ShelfStore *shelf = grid()->shelf();
    // Without a shelf the count is 0, which leaves no valid index for the item methods that
    // dereference the shelf.
    return shelf ? int(shelf->items().size()) : 0;
}

QString ShelfGridAccessible::itemKey(int index) const
{
    return grid()->shelf()->items().at(index).id.toString(QUuid::WithoutBraces);
}

QString ShelfGridAccessible::itemName(int index) const
{
    return grid()->shelf()->items().at(index).shownTitle();
}

QString ShelfGridAccessible::itemDescription(int index) const
{
    const ShelfStore &shelf = *grid()->shelf();
    // Filled with just the fields sizeLine reads, so the spoken description matches the painted
    // line.
    ShelfItemTile::Content content;
    content.item = shelf.items().at(index);
    if (const auto estimate = shelf.estimates().constFind(content.item.id); estimate != shelf.estimates().cend())
        content.estimate = *estimate;
    content.estimateFailed = shelf.failedEstimates().contains(content.item.id);
    content.knownSize = grid()->knownSize(content.item.id);
    return ShelfItemTile::sizeLine(content);
}

QRect ShelfGridAccessible::itemRect(int index) const
{
    const QWidget *viewport = grid()->viewport();
    // Moves the rectangle from the viewport's coordinates to the grid's: with the viewport at (1,
    // 1), a tile at (0, 0) is reported at (1, 1).
    return grid()->viewportRect(index).translated(viewport->mapTo(grid(), QPoint(0, 0)));
}

bool ShelfGridAccessible::itemSelected(int index) const
{
    const ShelfStore &shelf = *grid()->shelf();
    return shelf.selection().contains(shelf.items().at(index).id);
}

int ShelfGridAccessible::indexOfKey(const QString &key) const
{
    return grid()->rowOf(QUuid::fromString(key));
}
