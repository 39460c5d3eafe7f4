#pragma once

#include <QPointer>
#include <QWidget>

class DashboardState;
class IndexingState;
class LibraryCommands;
class QLabel;
#include <QMessageBox>
class QPushButton;

// The "Index" tab: how many files the library holds, the scan's progress while one runs,
// "Refresh all folders", and clearing the derived caches after a confirmation.
class IndexTab : public QWidget
{
    Q_OBJECT

public:
    IndexTab(const IndexingState &indexing, const DashboardState &dashboard, LibraryCommands &commands,
             QWidget *parent = nullptr);

    QLabel *indexedFilesValue() const { return m_indexedFiles; }
    QWidget *statusRow() const { return m_statusRow; }
    QLabel *statusValue() const { return m_status; }
    // The clear-caches confirmation while it shows.
    QMessageBox *clearConfirmation() const { return m_confirmation.data(); }

private:
    void updateCount();
    void updateStatus();
    void confirmClear();

    const IndexingState &m_indexing;
    const DashboardState &m_dashboard;
    LibraryCommands &m_commands;
    QLabel *m_indexedFiles = nullptr;
    QWidget *m_statusRow = nullptr;
    QLabel *m_status = nullptr;
    QPointer<QMessageBox> m_confirmation;
};
