#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// What one step of a recipe run hands to the next.
struct RecipeRunState
{
    QStringList files;      // the current files, in item order
    QSet<QString> created;  // the files this run wrote itself; a rename moves these, copies others
    std::optional<QString> message; // the notice of the last step that left one
};
