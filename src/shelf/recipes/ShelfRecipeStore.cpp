/*
 * Keeps the recipe list in memory and mirrors it to the settings. The constructor fills it through
 * load(); add(), update() and remove() each change a copy, hand it to setRecipes() and then call
 * persist(). Showing and writing are separate steps, so a direct setRecipes() call changes what
 * observers see while the stored bytes stay as they were. The Scripts folder functions share no
 * state with the list.
 */
#include "shelf/recipes/ShelfRecipeStore.h"

#include "domain/StandardOrder.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/Logging.h"
#include "platform/core/Paths.h"
#include "platform/core/Settings.h"
#include "platform/desktop/DesktopServices.h"
#include "shelf/model/ShelfDecodingError.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

ShelfRecipeStore::ShelfRecipeStore(Settings &settings, DesktopServices *desktop, QObject *parent)
    : QObject(parent), m_settings(settings), m_desktop(desktop)
{
    load();
}

void ShelfRecipeStore::load()
{
    const QByteArray data = m_settings.shelfRecipes().value_or(QByteArray());
    // A missing value and a stored value of no bytes are treated alike.
    if (data.isEmpty()) {
        m_recipes = ShelfRecipe::examples();
        return;
    }
    try {
        m_recipes = ShelfRecipe::decodeList(data);
    } catch (const ShelfDecodingError &error) {
        qCWarning(lcRecipes, "Couldn't read saved recipes: %s", qUtf8Printable(error.message()));
        // Kept once, before the next edit replaces it.
        const QString aside = m_settings.shelfRecipesAsidePath();
        QString problem;
        if (!AtomicFile::write(aside, data, &problem))
            qCWarning(lcRecipes, "Couldn't keep the unreadable recipes: %s", qUtf8Printable(problem));
        m_recipes = ShelfRecipe::examples();
    }
}

void ShelfRecipeStore::persist()
{
    m_settings.setShelfRecipes(ShelfRecipe::encodeList(m_recipes));
}

void ShelfRecipeStore::setRecipes(const QList<ShelfRecipe> &recipes)
{
    // An edit that changes nothing stops here without a signal, but its caller still goes on to
    // persist().
    if (recipes == m_recipes)
        return;
    m_recipes = recipes;
    Q_EMIT recipesChanged();
}

void ShelfRecipeStore::add(const ShelfRecipe &recipe)
{
    QList<ShelfRecipe> next = m_recipes;
    next.append(recipe);
    // The signal goes out inside setRecipes(), so observers run before the settings hold the new
    // list.
    setRecipes(next);
    persist();
}

void ShelfRecipeStore::update(const ShelfRecipe &recipe)
{
    QList<ShelfRecipe> next = m_recipes;
    // There is no early exit because every match is replaced. An unknown id leaves the copy equal
    // to the list: nothing is signalled, yet the list is written, which can store the examples.
    for (ShelfRecipe &each : next) {
        if (each.id == recipe.id)
            each = recipe;
    }
    setRecipes(next);
    persist();
}

void ShelfRecipeStore::remove(const QUuid &id)
{
    QList<ShelfRecipe> next = m_recipes;
    next.removeIf([&id](const ShelfRecipe &each) { return each.id == id; });
    setRecipes(next);
    persist();
}

QString ShelfRecipeStore::scriptsFolder()
{
    return Paths::dataDir() + QStringLiteral("/Scripts");
}

QStringList ShelfRecipeStore::availableScripts() const
{
    const QDir folder(scriptsFolder());
    if (!folder.exists())
        return {};
    QStringList names = folder.entryList(QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    std::sort(names.begin(), names.end(), &StandardOrder::lessThan);
    return names;
}

void ShelfRecipeStore::revealScriptsFolder()
{
    const QString folder = scriptsFolder();
    if (!Paths::ensureDir(folder))
        qCWarning(lcRecipes, "Couldn't create scripts folder: %s is not a folder", qUtf8Printable(folder));
    if (!m_desktop)
        return;
    // The disk is asked again because the path may be missing or taken by a plain file; then the
    // parent folder is shown.
    if (QFileInfo(folder).isDir())
        m_desktop->open(folder);
    else
        m_desktop->reveal({QFileInfo(folder).absolutePath()});
}
