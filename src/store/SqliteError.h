#pragma once

#include <QString>
#include <stdexcept>

// A failure reported by sqlite: its result code and message. Storage errors travel as this
// exception to the caller that decides what the user sees; they never stop the app.
class SqliteError : public std::runtime_error
{
public:
    SqliteError(int code, const QString &message)
        : std::runtime_error(message.toStdString()), m_code(code), m_message(message)
    { }

    int code() const { return m_code; }
    QString message() const { return m_message; }

private:
    int m_code;
    QString m_message;
};
