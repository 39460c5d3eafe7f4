#pragma once

#include <QByteArray>
#include <QFile>
#include <QRandomGenerator>
#include <QString>

// Writes garbage over one 4 KB page of the file, three quarters of the way in, as a failing disk
// would; returns the file's bytes after the damage, or nothing when the file could not be written.
inline QByteArray damageAPage(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return {};
    QByteArray bytes = f.readAll();
    const qsizetype pageSize = 4096;
    const qsizetype page = bytes.size() / pageSize * 3 / 4;
    QRandomGenerator garbage(5);
    for (qsizetype i = page * pageSize; i < (page + 1) * pageSize && i < bytes.size(); ++i)
        bytes[i] = char(garbage.generate() & 0xFF);
    if (!f.seek(0) || f.write(bytes) != bytes.size())
        return {};
    return bytes;
}
