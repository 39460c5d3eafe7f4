#pragma once

#include "platform/core/AppError.h"

#include <QString>

// A failure reported by sqlite: its result code and message. Storage errors travel as this
// exception to the caller that decides what the user sees; they never stop the app.
class SqliteError : public AppError
{
public:
    SqliteError(int code, const QString &message) : m_code(code), m_message(message) { setWhat(message); }

    int code() const { return m_code; }
    QString message() const override { return m_message; }

private:
    int m_code;
    QString m_message;
};
