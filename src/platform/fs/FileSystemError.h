#pragma once

#include "platform/core/AppError.h"

#include <QString>

// A failure reported by the file system: the errno value and the system's description of it
// ("No such file or directory"). It travels unchanged to the caller that shows the text.
class FileSystemError : public AppError
{
public:
    explicit FileSystemError(int code);
    FileSystemError(int code, const QString &message);

    int code() const { return m_code; }
    QString message() const override { return m_message; }

private:
    int m_code;
    QString m_message;
};
