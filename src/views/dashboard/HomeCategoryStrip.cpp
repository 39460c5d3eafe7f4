#include "views/dashboard/HomeCategoryStrip.h"

#include "app/LibraryViewModel.h"
#include "views/dashboard/AdaptiveGridLayout.h"
#include "views/dashboard/CategoryTile.h"
#include "views/dashboard/HomeRetire.h"
#include "views/dashboard/HomeVisibility.h"


namespace {

constexpr int kTileGap = 12;
// Narrower than this, the tiles go on into another row.
constexpr int kTileMinimumWidth = 170;

} // namespace

HomeCategoryStrip::HomeCategoryStrip(LibraryViewModel &library, QWidget *parent) : QWidget(parent), m_library(library)
{
    setObjectName(QStringLiteral("categoryStrip"));
    m_row = new AdaptiveGridLayout(kTileMinimumWidth, std::nullopt, kTileGap, kTileGap, Qt::AlignLeft, this);
    m_row->setSpreadsItems(true);
    connect(&m_library, &LibraryViewModel::categoryCountsChanged, this, &HomeCategoryStrip::rebuild);
    connect(&m_library, &LibraryViewModel::categoryBytesChanged, this, &HomeCategoryStrip::rebuild);
    rebuild();
}

const QList<FileCategory> &HomeCategoryStrip::candidates()
{
    static const QList<FileCategory> list{FileCategory::images, FileCategory::documents, FileCategory::videos,
                                          FileCategory::audio, FileCategory::archives};
    return list;
}

void HomeCategoryStrip::rebuild()
{
    HomeRetire::all(m_tiles);
    const auto &counts = m_library.categoryCounts();
    const auto &bytes = m_library.categoryBytes();
    for (FileCategory category : candidates()) {
        const qint64 count = counts.value(category, 0);
        if (count <= 0)
            continue;
        auto *tile = new CategoryTile(category, count, bytes.value(category, 0), this);
        connect(tile, &CategoryTile::clicked, this, [this, category] { m_library.selectCategory(category); });
        m_row->addWidget(tile);
        m_tiles.append(tile);
    }
    HomeVisibility::set(this, !m_tiles.isEmpty());
}
