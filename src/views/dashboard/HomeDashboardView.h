#pragma once

#include "domain/FileRecord.h"
#include "views/common/ClockAnimation.h"
#include "views/dashboard/RecentFilter.h"

#include <QWidget>

#include <functional>
#include <memory>

class HomeBrowseBySourceCard;
class HomeCard;
class HomeCategoryStrip;
class HomeDetailsCard;
class HomeDownloadsTable;
class HomeHero;
class HomeMakeRoomCard;
class HomeRecentSection;
class LibraryCommands;
class LibraryQueries;
class LibraryState;
class ShelfControl;
class QBoxLayout;
class QMenu;
class QScrollArea;

// The library window's Home page: the title with the library summary, the category tiles,
// then two columns: the recent files and the recent downloads on the left; on the right
// (300 pixels wide) the details of the selected file while the details switch is on, else
// "Make some room" and "Browse by source". Where the page is too narrow for both, the right
// column goes under the left one. Everything it shows comes from the library's observed state,
// and every control calls one of its commands.
class HomeDashboardView : public QWidget
{
    Q_OBJECT

public:
    using RecentFilter = ::RecentFilter;
    // Makes the details card's content (the inspector) under the parent given.
    using DetailsFactory = std::function<QWidget *(QWidget *)>;

    static constexpr int kDetailsWidth = 300;

    // Shows `state`, acts through `commands`; the file menu reads the selected files from
    // `queries` and adds them to `shelf` (none: its Add to Shelf is off).
    HomeDashboardView(const LibraryState &state, LibraryCommands &commands, const LibraryQueries &queries,
                      ShelfControl *shelf, QWidget *parent = nullptr);

    // The inspector of the details card; without one the card stays empty.
    void setDetailsFactory(DetailsFactory factory);

    RecentFilter recentFilter() const;
    // The bytes the "Make some room" preview would free.
    qint64 reclaimable() const;
    // The file menu of a recent card or a download row: about that one file.
    QMenu *recentContextMenu(const std::shared_ptr<FileRecord> &file, QWidget *parent);

    QScrollArea *scrollArea() const { return m_scroll; }
    HomeHero *hero() const { return m_hero; }
    HomeCategoryStrip *categoryStrip() const { return m_strip; }
    HomeRecentSection *recentSection() const { return m_recent; }
    // The downloads and the right column show from the turn after the page's first frame, or
    // from when one of them is asked for before.
    HomeDownloadsTable *downloadsTable() const;
    HomeMakeRoomCard *makeRoomCard() const;
    HomeBrowseBySourceCard *browseBySourceCard() const;
    // The details card, once it has been shown.
    HomeDetailsCard *homeDetails() const;
    // Whether the right column shows the details card (else the two cards).
    bool showsDetails() const;

    // The narrowest page that holds both columns side by side, every download column showing.
    static int twoColumnsWidth();
    // Whether the right column is beside the left one (else under it).
    bool columnsSideBySide() const;
    QWidget *rightColumn() const { return m_rightColumn; }
    // How the right column's content comes in when it swaps.
    static MotionCurve columnSpring();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *makeRightColumn(QWidget *parent);
    void revealLowerParts() const;
    void updateRightColumn();
    void bringIn(QWidget *widget, bool fromTrailingEdge);
    void updateColumns();
    void showFileMenu(const std::shared_ptr<FileRecord> &file, const QPoint &globalPos);

    const LibraryState &m_library;
    LibraryCommands &m_commands;
    const LibraryQueries &m_queries;
    ShelfControl *m_shelf;
    DetailsFactory m_detailsFactory;
    QScrollArea *m_scroll;
    QBoxLayout *m_columns;
    HomeHero *m_hero;
    HomeCategoryStrip *m_strip;
    HomeRecentSection *m_recent;
    HomeCard *m_downloadsCard;
    HomeDownloadsTable *m_downloads;
    QWidget *m_rightColumn = nullptr;
    QWidget *m_cleanupCards = nullptr;
    HomeMakeRoomCard *m_makeRoom;
    HomeBrowseBySourceCard *m_browse;
    HomeDetailsCard *m_details = nullptr;
    ClockAnimation m_columnMotion;
};
