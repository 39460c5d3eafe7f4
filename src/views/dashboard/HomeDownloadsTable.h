#pragma once

#include "domain/FileRecord.h"

#include <QList>
#include <QWidget>

#include <memory>

class HomeDownloadRow;
class HomeFileGestures;
class HomeLabel;
class Clock;
class DashboardState;
class IndexingState;
class LibraryCommands;
class SelectionState;
class TrashState;
class QPushButton;
class QVBoxLayout;

// The dashboard's "Recently downloaded" card content: the five newest downloads in a compact
// table (name, source, size, arrival) under a static column header, with "View all" leading
// to the downloaded-from page; or a line saying why there is nothing yet.
class HomeDownloadsTable : public QWidget
{
    Q_OBJECT

public:
    static constexpr qsizetype kShownRows = 5;

    // `clock` times the rows' long press.
    HomeDownloadsTable(const DashboardState &dashboard, const SelectionState &selection, const TrashState &trash,
                       const IndexingState &indexing, LibraryCommands &commands, Clock &clock,
                       QWidget *parent = nullptr);

    QList<HomeDownloadRow *> rows() const { return m_rows; }
    QWidget *header() const { return m_header; }
    QPushButton *viewAllButton() const { return m_viewAll; }
    HomeLabel *emptyLabel() const { return m_emptyLabel; }
    int dividerCount() const;
    HomeFileGestures *gestures() const { return m_gestures; }
    // Whether the Source column shows: the dashboard drops it where the table would be too
    // narrow for every column.
    bool showsSource() const { return m_showsSource; }
    void setSourceShown(bool shown);

Q_SIGNALS:
    void fileMenuRequested(const std::shared_ptr<FileRecord> &file, const QPoint &globalPos);

private:
    QWidget *makeHeader();
    void rebuild();
    void updateSelection();
    void updateTrashing();
    void updateEmpty();

    const DashboardState &m_dashboard;
    const SelectionState &m_selection;
    const TrashState &m_trash;
    const IndexingState &m_indexing;
    LibraryCommands &m_commands;
    HomeFileGestures *m_gestures;
    QPushButton *m_viewAll;
    QWidget *m_header;
    QWidget *m_headerSource = nullptr;
    bool m_showsSource = true;
    QWidget *m_body;
    QVBoxLayout *m_bodyLayout;
    HomeLabel *m_emptyLabel;
    QList<HomeDownloadRow *> m_rows;
    QList<QWidget *> m_dividers;
};
