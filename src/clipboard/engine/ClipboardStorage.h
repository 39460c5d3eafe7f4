#pragma once

#include "clipboard/engine/Clip.h"
#include "clipboard/engine/ClipTag.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <optional>

// The clipboard history on disk: "history.json" with every clip, tag, ignored application and
// the limit, and "Images/" with one PNG per image clip, named by the clip's id. Nothing here
// stops the app: a missing file is an empty history, an unreadable one is copied aside as
// "history.json.corrupt". A FIFO, device or other non-regular file in the history's place is
// unreadable and is never waited on.
class ClipboardStorage
{
public:
    // What "history.json" holds.
    struct Snapshot
    {
        QList<Clip> clips; // newest first
        QList<ClipTag> tags;
        QStringList ignoredBundleIDs;
        int limit = 500;

        friend bool operator==(const Snapshot &, const Snapshot &) = default;
    };

    static inline const QString historyFileName = QStringLiteral("history.json");
    static inline const QString corruptSuffix = QStringLiteral(".corrupt");
    static inline const QString imagesFolderName = QStringLiteral("Images");

    // A storage over the folder; touches nothing on disk.
    explicit ClipboardStorage(const QString &folder);

    QString folder() const { return m_folder; }
    QUrl historyURL() const;
    QUrl imagesFolder() const;

    // The saved snapshot; nothing when there is no history file or it could not be read (then
    // it is logged and, when its bytes could be read, copied to "history.json.corrupt").
    std::optional<Snapshot> load() const;

    // Writes the snapshot atomically, creating the folder when needed. Throws
    // ClipboardStorageError.
    void save(const Snapshot &snapshot) const;

    // Writes PNG bytes as "Images/<ID>.png" (replacing a file of that name) and returns the
    // name. Throws ClipboardStorageError.
    QString writeImage(const QByteArray &png, const QUuid &id) const;
    // The name `writeImage` gives the picture of that clip.
    static QString imageName(const QUuid &id);

    // Removes one file of the image folder when it exists; logs a failure, never throws.
    void deleteImage(const QString &name) const;

    // Removes every file of the image folder whose name is not in `kept`: pictures no clip
    // names any more, left by a kill between writing a picture and saving the history. Logs a
    // failure, never throws.
    void removeImagesExcept(const QSet<QString> &kept) const;

    // The file of that name in the image folder; nothing is checked on disk. Empty for a name
    // that is not a plain file name.
    QUrl imageURL(const QString &name) const;

    // The SHA-256 digest of the bytes as 64 lower-case hexadecimal digits.
    static QString hash(const QByteArray &bytes);

    // A name that stays inside the image folder: not empty, no "/", not "." or "..".
    static bool isPlainFileName(const QString &name);

    // The JSON text of a snapshot, and a snapshot read back from it. decode() throws
    // std::exception (with a description) for anything that is not a valid history file.
    static QByteArray encode(const Snapshot &snapshot);
    static Snapshot decode(const QByteArray &json);

private:
    QString historyPath() const;
    QString imagesPath() const;
    void backUpUnreadableFile(const std::optional<QByteArray> &bytes) const;

    QString m_folder;
};
