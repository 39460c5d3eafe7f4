#include "views/dashboard/HomeCategoryStrip.h"

#include "app/LibraryViewModel.h"
#include "views/dashboard/CategoryTile.h"

#include <QHBoxLayout>

namespace {

// The tiles keep a few pixels around their shape for the hover shadow; the gap between the
// shapes is 12.
constexpr int kTileGap = 12;
constexpr int kShadowRoom = 3;

} // namespace

HomeCategoryStrip::HomeCategoryStrip(LibraryViewModel &library, QWidget *parent) : QWidget(parent), m_library(library)
{
    setObjectName(QStringLiteral("categoryStrip"));
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(-kShadowRoom, -kShadowRoom, -kShadowRoom, -kShadowRoom);
    m_row->setSpacing(kTileGap - 2 * kShadowRoom);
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
    qDeleteAll(m_tiles);
    m_tiles.clear();
    const auto &counts = m_library.categoryCounts();
    const auto &bytes = m_library.categoryBytes();
    for (FileCategory category : candidates()) {
        const qint64 count = counts.value(category, 0);
        if (count <= 0)
            continue;
        auto *tile = new CategoryTile(category, count, bytes.value(category, 0), this);
        connect(tile, &CategoryTile::clicked, this, [this, category] { m_library.selectCategory(category); });
        m_row->addWidget(tile, 1);
        m_tiles.append(tile);
    }
    setVisible(!m_tiles.isEmpty());
}
