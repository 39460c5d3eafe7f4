/*
 * Lists a path's extended attribute names with llistxattr, which reads a final symbolic link
 * itself, and splits the NUL-ended names it fills in; a file system without support gives an empty
 * list, other failures nullopt.
 */
#include "platform/fs/ExtendedAttributeNames.h"

#include <QFile>

#include <cerrno>
#include <sys/xattr.h>

namespace {

QByteArrayList splitNames(const char *names, ssize_t size)
{
    QByteArrayList list;
    const char *end = names + size;
    for (const char *name = names; name < end;) {
        const qsizetype length = qstrnlen(name, size_t(end - name));
        if (length > 0)
            list.append(QByteArray(name, length));
        // Steps over the name and its NUL: "user.a" and "user.b" start at 0 and 7, and 14 ends the
        // loop.
        name += length + 1;
    }
    return list;
}

} // namespace

namespace ExtendedAttributeNames {

std::optional<QByteArrayList> list(const QString &path)
{
    // A NUL inside the path would end the C string early and name another file.
    if (path.isEmpty() || path.contains(QChar(u'\0')))
        return std::nullopt;
    const QByteArray encoded = QFile::encodeName(path);
    char small[1024];
    ssize_t size = ::llistxattr(encoded.constData(), small, sizeof small);
    if (size >= 0)
        return splitNames(small, size);
    if (errno == ENOTSUP)
        return QByteArrayList();
    if (errno != ERANGE)
        return std::nullopt;
    // More names than fit: ask for the size, and once more if they grew in between.
    for (int attempt = 0; attempt < 2; ++attempt) {
        size = ::llistxattr(encoded.constData(), nullptr, 0);
        if (size < 0)
            return std::nullopt;
        QByteArray names(size, '\0');
        const ssize_t read = ::llistxattr(encoded.constData(), names.data(), size_t(names.size()));
        if (read >= 0)
            return splitNames(names.constData(), read);
        // ERANGE means the names outgrew the size just asked for; a second miss gives nullopt.
        if (errno != ERANGE)
            return std::nullopt;
    }
    return std::nullopt;
}

} // namespace ExtendedAttributeNames
