#pragma once

#include "shelf/model/InstantAction.h"

#include <QHashFunctions>
#include <QUuid>

// What a drop on one of a shelf's drop tiles does: an instant action, or a recipe by its id.
struct DropTarget
{
    enum class Kind { action, recipe };

    Kind kind = Kind::action;
    InstantAction action = InstantAction::add; // for an action
    QUuid recipeID;                            // for a recipe

    static DropTarget forAction(InstantAction action) { return {Kind::action, action, {}}; }
    static DropTarget forRecipe(const QUuid &id) { return {Kind::recipe, InstantAction::add, id}; }

    bool operator==(const DropTarget &other) const
    {
        return kind == other.kind && (kind == Kind::action ? action == other.action : recipeID == other.recipeID);
    }

    // "action(zip)", "recipe(<uuid>)": for the drop log.
    QString description() const
    {
        return kind == Kind::action ? QStringLiteral("action(%1)").arg(caseName(action))
                                    : QStringLiteral("recipe(%1)").arg(recipeID.toString(QUuid::WithoutBraces));
    }
};

inline size_t qHash(const DropTarget &target, size_t seed = 0)
{
    return target.kind == DropTarget::Kind::action ? qHashMulti(seed, 0, int(target.action))
                                                   : qHashMulti(seed, 1, target.recipeID);
}
