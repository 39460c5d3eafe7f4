#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

class QIODevice;

// The share pasteboard between processes: a folder private to the user where `kavvo --share`
// leaves what it hands over before it asks the running instance to take it. One sub-folder per
// item ("0", "1", …), holding one file per format: the file's name is the percent-encoded MIME
// type, its content the bytes.
//
// The reader trusts nothing it finds there: it takes regular files only, never follows a
// symbolic link, opens nothing that could block, and empties the folder whatever it held.
class ShareSpool
{
public:
    // One item: its formats and their bytes.
    using Item = QList<std::pair<QString, QByteArray>>;

    // The most bytes read from one file of the spool; a larger one is skipped.
    static constexpr qint64 maxFileBytes = qint64(256) << 20;

    explicit ShareSpool(QString folder);

    // $XDG_RUNTIME_DIR/kavvo/pasteboards/app.kavvo.share.
    static QString defaultFolder();
    QString folder() const { return m_folder; }

    // Empties the spool and fills it with `items`, in folders only the user can enter. False
    // when something could not be written (the spool is left empty then).
    bool write(const QList<Item> &items);
    // The items in the spool, in order, each with its formats in name order; the spool is
    // emptied in every case.
    QList<Item> take();
    // Removes everything in the spool (symbolic links themselves, never what they point to).
    void clear();

    // What `kavvo --share ITEM…` shares: each entry a file URL (a file's, fully encoded), a web
    // address or a text, as the channel's request carries them. A file or web URL goes as a
    // uri-list; anything that is not a valid encoded URL goes as text.
    static QList<Item> itemsForEntries(const QStringList &entries);
    // What `kavvo --share-text TEXT` shares; "-" reads the text from `input`.
    static QList<Item> itemsForText(const QString &text, QIODevice &input);

private:
    QString m_folder;
};
