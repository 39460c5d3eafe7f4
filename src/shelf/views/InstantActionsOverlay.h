#pragma once

#include "shelf/recipes/ShelfRecipe.h"
#include "shelf/views/DropTarget.h"

#include <QHash>
#include <QList>
#include <QRect>
#include <QWidget>

#include <optional>

class ActionTile;
class QGridLayout;

// What lies over a shelf while a drag from another application hovers over it: a large
// "Add to Shelf" area above a two-column grid of drop tiles, the four instant actions and then
// the given recipes. The tile under the pointer is lit and the add area dims; with no tile
// hovered the add area is lit. The overlay takes no pointer input itself.
class InstantActionsOverlay : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kMargin = 8;
    static constexpr int kSpacing = 6;

    explicit InstantActionsOverlay(QWidget *parent = nullptr);

    // Lays the tiles out anew for these recipes (in their order), keeping the hover.
    void setRecipes(const QList<ShelfRecipe> &recipes);
    std::optional<DropTarget> hovered() const { return m_hovered; }
    void setHovered(const std::optional<DropTarget> &hovered);

    // The tiles in grid order, with their targets.
    QList<QPair<DropTarget, ActionTile *>> tiles() const { return m_tiles; }
    // The frame of each tile in `space`'s coordinates (the add area has none).
    QHash<DropTarget, QRect> tileFrames(const QWidget *space) const;
    // The add area's rectangle, in the overlay's coordinates.
    QRect addArea() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QGridLayout *m_grid = nullptr;
    QList<QPair<DropTarget, ActionTile *>> m_tiles;
    std::optional<DropTarget> m_hovered;
};
