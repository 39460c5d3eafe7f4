/*
 * Paints the drop overlay, keeps its grid of tiles and animates two separate things: the hover and
 * the entrance. A hover change runs one step function that moves the tiles' looks and m_addLit
 * together. The entrance goes through a graphics effect that exists only while the overlay is away
 * from rest and draws a cached picture of it. Whatever changes the look during an entrance must
 * therefore also discard that picture, or the old look stays on screen.
 */
#include "shelf/views/InstantActionsOverlay.h"

#include "shelf/views/ActionTile.h"
#include "views/common/ClockAnimation.h"
#include "views/common/MotionSettings.h"
#include "views/design/Surface.h"
#include "views/design/Symbol.h"
#include "views/design/TextStyle.h"

#include <QGraphicsEffect>
#include <QGridLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr qreal kAddRadius = 12;
constexpr int kAddSymbolSide = 24;

// Draws the overlay, tiles and all, faded and scaled about its middle. The picture of the
// overlay is taken once and placed again each frame until the overlay's look changes.
class EntranceEffect : public QGraphicsEffect
{
public:
    explicit EntranceEffect(InstantActionsOverlay *overlay) : QGraphicsEffect(overlay), m_overlay(overlay) {}

    // A null pixmap marks the picture as stale; the next draw that is not fully transparent takes
    // a new one.
    void invalidatePicture() { m_picture = QPixmap(); }

protected:
    // Every repaint of the overlay counts as a change of its source, the frames of this motion
    // too: the overlay says itself when its look changed (invalidatePicture); only a new size
    // or source is taken from here.
    void sourceChanged(ChangeFlags flags) override
    {
        QGraphicsEffect::sourceChanged(flags);
        // Plain invalidations are passed over on purpose: dropping the picture for them would
        // render all the tiles again on each frame of the motion.
        if (flags & (SourceAttached | SourceBoundingRectChanged))
            invalidatePicture();
    }

    void draw(QPainter *painter) override
    {
        const qreal opacity = std::clamp(m_overlay->entranceOpacity(), 0.0, 1.0);
        if (opacity <= 0)
            return;
        // m_offset is filled in together with the picture and tells where its top left corner
        // belongs, so the two are valid only as a pair.
        if (m_picture.isNull())
            m_picture = sourcePixmap(Qt::LogicalCoordinates, &m_offset, QGraphicsEffect::NoPad);
        const QRectF bounds = sourceBoundingRect(Qt::LogicalCoordinates);
        const qreal scale = m_overlay->entranceScale();
        painter->save();
        // Multiplied with the painter's own opacity, so a fade already set on it is kept.
        painter->setOpacity(painter->opacity() * opacity);
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        // Moving the middle to the origin, scaling and moving back keeps the middle fixed: at
        // scale 0.9 a point 100 from it is drawn 90 from it.
        painter->translate(bounds.center());
        painter->scale(scale, scale);
        painter->translate(-bounds.center());
        painter->drawPixmap(m_offset, m_picture);
        painter->restore();
    }

private:
    InstantActionsOverlay *m_overlay;
    QPixmap m_picture;
    QPoint m_offset;
};

} // namespace

