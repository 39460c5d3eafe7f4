#pragma once

#include "shelf/model/ShelfItem.h"

#include <QList>
#include <QStringList>

// What a list of shelf items shows, for comparing in tests: a text item's text, else the file
// or link's name.
inline QStringList texts(const QList<ShelfItem> &items)
{
    QStringList list;
    for (const ShelfItem &item : items)
        list.append(item.content.kind == ShelfItem::Content::Kind::text ? item.content.text
                                                                         : item.content.url.fileName());
    return list;
}
