#include "platform/fs/FileSystemError.h"

#include <cstring>

namespace {

QString describe(int code)
{
    // strerror_r in its GNU form returns the text, which may or may not live in the buffer.
    char buffer[256] = {};
    const char *text = strerror_r(code, buffer, sizeof buffer);
    return QString::fromLocal8Bit(text);
}

} // namespace

FileSystemError::FileSystemError(int code) : FileSystemError(code, describe(code))
{ }

FileSystemError::FileSystemError(int code, const QString &message) : m_code(code), m_message(message)
{
    setWhat(message);
}
