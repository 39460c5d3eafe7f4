#pragma once

#include "platform/core/AppError.h"

#include <QString>

// Why a shelf's stored JSON (the index, a shelf file) could not be read. One bad value makes
// the whole file unreadable for its reader.
class ShelfDecodingError : public AppError
{
public:
    enum class Kind {
        typeMismatch,  // a value of the wrong JSON type, or a kind object without exactly one case
        dataCorrupted, // a value of the right type that means nothing (unknown colour, bad UUID)
        keyNotFound,   // a required key is missing or null
    };

    ShelfDecodingError(Kind kind, QString description);

    Kind kind() const { return m_kind; }
    QString message() const override { return m_description; }

private:
    Kind m_kind;
    QString m_description;
};
