/*
 * Converts access states to names by row index, so the table must keep the enum's order, and back
 * by exact text, giving nullopt for unknown names.
 */
#include "domain/AccessState.h"

#include "domain/CaseTable.h"

namespace {
constexpr CaseTable<AccessState, 4> kNames({{
    {AccessState::available, "available"},
    {AccessState::needsReconnect, "needsReconnect"},
    {AccessState::scanning, "scanning"},
    {AccessState::error, "error"},
}});
} // namespace

QString caseName(AccessState state)
{
    return kNames.name(state);
}

std::optional<AccessState> accessStateFromCaseName(const QString &name)
{
    return kNames.fromName(name);
}
