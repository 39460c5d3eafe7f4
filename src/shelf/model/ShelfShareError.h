#pragma once

#include "platform/core/AppError.h"

#include <QString>

// Why handing a shelf's files on to another program failed.
class ShelfShareError : public AppError
{
public:
    enum class Kind {
        noMailProgram, // no mail program took the files for a new message
    };

    explicit ShelfShareError(Kind kind);

    Kind kind() const { return m_kind; }
    QString message() const override;

private:
    Kind m_kind;
};
