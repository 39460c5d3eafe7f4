#pragma once

#include "shelf/feeds/WatchedFolder.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class Settings;

// The watched folders, in the order they were added, kept in the user's settings as a JSON
// array of objects {"id", "bookmark" (Base64), "displayName", "path"} (all four required).
// A stored list that cannot be read gives an empty list; it is copied aside once, beside
// the settings file, before a new list replaces it. GUI thread only.
class WatchedFolderStore : public QObject
{
    Q_OBJECT

public:
    explicit WatchedFolderStore(Settings &settings, QObject *parent = nullptr);

    const QList<WatchedFolder> &folders() const { return m_folders; }
    // Replaces the list in memory only (the next add or remove saves it).
    void setFolders(const QList<WatchedFolder> &folders);

    // Adds the folder unless one with the same clean path is there; saves. Throws
    // BookmarkError when the path names no folder or no bookmark can be made of it.
    void add(const QString &path);
    // Removes every folder with this id; saves, also when there was none.
    void remove(const QUuid &id);
    // The folder's path with access started (the caller stops it), or none when its bookmark
    // no longer resolves or names no folder now; the folder stays in the list either way.
    std::optional<QString> resolve(const WatchedFolder &folder) const;

    // The JSON form of a list, and the list of a JSON form (none when it is not one).
    static QByteArray encode(const QList<WatchedFolder> &folders);
    static std::optional<QList<WatchedFolder>> decode(const QByteArray &json);

Q_SIGNALS:
    void foldersChanged();

private:
    void save();

    Settings &m_settings;
    QList<WatchedFolder> m_folders;
    // The stored bytes that could not be read, until they are copied aside.
    std::optional<QByteArray> m_unreadable;
};
