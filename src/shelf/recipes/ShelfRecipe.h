#pragma once

#include "shelf/recipes/ShelfRecipeStep.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>

// A user's named chain of steps, run over a shelf's items. Equal when all four fields are.
struct ShelfRecipe
{
    QUuid id = QUuid::createUuid();
    QString name;
    QString symbol; // the name of a symbol shown with the recipe
    QList<ShelfRecipeStep> steps;

    // "Email Ready" (resize for e-mail, then zip as "Photos {date}") and "Web Images" (resize
    // for the web, then rename to "{name}-web"), with ids made once per process.
    static const QList<ShelfRecipe> &examples();

    // The stored form of a list: a JSON array of objects with "id" (UUID text), "name",
    // "symbol" and "steps".
    static QByteArray encodeList(const QList<ShelfRecipe> &recipes);
    // Reads the stored form; one bad recipe makes the whole list unreadable. Throws
    // ShelfDecodingError.
    static QList<ShelfRecipe> decodeList(const QByteArray &bytes);

    bool operator==(const ShelfRecipe &other) const = default;
};
