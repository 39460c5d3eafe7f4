/*
 * Keeps a column of recipe editors in step with the recipe store. The store's recipesChanged
 * signal leads to sync(), which compares the recipes with the editors by id, reuses, makes or
 * drops editors, and puts them in the store's order. Edits are not applied to the column directly:
 * they reach it through the store. Separately, each showing of the tab starts a background listing
 * of scripts, and its result is handed to the editors and remembered for those made later.
 */
#include "views/settings/ShelfActionsSettingsTab.h"

#include "platform/core/WorkerPool.h"
#include "shelf/recipes/ShelfRecipeStore.h"
#include "views/settings/RecipeEditor.h"
#include "views/settings/SettingsSection.h"

#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

ShelfActionsSettingsTab::ShelfActionsSettingsTab(ShelfRecipeStore *store, FolderChooser *chooser, WorkerPool *files,
                                                 QWidget *parent)
    : QWidget(parent), m_store(store), m_chooser(chooser), m_files(files)
{
    auto *editors = new QWidget;
    editors->setObjectName(QStringLiteral("recipeEditors"));
    m_editors = new QVBoxLayout(editors);
    m_editors->setContentsMargins(0, 0, 0, 0);
    m_editors->setSpacing(18);

    auto *last = new SettingsSection(
        {}, QStringLiteral("Scripts in that folder can be used as a step. They receive the files' paths as arguments."));
    last->setObjectName(QStringLiteral("newActionSection"));
    QHBoxLayout *line = nullptr;
    QWidget *row = SettingsSection::layoutRow(&line);
    m_newAction = new QPushButton(QStringLiteral("New Action"), row);
    m_newAction->setObjectName(QStringLiteral("newActionButton"));
    m_scriptsFolder = new QPushButton(QStringLiteral("Open Scripts Folder"), row);
    m_scriptsFolder->setObjectName(QStringLiteral("openScriptsFolderButton"));
    line->addWidget(m_newAction);
    line->addStretch(1);
    line->addWidget(m_scriptsFolder);
    last->addRow(row);
    m_newAction->setEnabled(m_store);
    m_scriptsFolder->setEnabled(m_store);
    if (m_store) {
        // Only the store is changed here; the editor for the new recipe is made by sync() when
        // recipesChanged arrives.
        connect(m_newAction, &QPushButton::clicked, this, [this] {
            ShelfRecipe recipe;
            recipe.id = QUuid::createUuid();
            recipe.name = QStringLiteral("New Action");
            recipe.symbol = QStringLiteral("bolt");
            m_store->add(recipe);
        });
        connect(m_scriptsFolder, &QPushButton::clicked, m_store, &ShelfRecipeStore::revealScriptsFolder);
        connect(m_store, &ShelfRecipeStore::recipesChanged, this, &ShelfActionsSettingsTab::sync);
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(SettingsSection::page({editors, last}, QStringLiteral("actionsPage")));
    // Needs m_editors, which it fills, and gives a store that already holds recipes its first
    // editors without waiting for a signal.
    sync();
}

QList<RecipeEditor *> ShelfActionsSettingsTab::editors() const
{
    return m_order;
}

void ShelfActionsSettingsTab::sync()
{
    const QList<ShelfRecipe> recipes = m_store ? m_store->recipes() : QList<ShelfRecipe>();
    // Editors of recipes still there are kept (a field keeps its focus while its text is
    // saved); the others go, and new recipes get theirs.
    QHash<QUuid, RecipeEditor *> kept;
    // `kept` and `order` are filled together, so m_byID and m_order hold the same editors once
    // this function is done.
    QList<RecipeEditor *> order;
    // Only new editors use up the budget. With 14 recipes and no editors yet, the first turn makes
    // 6, the second reuses those and makes 6 more, and the third makes the last 2.
    int budget = editorsPerTurn;
    bool missing = false;
    for (const ShelfRecipe &recipe : recipes) {
        if (kept.contains(recipe.id))
            continue; // one editor per id; the store keeps ids unique
        // Taking the editor out of m_byID means that whatever is left there after the loop belongs
        // to a recipe that is gone.
        RecipeEditor *editor = m_byID.take(recipe.id);
        if (editor) {
            editor->setRecipe(recipe);
        } else if (budget > 0) {
            --budget;
            editor = new RecipeEditor(recipe, *m_store, m_chooser);
            // A listing reaches only the editors that exist when it arrives, so one made later
            // starts from the remembered result.
            editor->setScripts(m_scripts);
        } else {
            // The loop goes on, since recipes further down may already have editors that must be
            // kept; the gap is filled when this recipe's turn comes.
            missing = true; // made in a later turn
            continue;
        }
        kept.insert(recipe.id, editor);
        order.append(editor);
    }
    // A change in the store can call sync() while a turn is still pending, and the flag keeps that
    // from queuing a second one.
    if (missing && !m_syncQueued) {
        m_syncQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_syncQueued = false;
            sync();
        });
    }
    for (RecipeEditor *gone : std::as_const(m_byID)) {
        // It may be the sender of the click that deleted it.
        gone->hide();
        // Takes the editor out of the column now, while its deletion waits for the event loop.
        gone->setParent(nullptr);
        gone->deleteLater();
    }
    m_byID = std::move(kept);
    // An unchanged order leaves the layout alone. Otherwise all editors are taken out and appended
    // again, which places new and moved ones alike. A dropped editor always makes the lists
    // differ, so m_order does not keep a pointer to it.
    if (order != m_order) {
        for (RecipeEditor *editor : std::as_const(order))
            m_editors->removeWidget(editor);
        for (RecipeEditor *editor : std::as_const(order))
            m_editors->addWidget(editor);
        m_order = std::move(order);
    }
}

void ShelfActionsSettingsTab::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    listScripts();
}

void ShelfActionsSettingsTab::listScripts()
{
    if (!m_store || !m_files)
        return;
    // Listing only reads the Scripts folder, whose path any thread may compute. A listing the
    // pool drops (it is shutting down) changes nothing.
    const ShelfRecipeStore *store = m_store;
    // As a child of the tab, the watcher goes away with it, and the handler then no longer runs.
    auto *watcher = new QFutureWatcher<QStringList>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        const QFuture<QStringList> listed = watcher->future();
        // Without a result the previous listing stays in use and scriptsListed is not emitted.
        if (listed.isCanceled() || listed.resultCount() == 0)
            return;
        m_scripts = listed.result();
        for (RecipeEditor *editor : std::as_const(m_order))
            editor->setScripts(m_scripts);
        Q_EMIT scriptsListed();
    });
    // Set after the connection, so that the end of a quick listing is not missed. The task
    // captures the store and not the tab: the tab may close while it runs, but the store has to
    // outlive it.
    watcher->setFuture(m_files->run([store] { return store->availableScripts(); }));
}
