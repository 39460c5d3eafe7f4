#pragma once

#include "shelf/recipes/ShelfRecipe.h"
#include "shelf/views/DropTarget.h"

#include <QHash>
#include <QList>
#include <QRect>
#include <QWidget>

#include <chrono>
#include <memory>

#include <optional>

class ActionTile;
class ClockAnimation;
class Clock;
class QGraphicsEffect;
class QGridLayout;

// What lies over a shelf while a drag from another application hovers over it: a large
// "Add to Shelf" area above a two-column grid of drop tiles, the four instant actions and then
// the given recipes. The tile under the pointer is lit and the add area dims; with no tile
// hovered the add area is lit. A change of the hovered tile eases out over 0.12 s on the clock
// it is given (at once without one; with reduced motion the tiles' colours fade and their size
// changes at once). The overlay takes no pointer input itself.
//
// Whoever shows the overlay may paint it faded and shrunk about its middle as it comes and
// goes (setEntrance); it is then drawn from one picture of itself, so that a frame of that
// motion costs no more than placing that picture.
class InstantActionsOverlay : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kMargin = 8;
    static constexpr int kSpacing = 6;

    static constexpr std::chrono::milliseconds kHoverDuration{120};

    explicit InstantActionsOverlay(Clock *clock, QWidget *parent = nullptr);
    ~InstantActionsOverlay() override;

    // Lays the tiles out anew for these recipes (in their order), keeping the hover.
    void setRecipes(const QList<ShelfRecipe> &recipes);
    std::optional<DropTarget> hovered() const { return m_hovered; }
    void setHovered(const std::optional<DropTarget> &hovered);
    // How lit the add area is painted: 1 with no tile hovered, 0 with one, part way meanwhile.
    qreal addAreaLit() const { return m_addLit; }

    // Paints the whole overlay at `opacity`, scaled by `scale` about its middle; (1, 1) is at rest.
    void setEntrance(qreal opacity, qreal scale);
    qreal entranceOpacity() const { return m_opacity; }
    qreal entranceScale() const { return m_scale; }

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
    std::unique_ptr<ClockAnimation> m_hoverMotion;
    qreal m_addLit = 1;
    qreal m_opacity = 1;
    qreal m_scale = 1;
    QGraphicsEffect *m_entrance = nullptr;
};
