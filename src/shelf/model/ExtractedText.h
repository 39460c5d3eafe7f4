#pragma once

#include <QString>
#include <QStringList>

// The readable text of a list of files: one section per file that gave text, the number of
// those files and the names of the others.
struct ExtractedText
{
    QString text;               // sections joined by a blank line; empty when no file gave text
    int sourcesWithText = 0;    // files that gave text
    QStringList sourcesWithout; // last path components of the files that gave none, in order

    bool operator==(const ExtractedText &) const = default;
};
