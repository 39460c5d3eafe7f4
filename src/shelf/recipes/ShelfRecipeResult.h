#pragma once

#include <QString>
#include <QStringList>

// What a recipe run gives back: its files, in item order, and the shelf's notice.
struct ShelfRecipeResult
{
    QStringList outputs;
    QString message;

    bool operator==(const ShelfRecipeResult &other) const = default;
};
