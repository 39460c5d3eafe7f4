/*
 * Shows two live values, the file count and the scan status, above a row of two buttons. The count
 * follows the dashboard's category counts and the status follows the indexing state, each through
 * its own update method, which the constructor also calls once for the first display. Refreshing
 * goes straight to the commands, while clearing goes first through a window-modal confirmation.
 */
#include "views/settings/IndexTab.h"

#include "app/DashboardState.h"
#include "app/IndexingState.h"
#include "app/LibraryCommands.h"
#include "views/settings/SettingsSection.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

IndexTab::IndexTab(const IndexingState &indexing, const DashboardState &dashboard, LibraryCommands &commands,
                   QWidget *parent)
    : QWidget(parent), m_indexing(indexing), m_dashboard(dashboard), m_commands(commands)
{
    auto *section = new SettingsSection;
    m_indexedFiles = section->addValueRow(QStringLiteral("Indexed files"), {});
    m_indexedFiles->setObjectName(QStringLiteral("indexedFilesValue"));
    // Built and added in two steps, unlike the row above, because the row widget itself is needed
    // later to hide it.
    m_statusRow = SettingsSection::valueRow(QStringLiteral("Status"), {}, &m_status);
    m_statusRow->setObjectName(QStringLiteral("statusRow"));
    m_status->setObjectName(QStringLiteral("statusValue"));
    section->addRow(m_statusRow);

    QHBoxLayout *line = nullptr;
    QWidget *buttons = SettingsSection::layoutRow(&line);
    auto *refresh = new QPushButton(QStringLiteral("Refresh all folders"), buttons);
    refresh->setObjectName(QStringLiteral("refreshButton"));
    connect(refresh, &QPushButton::clicked, this, [this] { m_commands.refresh(); });
    auto *clear = new QPushButton(QStringLiteral("Clear recognized text and caches…"), buttons);
    clear->setObjectName(QStringLiteral("clearCachesButton"));
    SettingsSection::markDestructive(clear);
    connect(clear, &QPushButton::clicked, this, &IndexTab::confirmClear);
    line->addWidget(refresh);
    line->addStretch(1);
    line->addWidget(clear);
    section->addRow(buttons);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(SettingsSection::page({section}, QStringLiteral("indexPage")));

    connect(&m_dashboard, &DashboardState::changed, this, [this](DashboardState::Changes what) {
        // Other dashboard changes don't affect the number shown.
        if (what & DashboardState::Change::categoryCounts)
            updateCount();
    });
    connect(&m_indexing, &IndexingState::changed, this, &IndexTab::updateStatus);
    updateCount();
    updateStatus();
}

void IndexTab::updateCount()
{
    // The whole library, whatever the library window lists at the moment.
    m_indexedFiles->setText(QLocale().toString(m_dashboard.categoryCounts().value(FileCategory::all, 0)));
}

// The row shows only while a scan runs; until the scan has a message of its own, a general text
// stands in.
void IndexTab::updateStatus()
{
    m_statusRow->setVisible(m_indexing.isIndexing());
    m_status->setText(m_indexing.indexingMessage().value_or(QStringLiteral("Scanning…")));
    // The parent is the card that holds the rows. Hiding or showing this row changes which
    // separator lines are due, so that area has to be painted again.
    if (QWidget *section = m_statusRow->parentWidget())
        section->update();
}

// Asks without blocking: the method returns while the confirmation is still open, and the caches
// are cleared only from the finished handler.
void IndexTab::confirmClear()
{
    // Replaces a confirmation that is still open, so two can never be answered side by side.
    delete m_confirmation.data();
    auto *confirmation = new QMessageBox(QMessageBox::Warning, QStringLiteral("Clear derived caches?"),
                                         QStringLiteral("Clear derived caches?"), QMessageBox::NoButton, this);
    confirmation->setObjectName(QStringLiteral("clearCachesConfirmation"));
    confirmation->setInformativeText(
        QStringLiteral("Original files and the saved file list stay intact. Recognized text and preview caches are "
                       "cleared, then Kavvo rebuilds them from your folders."));
    QPushButton *clear = confirmation->addButton(QStringLiteral("Clear and rebuild"), QMessageBox::DestructiveRole);
    clear->setObjectName(QStringLiteral("confirmClearButton"));
    QPushButton *cancel = confirmation->addButton(QMessageBox::Cancel);
    // Cancel answers both Return and Escape, so a stray key press clears nothing.
    confirmation->setDefaultButton(cancel);
    confirmation->setEscapeButton(cancel);
    confirmation->setWindowModality(Qt::WindowModal);
    confirmation->setAttribute(Qt::WA_DeleteOnClose);
    connect(confirmation, &QMessageBox::finished, this, [this, confirmation, clear] {
        // Every other way of closing the box falls through without effect.
        if (confirmation->clickedButton() == clear)
            m_commands.clearCaches();
    });
    // A guarded pointer, as the box deletes itself on close; clearConfirmation() then gives null.
    m_confirmation = confirmation;
    confirmation->open();
}
