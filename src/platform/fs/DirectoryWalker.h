#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

// Walks a folder tree: depth first, a folder before its contents, the entries of one folder in
// byte order of their names. Symbolic links are reported as links and never followed; hidden
// entries (names that start with ".") are left out and never entered; folders that cannot be
// listed below the root (no permission, gone, too deep to open) are passed over silently, and
// so are entries that vanish before they can be looked at and names that are not UTF-8 (they
// cannot be represented as a path text). Entries whose path is too long for the system to take
// (more than PATH_MAX bytes with its final NUL) are passed over, folders with their contents, and
// logged once per walk: the walk could reach them, but nothing could act on them. The root
// itself is opened through links.
//
// A walk that defers its status reads no file's size, times or identity: it knows what each entry
// is from its folder's listing, and readStatus() reads a regular file's status later, on any
// thread, through the folder's descriptor (which the entry keeps open until then). Where a
// listing does not tell an entry's kind, the walk reads its status at once.
//
// Not thread-safe; one walker is used by one thread at a time.
class DirectoryWalker
{
public:
    enum class Kind { regularFile, directory, symbolicLink, other };
    enum class Status { readAtOnce, deferred };
    struct OpenFolder;

    struct Entry
    {
        QString path; // the folder's path + "/" + name
        QString name;
        Kind kind = Kind::other;
        qint64 byteSize = 0;                // regular files only
        QDateTime modifiedAt;               // invalid when the file system gives no modification time
        std::optional<QDateTime> createdAt; // the birth time, where the file system keeps one
        QString resourceIdentifier;         // "<device>:<inode>", the same for the same file
        QString volumeIdentifier;           // "<major>:<minor>" of the device
        // The folder that holds a regular file whose status is still to be read; null once read.
        std::shared_ptr<const OpenFolder> folder;
    };

    explicit DirectoryWalker(const QString &rootPath, Status status = Status::readAtOnce);
    ~DirectoryWalker();
    DirectoryWalker(const DirectoryWalker &) = delete;
    DirectoryWalker &operator=(const DirectoryWalker &) = delete;

    // Lists the root. False when it cannot be listed (then next() has nothing).
    bool open();

    // The next entry, or false when the walk has ended.
    bool next(Entry &entry);

    // The folder that next() returned last is not entered.
    void skipDescendants();

    // Whether the folder that next() returned last directly holds an entry of this name
    // (hidden names included). Lists that folder early; false when it cannot be listed.
    bool hasChild(const QString &name);

    // Whether the folder that holds the entry next() returned last also holds an entry of
    // this name (hidden names included).
    bool hasSibling(const QString &name) const;

    // Reads the size, times and identity of an entry whose status was deferred, and lets its
    // folder go. False when the name no longer stands for a regular file there (or cannot be
    // looked at); true for an entry whose status was read. Thread-safe.
    static bool readStatus(Entry &entry);

private:
    struct Listing;
    std::unique_ptr<Listing> list(int parentFd, const QByteArray &name, const QString &path);

    QString m_rootPath;
    Status m_status = Status::readAtOnce;
    std::vector<std::unique_ptr<Listing>> m_stack; // open folders, the root first
    std::unique_ptr<Listing> m_pending;            // the last entry's own listing, when made early
    QByteArray m_lastName;                         // the last entry, while it is an unentered folder
    QString m_lastPath;
    bool m_lastIsDirectory = false;
    bool m_pendingListed = false;
    bool m_passedOverLongPath = false; // logged once per walk
    static constexpr std::size_t kListBufferBytes = 32 * 1024;
    std::vector<char> m_listBuffer; // what the system lists of a folder, a part at a time
};
