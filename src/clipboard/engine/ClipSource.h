#pragma once

#include <QString>

// One application that clips came from, with the number of clips from it.
struct ClipSource
{
    QString id; // the bundle identifier
    QString name;
    int count = 0;

    friend bool operator==(const ClipSource &, const ClipSource &) = default;
};
