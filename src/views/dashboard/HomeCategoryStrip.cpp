/*
 * Turns the dashboard's counts and sizes per category into clickable tiles. A change of either
 * retires the tiles and makes new ones in the order of candidates(), so no tile is ever updated in
 * place. With no tile left the whole strip hides.
 */
#include "views/dashboard/HomeCategoryStrip.h"

#include "app/DashboardState.h"
#include "app/LibraryCommands.h"
#include "views/dashboard/AdaptiveGridLayout.h"
#include "views/dashboard/CategoryTile.h"
#include "views/dashboard/HomeRetire.h"
#include "views/dashboard/HomeVisibility.h"


namespace {

constexpr int kTileGap = 12;
// Narrower than this, the tiles go on into another row.
constexpr int kTileMinimumWidth = 170;

} // namespace

HomeCategoryStrip::HomeCategoryStrip(const DashboardState &dashboard, LibraryCommands &commands, QWidget *parent)
    : QWidget(parent), m_dashboard(dashboard), m_commands(commands)
{
    setObjectName(QStringLiteral("categoryStrip"));
    // Five tiles need 5 × 170 + 4 × 12 = 898 px to stand side by side.
    m_row = new AdaptiveGridLayout(kTileMinimumWidth, std::nullopt, kTileGap, kTileGap, Qt::AlignLeft, this);
    m_row->setSpreadsItems(true);
    connect(&m_dashboard, &DashboardState::changed, this, [this](DashboardState::Changes what) {
        if (what & (DashboardState::Change::categoryCounts | DashboardState::Change::categoryBytes))
            rebuild();
    });
    rebuild();
}

const QList<FileCategory> &HomeCategoryStrip::candidates()
{
    // Built at the first call and shared by later ones; its order is the order of the tiles.
    static const QList<FileCategory> list{FileCategory::images, FileCategory::documents, FileCategory::videos,
                                          FileCategory::audio, FileCategory::archives};
    return list;
}

void HomeCategoryStrip::rebuild()
{
    HomeRetire::all(m_tiles);
    const auto &counts = m_dashboard.categoryCounts();
    const auto &bytes = m_dashboard.categoryBytes();
    for (FileCategory category : candidates()) {
        // A category missing from the map counts as zero and so gets no tile.
        const qint64 count = counts.value(category, 0);
        if (count <= 0)
            continue;
        auto *tile = new CategoryTile(category, count, bytes.value(category, 0), this);
        connect(tile, &CategoryTile::clicked, this, [this, category] { m_commands.selectCategory(category); });
        m_row->addWidget(tile);
        m_tiles.append(tile);
    }
    // Decided after the loop, from the new tiles. A hidden strip stays connected to the dashboard,
    // so it comes back with the first file.
    HomeVisibility::set(this, !m_tiles.isEmpty());
}
