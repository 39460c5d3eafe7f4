#pragma once

#include <QString>
#include <optional>

// How result files are shown.
enum class ViewMode { grid, list };

inline QString caseName(ViewMode mode)
{
    return mode == ViewMode::grid ? QStringLiteral("grid") : QStringLiteral("list");
}

inline std::optional<ViewMode> viewModeFromCaseName(const QString &name)
{
    if (name == QLatin1String("grid"))
        return ViewMode::grid;
    if (name == QLatin1String("list"))
        return ViewMode::list;
    return std::nullopt;
}
