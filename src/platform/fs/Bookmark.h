#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// A lasting reference to a folder or file the user chose. There is no sandbox here, so a
// bookmark is simply the UTF-8 bytes of the absolute, clean path; it is never stale, and
// access to it is always granted. Start and stop are still counted, so that every start can be
// matched by one stop. The access functions are for the GUI thread only.
namespace Bookmark {

// The bookmark of an absolute path; nothing for an empty or relative one.
std::optional<QByteArray> create(const QString &path);

// The absolute, clean path a bookmark stands for. A "file:" address is accepted as well.
// Nothing for an empty token, one that is not UTF-8, or one that names a relative path.
std::optional<QString> resolve(const QByteArray &bookmark);

// Opens access to a resolved path; always granted here.
bool startAccessing(const QString &path);
// Closes one access opened by startAccessing(). Closing more than was opened does nothing.
void stopAccessing(const QString &path);
// How many accesses to the path are open.
int openAccessCount(const QString &path);

} // namespace Bookmark
