#pragma once

#include <QString>
#include <stdexcept>

// A failure reported by the file system: the errno value and the system's description of it
// ("No such file or directory"). It travels unchanged to the caller that shows the text.
class FileSystemError : public std::runtime_error
{
public:
    explicit FileSystemError(int code);
    FileSystemError(int code, const QString &message);

    int code() const { return m_code; }
    QString message() const { return m_message; }

private:
    int m_code;
    QString m_message;
};
