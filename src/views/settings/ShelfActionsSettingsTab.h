#pragma once

#include <QHash>
#include <QList>
#include <QStringList>
#include <QUuid>
#include <QWidget>

class FolderChooser;
class QPushButton;
class QVBoxLayout;
class RecipeEditor;
class SettingsSection;
class ShelfRecipeStore;
class WorkerPool;

// The "Actions" tab: one editor per recipe, in the store's order, then "New Action" and "Open
// Scripts Folder". A long list of recipes gets its editors a few at a time, over turns of the
// event loop, so the tab shows at once. The Scripts folder is listed off the GUI thread, on the
// `files` pool, each time the tab shows; the editors' "Run Script" menus follow the listing.
class ShelfActionsSettingsTab : public QWidget
{
    Q_OBJECT

public:
    // How many editors are made in one turn of the event loop.
    static constexpr int editorsPerTurn = 6;

    // Without a store the tab shows only its last section, disabled; without a pool the Scripts
    // folder is not listed.
    ShelfActionsSettingsTab(ShelfRecipeStore *store, FolderChooser *chooser, WorkerPool *files,
                            QWidget *parent = nullptr);

    // The editors made so far, in the store's order.
    QList<RecipeEditor *> editors() const;
    QPushButton *newActionButton() const { return m_newAction; }
    QPushButton *scriptsFolderButton() const { return m_scriptsFolder; }
    // The last listing of the Scripts folder.
    const QStringList &scripts() const { return m_scripts; }

Q_SIGNALS:
    // A listing of the Scripts folder arrived.
    void scriptsListed();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void sync();
    void listScripts();

    ShelfRecipeStore *m_store;
    FolderChooser *m_chooser;
    QVBoxLayout *m_editors = nullptr;
    QHash<QUuid, RecipeEditor *> m_byID;
    QList<RecipeEditor *> m_order;
    QStringList m_scripts;
    WorkerPool *m_files; // lists the Scripts folder
    QPushButton *m_newAction = nullptr;
    QPushButton *m_scriptsFolder = nullptr;
    bool m_syncQueued = false;
};
