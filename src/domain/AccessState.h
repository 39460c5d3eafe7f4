#pragma once

#include <QString>
#include <optional>

// The state of a folder root's access and scan.
enum class AccessState { available, needsReconnect, scanning, error };

QString caseName(AccessState state);
std::optional<AccessState> accessStateFromCaseName(const QString &name);
