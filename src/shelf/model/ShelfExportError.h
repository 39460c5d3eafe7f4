#pragma once

#include "platform/core/AppError.h"

#include <QString>

// Why preparing a shelf's files failed. The messages use a straight apostrophe and straight
// double quotation marks around the name.
class ShelfExportError : public AppError
{
public:
    enum class Kind {
        unreadable,   // the source could not be read
        cannotEncode, // the image could not be converted under the preset
        cannotWrite,  // the output file or folder could not be written
    };

    // `name` is the file's (or folder's) name.
    ShelfExportError(Kind kind, QString name);

    Kind kind() const { return m_kind; }
    QString name() const { return m_name; }
    QString message() const override;

    bool operator==(const ShelfExportError &other) const { return m_kind == other.m_kind && m_name == other.m_name; }

private:
    Kind m_kind;
    QString m_name;
};
