#pragma once

#include "domain/ShelfColor.h"

#include <QString>
#include <QUuid>

// A tag the user made; clips refer to it by id.
struct ClipTag
{
    QUuid id;
    QString name;
    ShelfColor color = ShelfColor::graphite;

    friend bool operator==(const ClipTag &, const ClipTag &) = default;
};
