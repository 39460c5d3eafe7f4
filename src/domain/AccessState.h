#pragma once

#include "domain/CaseTable.h"

#include <QString>
#include <optional>

// The state of a folder root's access and scan.
enum class AccessState { available, needsReconnect, scanning, error };

template <>
struct CaseTraits<AccessState>
{
    static constexpr CaseTable<AccessState, 4> table{{{
        {AccessState::available, "available"},
        {AccessState::needsReconnect, "needsReconnect"},
        {AccessState::scanning, "scanning"},
        {AccessState::error, "error"},
    }}};
};
