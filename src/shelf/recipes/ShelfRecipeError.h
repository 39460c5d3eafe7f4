#pragma once

#include "platform/core/AppError.h"

#include <QString>

// Why a recipe run failed. The texts put typographic quotes around names and use plain
// apostrophes.
class ShelfRecipeError : public AppError
{
public:
    enum class Kind {
        unknownPreset,     // name: the preset id
        folderUnavailable, // name: the folder's display name
        scriptNotFound,    // name: the script's file name
        scriptFailed,      // name: the script's file name; reason
        cannotWrite,       // name: the file or folder that could not be written
        nothingToProcess,
    };

    explicit ShelfRecipeError(Kind kind, QString name = QString(), QString reason = QString());

    Kind kind() const { return m_kind; }
    QString name() const { return m_name; }
    QString reason() const { return m_reason; }
    QString message() const override;

    bool operator==(const ShelfRecipeError &other) const
    {
        return m_kind == other.m_kind && m_name == other.m_name && m_reason == other.m_reason;
    }

private:
    Kind m_kind;
    QString m_name;
    QString m_reason;
};
