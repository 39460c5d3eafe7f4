#include "platform/fs/ExtendedAttributes.h"

#include <QFile>

#include <sys/xattr.h>

namespace ExtendedAttributes {

std::optional<QByteArray> read(const QString &path, const QByteArray &name)
{
    // The C calls stop at the first NUL, which would name a different file or attribute.
    if (path.isEmpty() || path.contains(QChar(u'\0')) || name.isEmpty() || name.contains('\0'))
        return std::nullopt;
    const QByteArray encodedPath = QFile::encodeName(path);

    const ssize_t size = ::lgetxattr(encodedPath.constData(), name.constData(), nullptr, 0);
    if (size <= 0)
        return std::nullopt;
    QByteArray value(size, '\0');
    // The value may have changed in between; a longer one fails with ERANGE and gives nothing.
    const ssize_t read = ::lgetxattr(encodedPath.constData(), name.constData(), value.data(), value.size());
    if (read <= 0)
        return std::nullopt;
    value.truncate(read);
    return value;
}

} // namespace ExtendedAttributes
