#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// What the history needs of a shelf item when an old clipboard shelf is moved into it: the
// content (a file, a link or a text) and the item's custom name.
struct ShelfItemImport
{
    enum class Kind { file, link, text };

    Kind kind = Kind::text;
    QUrl url;     // file and link
    QString text; // text
    std::optional<QString> customName;
};
