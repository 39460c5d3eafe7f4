#pragma once

#include "domain/FileCategory.h"

#include <QList>
#include <QWidget>

class AdaptiveGridLayout;
class CategoryTile;
class DashboardState;
class LibraryCommands;

// The row of category tiles under the dashboard's title: images, documents, videos, audio and
// archives, in this order, each only while it has files; the tiles share the width equally,
// going on into another row where the window is too narrow for them side by side.
// A tile opens its category.
class HomeCategoryStrip : public QWidget
{
    Q_OBJECT

public:
    HomeCategoryStrip(const DashboardState &dashboard, LibraryCommands &commands, QWidget *parent = nullptr);

    // The categories that may get a tile, in order.
    static const QList<FileCategory> &candidates();

    QList<CategoryTile *> tiles() const { return m_tiles; }

private:
    void rebuild();

    const DashboardState &m_dashboard;
    LibraryCommands &m_commands;
    AdaptiveGridLayout *m_row;
    QList<CategoryTile *> m_tiles;
};
