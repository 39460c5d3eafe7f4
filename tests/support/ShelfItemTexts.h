#pragma once

#include "shelf/model/ShelfItem.h"
#include "shelf/model/ShelfItems.h"

#include <QList>
#include <QStringList>

// What shelf items show, for comparing in tests: a text item's text, else the file
// or link's name.
inline QStringList texts(const ShelfItems &items)
{
    QStringList list;
    for (const ShelfItem &item : items)
        list.append(item.content.kind == ShelfItem::Content::Kind::text ? item.content.text
                                                                         : item.content.url.fileName());
    return list;
}
