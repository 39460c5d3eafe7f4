#pragma once

#include "shelf/recipes/ShelfRecipeStep.h"

#include <QCoro/QCoroTask>
#include <QStringList>
#include <QPushButton>

class FolderChooser;
class QMenu;

// "Add Step": a menu of the steps a recipe can get (resizes with a pixel limit, conversions,
// rename, zip, save to a folder, the user's scripts, copy, show in folder). The menu is made
// when it first opens; a chosen step is reported by `add`.
class AddStepMenu : public QPushButton
{
    Q_OBJECT

public:
    // Without `chooser`, "Save to Folder…" is disabled.
    explicit AddStepMenu(FolderChooser *chooser, QWidget *parent = nullptr);

    // The file names "Run Script" offers, in order.
    void setScripts(const QStringList &scripts);
    const QStringList &scripts() const { return m_scripts; }

    // The menu, made now when it was not yet.
    QMenu *stepMenu();

    // Asks for a folder and adds a step that saves there; returns once the choice is handled.
    QCoro::Task<> chooseFolder();

Q_SIGNALS:
    void add(const ShelfRecipeStep &step);

private:
    void fillScripts();

    FolderChooser *m_chooser;
    QStringList m_scripts;
    QMenu *m_menu = nullptr;
    QMenu *m_scriptsMenu = nullptr;
};
