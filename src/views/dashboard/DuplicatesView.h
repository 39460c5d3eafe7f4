#pragma once

#include <QWidget>

class BusyIndicator;
class ContentUnavailableView;
class DuplicateGroupListModel;
class DashboardState;
class LibraryCommands;
class QListView;
class QPushButton;
class QStackedWidget;

// The duplicates page: a header with the Scan button (a spinner, and disabled, while a scan
// runs), then the groups of the last scan, a "Scanning for duplicates…" state while the first
// scan runs, or a "No exact duplicates found" state. A click on a group shows its files; the
// page deletes nothing. The scan itself runs off the GUI thread in the library's scanner.
class DuplicatesView : public QWidget
{
    Q_OBJECT

public:
    DuplicatesView(const DashboardState &dashboard, LibraryCommands &commands, QWidget *parent = nullptr);

    QPushButton *scanButton() const { return m_scan; }
    QListView *groupList() const { return m_list; }
    // The content shown: the scanning state, the list or the empty state.
    QWidget *currentContent() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    void showGroup(int row);
    void centreSpinner();
    void updateDivider();

    const DashboardState &m_dashboard;
    LibraryCommands &m_commands;
    QPushButton *m_scan = nullptr;
    QWidget *m_divider = nullptr;
    BusyIndicator *m_spinner = nullptr;
    QStackedWidget *m_content = nullptr;
    ContentUnavailableView *m_scanning = nullptr;
    ContentUnavailableView *m_empty = nullptr;
    QListView *m_list = nullptr;
    DuplicateGroupListModel *m_groups = nullptr;
};
