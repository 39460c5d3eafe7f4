#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

class QIODevice;

// The share pasteboard between processes: a folder private to the user where `kavvo --share`
// leaves what it hands over before it asks the running instance to take it. It sits three
// levels below the runtime folder (<runtime>/kavvo/pasteboards/app.kavvo.share), with one
// sub-folder per item ("0", "1", …), holding one file per format: the file's name is the
// percent-encoded MIME type, its content the bytes.
//
// The spool trusts nothing it finds there. Every level below the runtime folder is opened
// relative to the one above it without following a symbolic link, and must be a folder of the
// user's own that only the user can enter (mode 0700); otherwise nothing is read, written or
// removed through it. Files are read and written, and entries removed, only through those
// open folders. The reader takes regular files only, opens nothing that could block, and
// empties the spool whatever it held.
class ShareSpool
{
public:
    // One item: its formats and their bytes.
    using Item = QList<std::pair<QString, QByteArray>>;

    // The most bytes read from one file of the spool; a larger one is skipped.
    static constexpr qint64 maxFileBytes = qint64(256) << 20;
    // The most bytes of a text that go into the spool or are read out of it; the rest of a
    // longer text is left unread.
    static constexpr qint64 maxTextBytes = qint64(4) << 20;

    // The spool at `folder`; its last three levels are the spool's own, the rest is the runtime
    // folder they start from.
    explicit ShareSpool(QString folder);

    // $XDG_RUNTIME_DIR/kavvo/pasteboards/app.kavvo.share.
    static QString defaultFolder();
    QString folder() const { return m_folder; }

    // Empties the spool and fills it with `items`, making the levels down to it where they are
    // missing (a link or file in the way is replaced by a folder; a folder of the user's own
    // gets mode 0700). False when something could not be written (the spool is left empty
    // then) or a level is a folder of another user.
    bool write(const QList<Item> &items);
    // The items in the spool, in order, each with its formats in name order; the spool is
    // emptied in every case. Nothing when a level down to it is refused.
    QList<Item> take();
    // Removes everything in the spool and the spool itself (symbolic links themselves, never
    // what they point to); a link in place of the spool goes, and nothing else.
    void clear();

    // What `kavvo --share ITEM…` shares: each entry a file URL (a file's, fully encoded), a web
    // address or a text, as the channel's request carries them. A file or web URL goes as a
    // uri-list; anything that is not a valid encoded URL goes as text.
    static QList<Item> itemsForEntries(const QStringList &entries);
    // What `kavvo --share-text TEXT` shares; "-" reads the text from `input`, but only as far as
    // it takes to know whether it is longer than `maxCharacters` user-perceived characters (and
    // never more than maxTextBytes): a longer text arrives longer than that, to be cut there.
    static QList<Item> itemsForText(const QString &text, QIODevice &input, qsizetype maxCharacters);

private:
    QString m_folder;
    QString m_runtimeFolder;
    // The levels below the runtime folder, the spool last, as file-system names.
    QByteArrayList m_levels;
};
