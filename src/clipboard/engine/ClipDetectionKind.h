#pragma once

#include "domain/CaseTable.h"

// The kinds of thing the classifier recognises in a text, without their payload; queries,
// filters and the sidebar group clips by these.
enum class ClipDetectionKind { email, phone, color, oneTimeCode, code };

template <>
struct CaseTraits<ClipDetectionKind>
{
    static constexpr CaseTable<ClipDetectionKind, 5> table{{{
        {ClipDetectionKind::email, "email"},
        {ClipDetectionKind::phone, "phone"},
        {ClipDetectionKind::color, "color"},
        {ClipDetectionKind::oneTimeCode, "oneTimeCode"},
        {ClipDetectionKind::code, "code"},
    }}};
};
