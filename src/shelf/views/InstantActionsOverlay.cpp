#include "shelf/views/InstantActionsOverlay.h"

#include "shelf/views/ActionTile.h"
#include "views/design/Symbol.h"
#include "views/design/TextStyle.h"

#include <QGridLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr qreal kAddRadius = 12;
constexpr int kAddSymbolSide = 24;

} // namespace

InstantActionsOverlay::InstantActionsOverlay(QWidget *parent) : QWidget(parent)
{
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
    setRecipes({});
}

void InstantActionsOverlay::setRecipes(const QList<ShelfRecipe> &recipes)
{
    for (const auto &[target, tile] : std::as_const(m_tiles))
        delete tile;
    m_tiles.clear();
    const auto addTile = [this](const DropTarget &target, const QString &title, const QString &symbol) {
        auto *tile = new ActionTile(title, symbol, this);
        tile->setHot(m_hovered == target);
        const int index = int(m_tiles.size());
        m_grid->addWidget(tile, index / 2, index % 2);
        m_tiles.append({target, tile});
    };
    for (const InstantAction action : InstantActions::tiles())
        addTile(DropTarget::forAction(action), title(action), symbol(action));
    for (const ShelfRecipe &recipe : recipes)
        addTile(DropTarget::forRecipe(recipe.id), recipe.name, recipe.symbol);
    layout()->activate();
    update();
}

void InstantActionsOverlay::setHovered(const std::optional<DropTarget> &hovered)
{
    if (m_hovered == hovered)
        return;
    m_hovered = hovered;
    for (const auto &[target, tile] : std::as_const(m_tiles))
        tile->setHot(hovered == target);
    update();
}

QHash<DropTarget, QRect> InstantActionsOverlay::tileFrames(const QWidget *space) const
{
    QHash<DropTarget, QRect> frames;
    for (const auto &[target, tile] : m_tiles) {
        const QRect frame = tile->geometry();
        frames.insert(target, space ? QRect(mapTo(space, frame.topLeft()), frame.size()) : frame);
    }
    return frames;
}

QRect InstantActionsOverlay::addArea() const
{
    const int gridTop = m_grid->geometry().top();
    return QRect(kMargin, kMargin, width() - 2 * kMargin, std::max(0, gridTop - kSpacing - kMargin));
}

void InstantActionsOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), QColor(0, 0, 0, int(255 * 0.55)));
    const QRect area = addArea();
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_hovered ? QColor(255, 255, 255, int(255 * 0.10)) : palette().color(QPalette::Highlight));
    painter.drawRoundedRect(QRectF(area), kAddRadius, kAddRadius);

    const QColor text = m_hovered ? palette().color(QPalette::WindowText) : palette().color(QPalette::HighlightedText);
    const QFont font = TextStyles::font(TextStyle::caption, QFont::DemiBold);
    const QString label = title(InstantAction::add);
    const int textHeight = QFontMetrics(font).height();
    const int top = area.center().y() - (kAddSymbolSide + 4 + textHeight) / 2;
    painter.drawPixmap(area.center().x() - kAddSymbolSide / 2, top,
                       Symbol::pixmap(symbol(InstantAction::add), kAddSymbolSide, text));
    painter.setFont(font);
    painter.setPen(text);
    painter.drawText(QRect(area.left(), top + kAddSymbolSide + 4, area.width(), textHeight), Qt::AlignCenter, label);
}
