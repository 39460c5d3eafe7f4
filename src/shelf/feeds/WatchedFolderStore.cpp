/*
 * Loads the folder list from the settings once, then works on the copy in memory. add and remove
 * change a copy of that list, pass it to setFolders, which signals a real difference, and then
 * call save, which writes the whole list as JSON. encode and decode are the two halves of the
 * stored form, so a change to one needs the same change in the other.
 */
#include "shelf/feeds/WatchedFolderStore.h"

#include "platform/core/AtomicFile.h"
#include "platform/core/Logging.h"
#include "platform/core/Settings.h"
#include "platform/fs/Bookmark.h"
#include "platform/fs/BookmarkError.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

WatchedFolderStore::WatchedFolderStore(Settings &settings, QObject *parent) : QObject(parent), m_settings(settings)
{
    const std::optional<QByteArray> stored = m_settings.shelfWatchedFolders();
    if (!stored)
        return;
    if (std::optional<QList<WatchedFolder>> folders = decode(*stored)) {
        m_folders = std::move(*folders);
        return;
    }
    qCWarning(lcShelf, "Could not read watched folders: the stored list is not a list of folders");
    // The raw bytes are held back so that save can copy them aside before it overwrites the
    // setting.
    m_unreadable = *stored;
}

QByteArray WatchedFolderStore::encode(const QList<WatchedFolder> &folders)
{
    QJsonArray array;
    for (const WatchedFolder &folder : folders) {
        array.append(QJsonObject{
            {QStringLiteral("id"), folder.id.toString(QUuid::WithoutBraces).toUpper()},
            {QStringLiteral("bookmark"), QString::fromLatin1(folder.bookmark.toBase64())},
            {QStringLiteral("displayName"), folder.displayName},
            {QStringLiteral("path"), folder.path},
        });
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

std::optional<QList<WatchedFolder>> WatchedFolderStore::decode(const QByteArray &json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<WatchedFolder> folders;
    for (const QJsonValue &value : document.array()) {
        const QJsonObject object = value.toObject();
        const QJsonValue id = object.value(QStringLiteral("id"));
        const QJsonValue bookmark = object.value(QStringLiteral("bookmark"));
        const QJsonValue name = object.value(QStringLiteral("displayName"));
        const QJsonValue path = object.value(QStringLiteral("path"));
        // One bad entry rejects the whole list. Skipping it instead would lose that folder for
        // good at the next save, with no copy put aside. A value that is not an object gives an
        // empty one above, so reading its keys first does no harm.
        if (!value.isObject() || !id.isString() || !bookmark.isString() || !name.isString() || !path.isString())
            return std::nullopt;
        const QUuid uuid = QUuid::fromString(id.toString());
        // Without the abort option, characters outside Base64 would be skipped and a damaged
        // bookmark would decode to other bytes.
        const auto bytes =
            QByteArray::fromBase64Encoding(bookmark.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (uuid.isNull() || !bytes)
            return std::nullopt;
        folders.append(WatchedFolder{uuid, *bytes, name.toString(), path.toString()});
    }
    return folders;
}

void WatchedFolderStore::setFolders(const QList<WatchedFolder> &folders)
{
    if (folders == m_folders)
        return;
    // The list is replaced before the signal, so a slot that reads folders() sees the new one.
    // Coming from add or remove, the settings still hold the old list at that moment.
    m_folders = folders;
    Q_EMIT foldersChanged();
}

void WatchedFolderStore::add(const QString &path)
{
    // Brings different spellings to one form for the comparison below: "/data/x/../in/" becomes
    // "/data/in". Symbolic links are not followed, so a link and its target count as two folders.
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    if (std::any_of(m_folders.cbegin(), m_folders.cend(), [&](const WatchedFolder &f) { return f.path == clean; }))
        return;
    // The empty path needs its own test because QDir takes it as the working directory, which
    // would pass isDir.
    if (path.isEmpty() || !QFileInfo(clean).isDir())
        throw BookmarkError(BookmarkError::Kind::notFound, QFileInfo(clean).fileName());
    const std::optional<QByteArray> bookmark = Bookmark::create(clean);
    if (!bookmark)
        throw BookmarkError(BookmarkError::Kind::unreadable);
    // The list changes only after every check has passed, so a throw leaves memory and settings as
    // they were.
    QList<WatchedFolder> folders = m_folders;
    folders.append(WatchedFolder{QUuid::createUuid(), *bookmark, QFileInfo(clean).fileName(), clean});
    setFolders(folders);
    save();
}

void WatchedFolderStore::remove(const QUuid &id)
{
    QList<WatchedFolder> folders = m_folders;
    folders.removeIf([&id](const WatchedFolder &folder) { return folder.id == id; });
    setFolders(folders);
    save();
}

std::optional<QString> WatchedFolderStore::resolve(const WatchedFolder &folder) const
{
    // A path bookmark outlives its folder: one that names no folder now (deleted, or on a drive
    // that is not mounted) does not resolve, until the folder is back.
    const std::optional<QString> path = Bookmark::resolve(folder.bookmark);
    // The bookmark decides where the folder is now; the stored path is not used as a fallback.
    if (!path || !QFileInfo(*path).isDir()) {
        qCWarning(lcShelf, "Could not resolve watched folder %s", qUtf8Printable(folder.displayName));
        return std::nullopt;
    }
    Bookmark::startAccessing(*path);
    return path;
}

void WatchedFolderStore::save()
{
    if (m_unreadable) {
        // Kept for whoever wants to look at it: written once, before the first replacement.
        const QString aside = m_settings.shelfWatchedFoldersAsidePath();
        if (!AtomicFile::write(aside, *m_unreadable))
            qCWarning(lcShelf, "Could not keep the unreadable watched folders at %s", qUtf8Printable(aside));
        // Cleared after a failed copy too, so the copy is tried once and the new list is saved
        // either way.
        m_unreadable.reset();
    }
    m_settings.setShelfWatchedFolders(encode(m_folders));
}
