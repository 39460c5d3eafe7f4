/*
 * Offers recipe steps in a menu and reports the chosen one through the `add` signal. Most entries
 * carry a finished ShelfRecipeStep made along with the entry; saving to a folder builds its step
 * only after a coroutine has waited for the folder dialog. The script submenu can be refilled on
 * its own, so a new script list reaches a menu that is already built.
 */
#include "views/settings/AddStepMenu.h"

#include "platform/core/PathRules.h"
#include "platform/desktop/FolderChooser.h"
#include "platform/fs/Bookmark.h"
#include "shelf/model/ExportPreset.h"
#include "views/design/MenuText.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QMenu>
#include <QPointer>

AddStepMenu::AddStepMenu(FolderChooser *chooser, QWidget *parent)
    : QPushButton(QStringLiteral("Add Step"), parent), m_chooser(chooser)
{
    setObjectName(QStringLiteral("addStepMenu"));
    // A placeholder menu lets the button open one; its content is made on the first opening.
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("addStepPopup"));
    setMenu(m_menu);
    connect(m_menu, &QMenu::aboutToShow, this, [this] { stepMenu(); });
}

// Before the menu is built the names are only stored, and stepMenu() fills them in later;
// afterwards the submenu is refilled at once.
void AddStepMenu::setScripts(const QStringList &scripts)
{
    if (scripts == m_scripts)
        return;
    m_scripts = scripts;
    if (m_scriptsMenu)
        fillScripts();
}

// m_scriptsMenu doubles as the mark that the menu is built, so opening the button again or calling
// this directly adds nothing twice.
QMenu *AddStepMenu::stepMenu()
{
    if (m_scriptsMenu)
        return m_menu;
    // The returned handler holds its own copy of the step, because it runs long after this
    // function has returned.
    const auto adding = [this](const ShelfRecipeStep &step) { return [this, step] { Q_EMIT add(step); }; };

    QMenu *resize = m_menu->addMenu(QStringLiteral("Resize"));
    for (const ExportPreset &preset : ExportPreset::all()) {
        if (!preset.maxPixel)
            continue;
        connect(resize->addAction(menuText(preset.name + QStringLiteral(" — ") + preset.detail)), &QAction::triggered,
                this, adding(ShelfRecipeStep::resize(preset.id)));
    }
    QMenu *convert = m_menu->addMenu(QStringLiteral("Convert"));
    for (const ShelfImageFormat format : {ShelfImageFormat::jpeg, ShelfImageFormat::png, ShelfImageFormat::heic})
        connect(convert->addAction(ShelfRecipeStep::formatName(format)), &QAction::triggered, this,
                adding(ShelfRecipeStep::convert(format)));
    connect(m_menu->addAction(QStringLiteral("Rename")), &QAction::triggered, this,
            adding(ShelfRecipeStep::rename(QStringLiteral("{name} {n}"))));
    connect(m_menu->addAction(QStringLiteral("Zip")), &QAction::triggered, this,
            adding(ShelfRecipeStep::zip(QStringLiteral("Shelf {date}"))));
    QAction *save = m_menu->addAction(QStringLiteral("Save to Folder…"));
    save->setEnabled(m_chooser != nullptr);
    connect(save, &QAction::triggered, this, [this] { chooseFolder(); });
    // Set before fillScripts(), which writes into this submenu.
    m_scriptsMenu = m_menu->addMenu(QStringLiteral("Run Script"));
    fillScripts();
    m_menu->addSeparator();
    connect(m_menu->addAction(QStringLiteral("Copy to Clipboard")), &QAction::triggered, this,
            adding(ShelfRecipeStep::copyToClipboard()));
    connect(m_menu->addAction(QStringLiteral("Show in Folder")), &QAction::triggered, this,
            adding(ShelfRecipeStep::revealInFinder()));
    return m_menu;
}

void AddStepMenu::fillScripts()
{
    // Clearing deletes the old actions and their connections with them, so a removed script can't
    // be chosen any more.
    m_scriptsMenu->clear();
    if (m_scripts.isEmpty()) {
        m_scriptsMenu->addAction(QStringLiteral("No scripts yet"))->setEnabled(false);
        return;
    }
    for (const QString &script : std::as_const(m_scripts))
        connect(m_scriptsMenu->addAction(menuText(script)), &QAction::triggered, this,
                [this, step = ShelfRecipeStep::runScript(script)] { Q_EMIT add(step); });
}

QCoro::Task<> AddStepMenu::chooseFolder()
{
    if (!m_chooser)
        co_return;
    FolderChooser::Request request;
    request.prompt = QStringLiteral("Use Folder");
    // Kept as a typed future so that the answer can still be read after the wait below.
    const QFuture<std::optional<QString>> choice = m_chooser->chooseFolder(request);
    const QPointer<AddStepMenu> self(this);
    // Awaited as a plain future: a dialog torn down unanswered leaves it without a result.
    co_await QFuture<void>(choice);
    // The button may be destroyed while the dialog is open, so no member is touched after the wait
    // until this check has passed.
    if (!self)
        co_return;
    // Asking an empty future for its result is not allowed, so no result is treated like a
    // cancelled choice.
    const std::optional<QString> chosen = choice.resultCount() > 0 ? choice.result() : std::nullopt;
    if (!chosen || chosen->isEmpty())
        co_return;
    const std::optional<QByteArray> bookmark = Bookmark::create(*chosen);
    if (!bookmark)
        co_return;
    // cleanPath() drops a trailing slash: "/data/Photos/" is passed on as "/data/Photos", whose
    // last component is not empty.
    Q_EMIT add(ShelfRecipeStep::saveToFolder(*bookmark, PathRules::lastComponent(QDir::cleanPath(*chosen))));
}
