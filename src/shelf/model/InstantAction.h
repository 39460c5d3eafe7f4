#pragma once

#include "domain/CaseTable.h"

#include <QList>

// What a drop on a shelf does besides adding: prepare for e-mail, zip, copy the text or save
// to a folder. A drop beside the tiles adds only.
enum class InstantAction { add, email, zip, copyText, save };

template <>
struct CaseTraits<InstantAction>
{
    static constexpr CaseTable<InstantAction, 5> table{{{
        {InstantAction::add, "add", u"Add to Shelf", "tray.and.arrow.down.fill"},
        {InstantAction::email, "email", u"Email Size", "envelope.fill"},
        {InstantAction::zip, "zip", u"Zip", "doc.zipper"},
        {InstantAction::copyText, "copyText", u"Copy Text", "text.viewfinder"},
        {InstantAction::save, "save", u"Save to\u2026", "folder.fill"},
    }}};
};

namespace InstantActions {

// The actions laid out as tiles over a hovering drag, in their order.
inline QList<InstantAction> tiles()
{
    return {InstantAction::email, InstantAction::zip, InstantAction::copyText, InstantAction::save};
}

} // namespace InstantActions
