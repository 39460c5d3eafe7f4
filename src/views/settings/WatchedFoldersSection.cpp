/*
 * Shows the watched folders as settings rows and lets the user remove or add one. The store is the
 * source of truth: its change signal runs a rebuild that makes the rows anew, so neither the
 * remove handler nor addFolder touches the rows itself. Both end by calling the refresh hook from
 * the shared services, which must be set by then. addFolder is a coroutine that suspends while the
 * folder dialog is open, so it checks again afterwards what may have gone meanwhile.
 */
#include "views/settings/WatchedFoldersSection.h"

#include "platform/core/AppError.h"
#include "platform/core/Assert.h"
#include "platform/core/Paths.h"
#include "platform/desktop/FolderChooser.h"
#include "shelf/feeds/WatchedFolderStore.h"
#include "views/common/MiddleElidedLabel.h"
#include "views/design/Symbol.h"
#include "views/design/TextStyle.h"

#include <QCoro/QCoroFuture>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

WatchedFoldersSection::WatchedFoldersSection(const SettingsServices &services, QWidget *parent)
    : SettingsSection(QStringLiteral("Watched folders"),
                      QStringLiteral("A shelf pops up when a new file lands in one of these folders, for example "
                                     "Downloads."),
                      parent),
      m_services(services)
{
    setObjectName(QStringLiteral("watchedFoldersSection"));
    // The store is optional. Without one nothing is connected, and the rebuild below leaves just
    // the button row, with its button disabled.
    if (m_services.watchedFolders)
        connect(m_services.watchedFolders, &WatchedFolderStore::foldersChanged, this, &WatchedFoldersSection::rebuild);
    rebuild();
}

void WatchedFoldersSection::rebuild()
{
    // Old rows go first, since the loop below adds a row for every folder in the store and would
    // otherwise show each of them twice.
    removeRows(0);
    WatchedFolderStore *store = m_services.watchedFolders;
    // The desktop's folder icon: no look at the folders themselves while the tab opens.
    const QIcon folderIcon = QIcon::fromTheme(QStringLiteral("folder"), Symbol::icon(QStringLiteral("folder")));
    if (store) {
        for (const WatchedFolder &folder : store->folders()) {
            QHBoxLayout *line = nullptr;
            QWidget *row = SettingsSection::layoutRow(&line);
            row->setObjectName(QStringLiteral("watchedFolderRow"));
            row->setAccessibleName(folder.displayName);
            line->setSpacing(8);
            auto *icon = new QLabel(row);
            icon->setPixmap(folderIcon.pixmap(20, 20));
            line->addWidget(icon);
            auto *texts = new QVBoxLayout;
            texts->setSpacing(1);
            auto *name = new QLabel(folder.displayName, row);
            name->setObjectName(QStringLiteral("watchedFolderName"));
            auto *path = new MiddleElidedLabel(row);
            path->setObjectName(QStringLiteral("watchedFolderPath"));
            path->setText(folder.path);
            path->setFont(TextStyles::font(TextStyle::caption));
            path->setForegroundRole(QPalette::PlaceholderText);
            texts->addWidget(name);
            texts->addWidget(path);
            // The stretch factor of 1 gives the texts all spare width, which keeps the button at
            // the right edge and leaves the path as much room as possible before it is elided.
            line->addLayout(texts, 1);
            auto *remove = new QPushButton(QStringLiteral("Remove"), row);
            remove->setObjectName(QStringLiteral("removeWatchedFolderButton"));
            markDestructive(remove);
            // The id is copied into the handler, because the loop's folder reference is gone by
            // the time a click arrives. An index would not do either, as it shifts when an earlier
            // folder is removed.
            connect(remove, &QPushButton::clicked, this, [this, id = folder.id] {
                if (m_services.watchedFolders)
                    m_services.watchedFolders->remove(id);
                KAVVO_ASSERT(m_services.refreshWatchedFolders, return);
                m_services.refreshWatchedFolders();
            });
            line->addWidget(remove);
            addRow(row);
        }
    }
    QHBoxLayout *line = nullptr;
    QWidget *row = SettingsSection::layoutRow(&line);
    auto *add = new QPushButton(QStringLiteral("Add Folder…"), row);
    add->setObjectName(QStringLiteral("addWatchedFolderButton"));
    // The same two conditions that addFolder checks on entry, so the button is enabled only when a
    // click can open the dialog.
    add->setEnabled(store && m_services.folderChooser);
    connect(add, &QPushButton::clicked, this, [this] { addFolder(); });
    line->addWidget(add);
    line->addStretch(1);
    addRow(row);
}

QCoro::Task<> WatchedFoldersSection::addFolder()
{
    if (!m_services.watchedFolders || !m_services.folderChooser)
        co_return;
    FolderChooser::Request request;
    request.prompt = QStringLiteral("Watch");
    request.message = QStringLiteral("Choose a folder. A shelf pops up when new files land in it.");
    const QString downloads = Paths::downloadsDir();
    if (!downloads.isEmpty())
        request.startFolder = downloads;
    const QFuture<std::optional<QString>> choice = m_services.folderChooser->chooseFolder(request);
    // The section can be destroyed while the dialog is open, but the suspended coroutine lives on.
    // The guard is a local in the coroutine's own frame, so it can be read after the await without
    // touching members.
    const QPointer<WatchedFoldersSection> self(this);
    // Awaited as a plain future: a dialog torn down unanswered leaves it without a result.
    co_await QFuture<void>(choice);
    if (!self)
        co_return;
    // The count is checked first because result() needs a result to return. A dialog torn down
    // gives a count of 0 and so nullopt, which ends here just like a choice without a folder or
    // with an empty path.
    const std::optional<QString> chosen = choice.resultCount() > 0 ? choice.result() : std::nullopt;
    if (!chosen || chosen->isEmpty() || !m_services.watchedFolders)
        co_return;
    try {
        // A refusal arrives as an AppError. That path returns early, so the refresh hook runs only
        // after a folder was added.
        m_services.watchedFolders->add(*chosen);
    } catch (const AppError &error) {
        // At most one alert exists at a time: an earlier one still open is replaced. If it was
        // already closed the pointer is null, and deleting null does nothing.
        delete m_alert.data();
        auto *alert = new QMessageBox(QMessageBox::Warning, QStringLiteral("Kavvo"), error.message(),
                                      QMessageBox::Ok, window());
        alert->setObjectName(QStringLiteral("watchFolderAlert"));
        alert->setWindowModality(Qt::WindowModal);
        alert->setAttribute(Qt::WA_DeleteOnClose);
        m_alert = alert;
        // open() returns at once, so the coroutine ends while the alert is still showing. Closing
        // the alert deletes it, and the QPointer then turns null by itself.
        alert->open();
        co_return;
    }
    KAVVO_ASSERT(m_services.refreshWatchedFolders, co_return);
    m_services.refreshWatchedFolders();
}
