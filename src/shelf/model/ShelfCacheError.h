#pragma once

#include "platform/core/AppError.h"

#include <QString>

// Why a dropped image could not be kept in the cache.
class ShelfCacheError : public AppError
{
public:
    enum class Kind {
        cannotCreateFolder, // the dropped-image folder could not be made
        cannotWrite,        // the image file could not be written
    };

    ShelfCacheError(Kind kind, QString detail);

    Kind kind() const { return m_kind; }
    QString message() const override;

private:
    Kind m_kind;
    QString m_detail;
};
