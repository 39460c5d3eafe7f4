#pragma once

#include "views/dashboard/RecentFilter.h"

#include <QList>
#include <QWidget>

class HomeChipButton;
class HomeFileGestures;
class HomeLabel;
class LibraryCommands;
class LibraryState;
class QGridLayout;
class QPushButton;
class RecentCard;

// The dashboard's "Pick up where you left off": up to eight recent files as cards, four to a
// row, under a "View all" link and the All, Documents and Images chips; or, while the library
// has no recent file, "Nothing recent yet" with an "Add Folder" button until a folder exists.
// The chosen filter lives as long as the section.
class HomeRecentSection : public QWidget
{
    Q_OBJECT

public:
    static constexpr qsizetype kShownFiles = 8;
    static constexpr qsizetype kPerRow = 4;

    // Shows the dashboard's recent files with the selection and the files going to the Trash, and
    // the empty state by the indexing progress and the folder roots, all read from `state`.
    HomeRecentSection(const LibraryState &state, LibraryCommands &commands, QWidget *parent = nullptr);

    RecentFilter filter() const { return m_filter; }
    // Presses a chip: logs the filter's match count, then shows the filter's files.
    void pressChip(RecentFilter filter);
    // Back to All without a log entry: the page was left, and a new visit starts afresh.
    void resetFilter();

    // The files the grid shows: the recent files the filter keeps, cut to eight.
    RecentFilters::Records filteredRecent() const;

    QWidget *pickUpSection() const { return m_pickUp; }
    QWidget *emptyRecent() const { return m_empty; }
    QList<RecentCard *> cards() const { return m_cards; }
    HomeChipButton *chip(RecentFilter filter) const;
    QPushButton *addFolderButton() const { return m_addFolder; }
    HomeFileGestures *gestures() const { return m_gestures; }

Q_SIGNALS:
    // A card's menu was asked for (right click or its actions button).
    void fileMenuRequested(const std::shared_ptr<FileRecord> &file, const QPoint &globalPos);

private:
    QWidget *makePickUp();
    QWidget *makeEmpty();
    void refresh();
    // Puts the filtered files into the grid; `replace` makes every card anew.
    void fillGrid(bool replace);
    void updateSelection();
    void updateTrashing();
    void updateEmpty();
    void setFilter(RecentFilter filter);

    const LibraryState &m_state;
    LibraryCommands &m_commands;
    HomeFileGestures *m_gestures;
    RecentFilter m_filter = RecentFilter::all;
    QWidget *m_pickUp = nullptr;
    QWidget *m_empty = nullptr;
    QWidget *m_grid = nullptr;
    QGridLayout *m_gridLayout = nullptr;
    QList<RecentCard *> m_cards;
    QList<QWidget *> m_fillers;
    QList<HomeChipButton *> m_chips;
    HomeLabel *m_emptyDescription = nullptr;
    QPushButton *m_addFolder = nullptr;
};
