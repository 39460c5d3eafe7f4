/*
 * Fills one settings section with a row per folder root plus a closing row for adding a folder.
 * The rows are snapshots: when the navigation reports a change of roots, or the indexing state
 * reports a change, rebuild() drops every row and makes new ones from the current roots. Clicks
 * change nothing here directly but go out through the commands object, and the list follows once a
 * change signal comes back. Removal takes a detour through a window-modal alert, with the folder
 * held as pending until that alert finishes.
 */
#include "views/settings/FoldersTab.h"

#include "app/IndexingState.h"
#include "app/LibraryCommands.h"
#include "app/NavigationState.h"
#include "domain/DateText.h"
#include "domain/FolderRoot.h"
#include "views/common/MiddleElidedLabel.h"
#include "views/design/SystemColor.h"
#include "views/design/TextStyle.h"
#include "views/settings/SettingsSection.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

// The navigation and the commands are kept by reference, so both must outlive the tab; the
// indexing state is only connected to.
FoldersTab::FoldersTab(const NavigationState &navigation, const IndexingState &indexing, LibraryCommands &commands,
                       QWidget *parent)
    : QWidget(parent), m_navigation(navigation), m_commands(commands)
{
    // Created without a parent; the page's layout adopts it, so it lives as long as the tab's
    // scroll area.
    m_section = new SettingsSection;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(SettingsSection::page({m_section}, QStringLiteral("foldersPage")));
    connect(&m_navigation, &NavigationState::changed, this, [this](NavigationState::Changes what) {
        // Other navigation changes leave the rows as they are, which spares a needless rebuild.
        if (what & NavigationState::Change::roots)
            rebuild();
    });
    // A scan changes a folder's state and its last scan in place.
    connect(&indexing, &IndexingState::changed, this, &FoldersTab::rebuild);
    // The signals report only later changes, so the first list has to be built here.
    rebuild();
}

QString FoldersTab::lastScanText(const QDateTime &date)
{
    return QStringLiteral("Last scan ") + DateText::mediumDateShortTime(date);
}

void FoldersTab::rebuild()
{
    // Takes the "Add Folder…" row away too, so it is made again below and stays last. The old rows
    // are deleted later rather than at once, so a click on one of their buttons may lead back
    // here.
    m_section->removeRows(0);
    for (const std::shared_ptr<FolderRoot> &root : m_navigation.roots())
        m_section->addRow(rootRow(root));
    QHBoxLayout *line = nullptr;
    QWidget *row = SettingsSection::layoutRow(&line);
    auto *add = new QPushButton(QStringLiteral("Add Folder…"), row);
    add->setObjectName(QStringLiteral("addFolderButton"));
    connect(add, &QPushButton::clicked, this, [this] { m_commands.presentFolderPicker(false); });
    line->addWidget(add);
    line->addStretch(1);
    m_section->addRow(row);
}

// Builds a detached row; it has no owner until rebuild() passes it to addRow().
QWidget *FoldersTab::rootRow(const std::shared_ptr<FolderRoot> &root)
{
    QHBoxLayout *line = nullptr;
    QWidget *row = SettingsSection::layoutRow(&line);
    row->setObjectName(QStringLiteral("folderRow"));
    row->setAccessibleName(root->displayName());
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *name = new QLabel(root->displayName(), row);
    name->setObjectName(QStringLiteral("folderName"));
    texts->addWidget(name);
    auto *path = new MiddleElidedLabel(row);
    path->setObjectName(QStringLiteral("folderPath"));
    path->setText(root->lastKnownPath());
    path->setFont(TextStyles::font(TextStyle::caption));
    path->setForegroundRole(QPalette::PlaceholderText);
    texts->addWidget(path);
    // A folder without a completed scan gets no line here rather than an empty one.
    if (const std::optional<QDateTime> scanned = root->lastCompletedScanAt()) {
        auto *last = new QLabel(lastScanText(*scanned), row);
        last->setObjectName(QStringLiteral("folderLastScan"));
        last->setFont(TextStyles::font(TextStyle::caption2));
        last->setForegroundRole(QPalette::PlaceholderText);
        texts->addWidget(last);
    }
    const bool needsReconnect = root->accessState() == AccessState::needsReconnect;
    if (needsReconnect) {
        auto *warning = new QLabel(QStringLiteral("Needs reconnect"), row);
        warning->setObjectName(QStringLiteral("folderNeedsReconnect"));
        warning->setFont(TextStyles::font(TextStyle::caption));
        QPalette orange = warning->palette();
        // A label draws its text with WindowText, so changing that one role colours the warning
        // and leaves the rest of the palette alone.
        orange.setColor(QPalette::WindowText, SystemColors::color(SystemColor::orange, palette()));
        warning->setPalette(orange);
        texts->addWidget(warning);
    }
    // The stretch gives the texts all spare width and pushes the buttons to the right end.
    line->addLayout(texts, 1);
    if (needsReconnect) {
        auto *reconnect = new QPushButton(QStringLiteral("Reconnect"), row);
        reconnect->setObjectName(QStringLiteral("reconnectButton"));
        // The captured shared pointer keeps the folder object alive as long as the button, even if
        // the navigation drops it first.
        connect(reconnect, &QPushButton::clicked, this, [this, root] { m_commands.reconnect(root); });
        line->addWidget(reconnect);
    }
    auto *remove = new QPushButton(QStringLiteral("Remove…"), row);
    remove->setObjectName(QStringLiteral("removeFolderButton"));
    SettingsSection::markDestructive(remove);
    connect(remove, &QPushButton::clicked, this, [this, root] { askToRemove(root); });
    line->addWidget(remove);
    return row;
}

void FoldersTab::askToRemove(const std::shared_ptr<FolderRoot> &root)
{
    m_rootPendingRemoval = root;
    // At most one alert exists at a time. The pointer turns null once a closed alert has deleted
    // itself, and deleting null does nothing.
    delete m_removeAlert.data();
    auto *alert = new QMessageBox(QMessageBox::Warning, QStringLiteral("Remove this folder from Kavvo?"),
                                  QStringLiteral("Remove this folder from Kavvo?"), QMessageBox::NoButton, this);
    alert->setObjectName(QStringLiteral("removeFolderAlert"));
    alert->setInformativeText(QStringLiteral("Your files will stay where they are."));
    QPushButton *removeButton = alert->addButton(QStringLiteral("Remove"), QMessageBox::DestructiveRole);
    removeButton->setObjectName(QStringLiteral("confirmRemoveButton"));
    QPushButton *cancel = alert->addButton(QMessageBox::Cancel);
    // Return and Escape both end in Cancel, so removing takes a deliberate choice of the other
    // button.
    alert->setDefaultButton(cancel);
    alert->setEscapeButton(cancel);
    alert->setWindowModality(Qt::WindowModal);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    // Whichever way the alert closes, nothing waits any more; only "Remove" removes.
    connect(alert, &QMessageBox::finished, this, [this, alert, removeButton] {
        // The pending folder is cleared before the command runs, so code called from remove()
        // already sees none waiting, while the local pointer keeps the folder alive during the
        // call.
        const std::shared_ptr<FolderRoot> root = std::exchange(m_rootPendingRemoval, nullptr);
        if (root && alert->clickedButton() == removeButton)
            m_commands.remove(root);
    });
    m_removeAlert = alert;
    // open() returns at once; the answer arrives in the handler above.
    alert->open();
}
