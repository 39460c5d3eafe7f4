#pragma once

#include <QString>

// Content types of files, named by their MIME type from the shared-mime-info database.
// Safe to call from any thread: each thread uses its own QMimeDatabase.
namespace ContentTypes {

// The type of arbitrary bytes, "application/octet-stream".
QString genericType();

// True when the database knows the name (a canonical name or an alias).
bool isKnown(const QString &mime);

// The type of a file: by its name first; by its contents only when the name gives nothing
// or only the generic type. A folder is "inode/directory", and FIFOs, sockets and devices
// have their "inode/" types. Contents are read only from a regular file (through UserFile);
// one that cannot be read is of the generic type.
QString typeForFile(const QString &path);
// The same for a path the caller knows to be a regular file (a folder walk): saves the
// stat that telling a folder apart costs. Should the path be something else by now, it is
// never read, and its name alone decides (else the generic type).
QString typeForRegularFile(const QString &path);

// The type the name alone gives (a path is matched by its last part), as the first step of
// typeForFile; empty when the name gives nothing or only the generic type. Answers are kept
// for the part of the name that decides them (".pdf", ".tar.gz"), once per process.
QString typeForName(const QString &name);

// The type that files with this extension (no dot) have; empty when none is registered.
QString typeForExtension(const QString &ext);

// The human-readable kind ("PDF document"); empty for an unknown type.
QString description(const QString &mime);

// Conformance, the questions the file categories ask. A type given by an alias answers as
// its canonical type; a name the database doesn't know answers by its own text only.
//
// Image, movie, audio: the name, an alias or an ancestor is in the image/, video/ or audio/
// family. A type whose own name is in one of those families belongs to that family only
// (audio/webm derives from video/webm, yet it is sound), and an alias that misnames a document
// ("image/pdf" for PDF) does not count.
bool conformsToImage(const QString &mime);
bool conformsToMovie(const QString &mime);
bool conformsToAudio(const QString &mime);
// Archives and disk images, by name or alias only, never through inheritance: office
// documents, OpenDocument files and e-books are zip files underneath but stay documents.
bool isArchive(const QString &mime);
// Installable applications and packages (AppImage, desktop entries, deb, rpm, Flatpak, Snap),
// by name or alias only.
bool isApplication(const QString &mime);
bool isPdf(const QString &mime);
// Inherits text/plain, or is in the text/ family.
bool isText(const QString &mime);

// The freedesktop icon name for the type, else its generic icon name.
QString iconName(const QString &mime);

} // namespace ContentTypes
