#include "domain/AccessState.h"

namespace {
constexpr std::pair<AccessState, const char *> kNames[] = {
    {AccessState::available, "available"},
    {AccessState::needsReconnect, "needsReconnect"},
    {AccessState::scanning, "scanning"},
    {AccessState::error, "error"},
};
}

QString caseName(AccessState state)
{
    return QString::fromLatin1(kNames[static_cast<int>(state)].second);
}

std::optional<AccessState> accessStateFromCaseName(const QString &name)
{
    for (const auto &[state, caseName] : kNames) {
        if (name == QLatin1String(caseName))
            return state;
    }
    return std::nullopt;
}
