#pragma once

#include "shelf/recipes/ShelfRecipe.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class DesktopServices;
class Settings;

// The user's recipes, in the order of the shelf's tiles and the settings list, kept as JSON in
// the user's settings. With nothing stored the list is the two examples (written only by the
// first edit); an empty stored list stays empty. An unreadable stored list is logged, copied
// aside once beside the settings file and shown as the examples until the
// next edit replaces it. Also lists and shows the Scripts folder. GUI thread only.
class ShelfRecipeStore : public QObject
{
    Q_OBJECT

public:
    // `desktop` shows the Scripts folder; without it revealScriptsFolder() only creates it.
    explicit ShelfRecipeStore(Settings &settings, DesktopServices *desktop = nullptr, QObject *parent = nullptr);

    const QList<ShelfRecipe> &recipes() const { return m_recipes; }
    // Replaces the list without writing it; tells observers only when it differs.
    void setRecipes(const QList<ShelfRecipe> &recipes);

    // The edits write the whole list at once.
    void add(const ShelfRecipe &recipe);
    // Replaces every recipe with the same id, in place.
    void update(const ShelfRecipe &recipe);
    void remove(const QUuid &id);

    // $XDG_DATA_HOME/Kavvo/Scripts; not created here. Any thread.
    static QString scriptsFolder();
    // The regular files of the Scripts folder (no hidden ones, no folders, no links), in a file
    // manager's order; empty when the folder is missing or can't be listed.
    QStringList availableScripts() const;
    // Creates the Scripts folder when needed and opens it in the file manager; when it could
    // not be made, shows the folder that should hold it instead.
    void revealScriptsFolder();

Q_SIGNALS:
    void recipesChanged();

private:
    void load();
    void persist();

    Settings &m_settings;
    DesktopServices *m_desktop;
    QList<ShelfRecipe> m_recipes;
};