InstantActionsOverlay::InstantActionsOverlay(Clock *clock, QWidget *parent) : QWidget(parent)
{
    // Without a clock m_hoverMotion stays null, which setHovered takes as the sign to apply a
    // change at once.
    if (clock)
        m_hoverMotion = std::make_unique<ClockAnimation>(*clock);
    setObjectName(QStringLiteral("instantActionsOverlay"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    column->setSpacing(kSpacing);
    // The add area is painted in the room the grid leaves.
    column->addStretch(1);
    m_grid = new QGridLayout;
    m_grid->setHorizontalSpacing(kSpacing);
    m_grid->setVerticalSpacing(kSpacing);
    m_grid->setColumnStretch(0, 1);
    m_grid->setColumnStretch(1, 1);
    column->addLayout(m_grid);
    // Builds the action tiles straight away; m_tiles is still empty, so the check for unchanged
    // tiles cannot return early.
    setRecipes({});
}

InstantActionsOverlay::~InstantActionsOverlay() = default;

void InstantActionsOverlay::setRecipes(const QList<ShelfRecipe> &recipes)
{
    // The same tiles as shown: kept, so that the overlay's coming in builds nothing.
    const qsizetype actions = InstantActions::tiles().size();
    if (!m_tiles.isEmpty() && m_tiles.size() == actions + recipes.size()) {
        bool same = true;
        for (qsizetype i = 0; i < recipes.size() && same; ++i) {
            // The action tiles come first, so recipe i is at actions + i: with four actions, the
            // second recipe is compared with tile 5. A changed order, name or symbol is enough to
            // rebuild.
            const auto &[target, tile] = m_tiles.at(actions + i);
            same = target == DropTarget::forRecipe(recipes[i].id) && tile->title() == recipes[i].name
                && tile->symbol() == recipes[i].symbol;
        }
        if (same)
            return;
    }
    for (const auto &[target, tile] : std::as_const(m_tiles))
        delete tile;
    m_tiles.clear();
    const auto addTile = [this](const DropTarget &target, const QString &title, const QString &symbol) {
        auto *tile = new ActionTile(title, symbol, this);
        // m_hovered outlives the rebuild, so the new tile for the same target starts out hot.
        tile->setHot(m_hovered == target);
        const int index = int(m_tiles.size());
        // Fills row by row: index 5 goes to row 2, column 1.
        m_grid->addWidget(tile, index / 2, index % 2);
        m_tiles.append({target, tile});
    };
    for (const InstantAction action : InstantActions::tiles())
        addTile(DropTarget::forAction(action), title(action), symbol(action));
    for (const ShelfRecipe &recipe : recipes)
        addTile(DropTarget::forRecipe(recipe.id), recipe.name, recipe.symbol);
    // Lays out now instead of at the next event loop turn, because tileFrames and addArea read the
    // geometry and may be called right after this.
    layout()->activate();
    if (m_entrance)
        static_cast<EntranceEffect *>(m_entrance)->invalidatePicture();
    update();
}

void InstantActionsOverlay::setHovered(const std::optional<DropTarget> &hovered)
{
    if (m_hovered == hovered)
        return;
    m_hovered = hovered;
    // Each tile and the add area go from where they are painted now to their new look.
    struct Change
    {
        ActionTile *tile;
        qreal fill;
        qreal grow;
        qreal to;
    };
    QList<Change> changes;
    for (const auto &[target, tile] : std::as_const(m_tiles)) {
        // The values painted at this moment are the start, so a hover that changes in mid-motion
        // does not jump.
        changes.append({tile, tile->fill(), tile->grow(), hovered == target ? 1.0 : 0.0});
        tile->setHot(hovered == target);
    }
    const qreal litFrom = m_addLit;
    const qreal litTo = hovered ? 0 : 1;
    const bool reduced = MotionSettings::reduced();
    const auto step = [this, changes, litFrom, litTo, reduced](qreal progress) {
        // With reduced motion the grow value gets its goal on the very first step, while the fill
        // still moves with progress.
        for (const Change &change : changes)
            change.tile->setLook(MotionCurve::between(change.fill, change.to, progress),
                                 reduced ? change.to : MotionCurve::between(change.grow, change.to, progress));
        m_addLit = MotionCurve::between(litFrom, litTo, progress);
        if (m_entrance)
            static_cast<EntranceEffect *>(m_entrance)->invalidatePicture();
        update();
    };
    if (!m_hoverMotion) {
        // Progress 1 is the end state, so the same function serves the case without animation.
        step(1);
        return;
    }
    m_hoverMotion->start(reduced ? MotionCurve::reducedFade() : MotionCurve::easeOut(kHoverDuration), step);
}

void InstantActionsOverlay::setEntrance(qreal opacity, qreal scale)
{
    if (m_opacity == opacity && m_scale == scale)
        return;
    // Stored before the effect is touched, since its draw reads both values back from the overlay.
    m_opacity = opacity;
    m_scale = scale;
    // Scale has to be exactly 1: at (1, 1.02), as when a motion overshoots, the effect stays in
    // place.
    const bool atRest = opacity >= 1 && scale == 1;
    if (atRest && m_entrance) {
        // At rest the overlay paints itself again, tile by tile.
        setGraphicsEffect(nullptr);
        // setGraphicsEffect has already deleted the effect, so the pointer must be cleared before
        // anything tests it again.
        m_entrance = nullptr;
    } else if (!atRest && !m_entrance) {
        m_entrance = new EntranceEffect(this);
        setGraphicsEffect(m_entrance);
    } else if (m_entrance) {
        // Only the placement changed, so the effect is redrawn and its picture kept.
        m_entrance->update();
    }
}

QHash<DropTarget, QRect> InstantActionsOverlay::tileFrames(const QWidget *space) const
{
    QHash<DropTarget, QRect> frames;
    for (const auto &[target, tile] : m_tiles) {
        const QRect frame = tile->geometry();
        // `space` must be an ancestor of the overlay, as mapTo requires; with null the frames stay
        // in the overlay's own coordinates.
        frames.insert(target, space ? QRect(mapTo(space, frame.topLeft()), frame.size()) : frame);
    }
    return frames;
}

QRect InstantActionsOverlay::addArea() const
{
    const int gridTop = m_grid->geometry().top();
    // With the grid's top at 200 the height is 200 - 6 - 8 = 186, which ends one spacing above the
    // grid. An overlay too low for both gets height 0, not a negative one.
    return QRect(kMargin, kMargin, width() - 2 * kMargin, std::max(0, gridTop - kSpacing - kMargin));
}

void InstantActionsOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), QColor(0, 0, 0, int(255 * 0.55)));
    const QRect area = addArea();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Surface::mix(QColor(255, 255, 255, int(255 * 0.10)), palette().color(QPalette::Highlight), m_addLit));
    painter.drawRoundedRect(QRectF(area), kAddRadius, kAddRadius);

    // Uses the same m_addLit as the fill, so text and background change in step.
    const QColor text =
        Surface::mix(palette().color(QPalette::WindowText), palette().color(QPalette::HighlightedText), m_addLit);
    const QFont font = TextStyles::font(TextStyle::caption, QFont::DemiBold);
    const QString label = title(InstantAction::add);
    const int textHeight = QFontMetrics(font).height();
    // Centres symbol, gap and label as one block: with a text height of 14 it is 24 + 4 + 14 = 42
    // high and starts 21 above the middle.
    const int top = area.center().y() - (kAddSymbolSide + 4 + textHeight) / 2;
    painter.drawPixmap(area.center().x() - kAddSymbolSide / 2, top,
                       Symbol::pixmap(symbol(InstantAction::add), kAddSymbolSide, text));
    painter.setFont(font);
    painter.setPen(text);
    painter.drawText(QRect(area.left(), top + kAddSymbolSide + 4, area.width(), textHeight), Qt::AlignCenter, label);
}
