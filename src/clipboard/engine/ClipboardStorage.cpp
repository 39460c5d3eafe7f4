/*
 * Converts a history snapshot to JSON text and back, and keeps that text and the clip images under
 * one folder. Saving runs from encode() through the write helpers and JsonWriter to an atomic file
 * write; loading reads the bytes, parses them into a JSON tree and lets decode() walk it with the
 * read helpers. The two directions share no schema, so a key or shape changed in a write helper
 * must be changed in its read helper too. A read helper that meets bad data throws with the JSON
 * path of the spot, which ends the whole decode, and load() turns that into a log line and a
 * backup. The storage object's own state is just the folder path.
 */
#include "clipboard/engine/ClipboardStorage.h"

#include "clipboard/engine/ClipboardStorageError.h"
#include "domain/UuidText.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/FileTimes.h"
#include "platform/core/Logging.h"
#include "platform/core/Paths.h"
#include "platform/core/UserFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>

using Json = nlohmann::ordered_json;

namespace {

// A history file that is not what we write: bad JSON, a missing key, a wrong type, a case
// name that names no case.
class DecodeError : public std::runtime_error
{
public:
    explicit DecodeError(const std::string &what) : std::runtime_error(what) { }
};

// Being [[noreturn]], it lets a reader such as readInteger() end in a call to it without a return
// value. A clip without an id gives: missing key "id" at $.clips[3].
[[noreturn]] void fail(const std::string &path, const std::string &problem)
{
    throw DecodeError(problem + " at " + path);
}

std::string toStd(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    // The length is passed along, so a NUL inside the text does not cut it short.
    return std::string(utf8.constData(), size_t(utf8.size()));
}

QString fromStd(const std::string &text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// ---- encoding ----
//
// The history is written by hand rather than through a JSON tree: a save rewrites the whole
// file, and building thousands of small tree nodes first would take most of its time.

class JsonWriter
{
public:
    // Reserves 1 MiB at the start, so that a small history is written without the buffer being
    // reallocated as it grows.
    JsonWriter() { m_out.reserve(1 << 20); }

    // Moves the buffer out instead of copying it, so this is the last call on a writer.
    QByteArray take() { return std::move(m_out); }

    void raw(char c) { m_out.append(c); }
    void raw(const char *text) { m_out.append(text); }

    // "key": — preceded by a comma unless it is the first member.
    void key(const char *name)
    {
        separate();
        // The name goes out without escaping, so it must hold no quote, backslash or control
        // character. The keys used here are literals and case names.
        m_out.append('"').append(name).append("\":");
        m_first = false;
    }

    void beginObject() { open('{'); }
    void endObject() { close('}'); }
    void beginArray() { open('['); }
    void endArray() { close(']'); }

    // An element of an array: the comma before all but the first.
    void element()
    {
        separate();
        m_first = false;
    }

    void string(const QString &text) { string(text.toUtf8()); }

    // Copies the text in runs: bytes that need no escape are passed over and appended together
    // when one that does is met. For a"b the loop appends a, then the escaped quote, sets runStart
    // to 2, and the b follows after the loop.
    void string(const QByteArray &utf8)
    {
        m_out.append('"');
        qsizetype runStart = 0;
        for (qsizetype i = 0; i < utf8.size(); ++i) {
            // Without the cast, bytes of multi-byte UTF-8 characters would be negative where char
            // is signed, and would be taken for control characters below 0x20.
            const unsigned char c = static_cast<unsigned char>(utf8[i]);
            if (c >= 0x20 && c != '"' && c != '\\')
                continue;
            m_out.append(utf8.constData() + runStart, i - runStart);
            runStart = i + 1;
            switch (c) {
            case '"':
                m_out.append("\\\"");
                break;
            case '\\':
                m_out.append("\\\\");
                break;
            case '\n':
                m_out.append("\\n");
                break;
            case '\r':
                m_out.append("\\r");
                break;
            case '\t':
                m_out.append("\\t");
                break;
            case '\b':
                m_out.append("\\b");
                break;
            case '\f':
                m_out.append("\\f");
                break;
            default: {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                m_out.append(escaped);
            }
            }
        }
        // The run after the last escape, or the whole text when nothing was escaped.
        m_out.append(utf8.constData() + runStart, utf8.size() - runStart);
        m_out.append('"');
    }

    void integer(qint64 value) { m_out.append(QByteArray::number(value)); }
    void boolean(bool value) { m_out.append(value ? "true" : "false"); }

    // The shortest text that reads back as the same double.
    void number(double value)
    {
        // JSON has no form for NaN or infinity; written as they are, they would make the whole
        // file unparsable on the next load.
        if (!std::isfinite(value))
            value = 0;
        char buffer[32];
        // to_chars ignores the locale, so the decimal separator is a point everywhere. It writes
        // no closing NUL, hence the length taken from result.ptr. A whole value such as 5.0 comes
        // out as 5, which readDate() accepts as well.
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        m_out.append(buffer, result.ptr - buffer);
    }

private:
    void open(char bracket)
    {
        m_out.append(bracket);
        m_first = true;
    }
    void close(char bracket)
    {
        m_out.append(bracket);
        // The container just closed is itself a member of its parent, so what follows it needs a
        // comma. This is why one flag is enough for any nesting: in {"a":[1],"b":2} the bracket [
        // sets it, the 1 clears it, and after ] it is clear again, so "b" gets its comma.
        m_first = false;
    }
    void separate()
    {
        if (!m_first)
            m_out.append(',');
    }

    QByteArray m_out;
    bool m_first = true;
};

void writeDate(JsonWriter &out, const char *key, const QDateTime &date)
{
    out.key(key);
    out.number(FileTimes::toReferenceSeconds(date));
}

void writeOptionalString(JsonWriter &out, const char *key, const std::optional<QString> &value)
{
    // An absent value leaves out the key instead of writing null. An empty string is still
    // written, so the two stay distinct after a reload.
    if (!value)
        return;
    out.key(key);
    out.string(*value);
}

// Writes an object with a single key, the case name, whose value is an object holding the payload:
// under "hex" for a colour, under "_0" for the other kinds, and empty for code. readDetection()
// relies on exactly this shape.
void writeDetection(JsonWriter &out, const ClipDetection &detection)
{
    out.beginObject();
    // The temporary byte array lives until the end of the full expression, so the pointer stays
    // valid while key() copies from it.
    out.key(caseName(detection.kind).toLatin1().constData());
    out.beginObject();
    if (detection.kind != ClipDetectionKind::code) {
        out.key(detection.kind == ClipDetectionKind::color ? "hex" : "_0");
        out.string(detection.value);
    }
    out.endObject();
    out.endObject();
}

// Fields that readClip() requires are written unconditionally, even as an empty array or zero; the
// optional ones only when set. The readers look keys up by name, so the order here matters to the
// text alone.
void writeClip(JsonWriter &out, const Clip &clip)
{
    out.beginObject();
    out.key("id");
    out.string(UuidText::toString(clip.id));
    out.key("kind");
    out.string(caseName(clip.kind));
    writeOptionalString(out, "text", clip.text);
    writeOptionalString(out, "imageFileName", clip.imageFileName);
    // A list that is set but empty is written as [] and comes back as an empty list, not as an
    // absent one.
    if (clip.fileBookmarks) {
        out.key("fileBookmarks");
        out.beginArray();
        for (const QByteArray &bookmark : *clip.fileBookmarks) {
            out.element();
            // A bookmark is arbitrary bytes, which need not be valid UTF-8, so it travels as
            // base64.
            out.string(bookmark.toBase64());
        }
        out.endArray();
    }
    if (clip.filePaths) {
        out.key("filePaths");
        out.beginArray();
        for (const QString &path : *clip.filePaths) {
            out.element();
            out.string(path);
        }
        out.endArray();
    }
    writeOptionalString(out, "ocrText", clip.ocrText);
    writeOptionalString(out, "title", clip.title);
    writeOptionalString(out, "sourceBundleID", clip.sourceBundleID);
    writeOptionalString(out, "sourceName", clip.sourceName);
    writeDate(out, "copiedAt", clip.copiedAt);
    if (clip.lastUsedAt)
        writeDate(out, "lastUsedAt", *clip.lastUsedAt);
    out.key("useCount");
    out.integer(clip.useCount);
    out.key("isPinned");
    out.boolean(clip.isPinned);
    out.key("tagIDs");
    out.beginArray();
    for (const QUuid &tagID : clip.tagIDs) {
        out.element();
        out.string(UuidText::toString(tagID));
    }
    out.endArray();
    out.key("detections");
    out.beginArray();
    for (const ClipDetection &detection : clip.detections) {
        out.element();
        writeDetection(out, detection);
    }
    out.endArray();
    out.key("characterCount");
    out.integer(clip.characterCount);
    if (clip.expiresAt)
        writeDate(out, "expiresAt", *clip.expiresAt);
    writeOptionalString(out, "imageHash", clip.imageHash);
    out.endObject();
}

void writeTag(JsonWriter &out, const ClipTag &tag)
{
    out.beginObject();
    out.key("id");
    out.string(UuidText::toString(tag.id));
    out.key("name");
    out.string(tag.name);
    out.key("color");
    out.string(caseName(tag.color));
    out.endObject();
}

// ---- decoding ----

const Json &required(const Json &object, const char *key, const std::string &path)
{
    // The result refers into the parsed tree and is valid only as long as the root in decode()
    // lives. A key whose value is null counts as present here and is refused by the type check
    // that follows.
    const auto it = object.find(key);
    if (it == object.end())
        fail(path, std::string("missing key \"") + key + "\"");
    return *it;
}

// The value of an optional key; nothing when it is missing or null.
const Json *optional(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

QString readString(const Json &value, const std::string &path)
{
    if (!value.is_string())
        fail(path, "expected a string");
    return fromStd(value.get_ref<const std::string &>());
}

const Json &readObject(const Json &value, const std::string &path)
{
    if (!value.is_object())
        fail(path, "expected an object");
    // Hands back its own argument, so a check can be wrapped around a value where it is used;
    // readArray() does the same for the loops.
    return value;
}

const Json &readArray(const Json &value, const std::string &path)
{
    if (!value.is_array())
        fail(path, "expected an array");
    return value;
}

qint64 readInteger(const Json &value, const std::string &path)
{
    if (value.is_number_integer())
        return value.get<qint64>();
    // A whole number written with a fraction ("5.0") is still an integer.
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // The limit lies below 2^53, up to which a double holds every whole number exactly, and it
        // keeps the cast within qint64. So 5.0 and 1e3 pass as 5 and 1000, while 5.5 fails.
        if (std::isfinite(number) && number == std::trunc(number) && std::abs(number) < 9.0e15)
            return qint64(number);
    }
    fail(path, "expected an integer");
}

int readInt(const Json &value, const std::string &path)
{
    const qint64 number = readInteger(value, path);
    // Checked before narrowing: 3000000000 fits a qint64 but would not survive the cast to a
    // 32-bit int.
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        fail(path, "integer out of range");
    return int(number);
}

QDateTime readDate(const Json &value, const std::string &path)
{
    if (!value.is_number())
        fail(path, "expected a date");
    // The inverse of writeDate(): a number of seconds, whole or fractional, which the conversion
    // may still refuse.
    const std::optional<QDateTime> date = FileTimes::fromReferenceSeconds(value.get<double>());
    if (!date)
        fail(path, "date out of range");
    return *date;
}

QUuid readUuid(const Json &value, const std::string &path)
{
    const std::optional<QUuid> uuid = UuidText::parse(readString(value, path));
    if (!uuid)
        fail(path, "invalid UUID");
    return *uuid;
}

template <CaseEnum E>
E readCase(const Json &value, const std::string &path)
{
    // Case names are the stored format. Renaming one makes every history that contains the old
    // name unreadable, since an unknown name fails the load instead of falling back to a default.
    const std::optional<E> result = fromCaseName<E>(readString(value, path));
    if (!result)
        fail(path, "unknown case name");
    return *result;
}

std::optional<QString> readOptionalString(const Json &object, const char *key, const std::string &path)
{
    // Only a missing or null value gives nothing; a value of another type is still an error.
    const Json *value = optional(object, key);
    if (!value)
        return std::nullopt;
    return readString(*value, path + "." + key);
}

ClipDetection readDetection(const Json &value, const std::string &path)
{
    readObject(value, path);
    std::optional<ClipDetectionKind> kind;
    const Json *payload = nullptr;
    // Looks for each known kind among the keys, so an unknown key beside a known one is ignored,
    // while no known key or two of them is an error.
    for (ClipDetectionKind candidate : allCases<ClipDetectionKind>()) {
        const auto it = value.find(toStd(caseName(candidate)));
        if (it == value.end())
            continue;
        if (kind)
            fail(path, "Invalid number of keys found, expected one.");
        kind = candidate;
        payload = &*it;
    }
    if (!kind)
        fail(path, "Invalid number of keys found, expected one.");
    // Code carries no value, so its payload is not looked at.
    if (*kind == ClipDetectionKind::code)
        return ClipDetection::code();
    const std::string payloadPath = path + "." + toStd(caseName(*kind));
    readObject(*payload, payloadPath);
    // Must choose the same key as writeDetection().
    const char *key = *kind == ClipDetectionKind::color ? "hex" : "_0";
    return {*kind, readString(required(*payload, key, payloadPath), payloadPath + "." + key)};
}

Clip readClip(const Json &value, const std::string &path)
{
    readObject(value, path);
    // Builds the path that an error message names, such as $.clips[3].copiedAt.
    auto at = [&path](const char *key) { return path + "." + key; };
    Clip clip;
    // A failure in any field leaves through an exception, so one bad clip makes the whole history
    // unreadable; clips are not skipped one by one.
    clip.id = readUuid(required(value, "id", path), at("id"));
    clip.kind = readCase<ClipKind>(required(value, "kind", path), at("kind"));
    clip.text = readOptionalString(value, "text", path);
    clip.imageFileName = readOptionalString(value, "imageFileName", path);
    // A name that could lead outside the image folder is no image file of ours.
    if (clip.imageFileName && !ClipboardStorage::isPlainFileName(*clip.imageFileName))
        clip.imageFileName.reset();
    if (const Json *bookmarks = optional(value, "fileBookmarks")) {
        QList<QByteArray> list;
        for (const Json &item : readArray(*bookmarks, at("fileBookmarks"))) {
            // The abort option makes a stray character an error. By default Qt skips such
            // characters and would return altered bytes.
            const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
                readString(item, at("fileBookmarks")).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded)
                fail(at("fileBookmarks"), "invalid base64");
            list.append(*decoded);
        }
        // Assigned even when the list is empty, which keeps an empty list apart from an absent
        // one.
        clip.fileBookmarks = list;
    }
    if (const Json *paths = optional(value, "filePaths")) {
        QStringList list;
        for (const Json &item : readArray(*paths, at("filePaths")))
            list.append(readString(item, at("filePaths")));
        clip.filePaths = list;
    }
    clip.ocrText = readOptionalString(value, "ocrText", path);
    clip.title = readOptionalString(value, "title", path);
    clip.sourceBundleID = readOptionalString(value, "sourceBundleID", path);
    clip.sourceName = readOptionalString(value, "sourceName", path);
    clip.copiedAt = readDate(required(value, "copiedAt", path), at("copiedAt"));
    if (const Json *lastUsed = optional(value, "lastUsedAt"))
        clip.lastUsedAt = readDate(*lastUsed, at("lastUsedAt"));
    clip.useCount = readInt(required(value, "useCount", path), at("useCount"));
    const Json &pinned = required(value, "isPinned", path);
    if (!pinned.is_boolean())
        fail(at("isPinned"), "expected a Boolean");
    clip.isPinned = pinned.get<bool>();
    // The ids are taken in file order and are not compared with the tags of the snapshot.
    for (const Json &item : readArray(required(value, "tagIDs", path), at("tagIDs")))
        clip.tagIDs.append(readUuid(item, at("tagIDs")));
    for (const Json &item : readArray(required(value, "detections", path), at("detections")))
        clip.detections.append(readDetection(item, at("detections")));
    // Taken as stored, not counted again from the text.
    clip.characterCount = readInt(required(value, "characterCount", path), at("characterCount"));
    if (const Json *expires = optional(value, "expiresAt"))
        clip.expiresAt = readDate(*expires, at("expiresAt"));
    clip.imageHash = readOptionalString(value, "imageHash", path);
    return clip;
}

ClipTag readTag(const Json &value, const std::string &path)
{
    readObject(value, path);
    ClipTag tag;
    tag.id = readUuid(required(value, "id", path), path + ".id");
    tag.name = readString(required(value, "name", path), path + ".name");
    tag.color = readCase<ShelfColor>(required(value, "color", path), path + ".color");
    return tag;
}

} // namespace

ClipboardStorage::ClipboardStorage(const QString &folder) : m_folder(folder)
{ }

QString ClipboardStorage::historyPath() const
{
    return m_folder + QLatin1Char('/') + historyFileName;
}

QString ClipboardStorage::imagesPath() const
{
    return m_folder + QLatin1Char('/') + imagesFolderName;
}

QUrl ClipboardStorage::historyURL() const
{
    return QUrl::fromLocalFile(historyPath());
}

QUrl ClipboardStorage::imagesFolder() const
{
    // The closing slash marks the URL as a folder: a relative name resolved against it lands
    // inside the folder instead of replacing its last part.
    return QUrl::fromLocalFile(imagesPath() + QLatin1Char('/'));
}

std::optional<ClipboardStorage::Snapshot> ClipboardStorage::load() const
{
    const QString path = historyPath();
    const QFileInfo info(path);
    // No file is the normal state before the first save, so it is neither logged nor backed up.
    if (!info.exists())
        return std::nullopt;
    // A FIFO or a device in the file's place would block an open or a read for good, so the
    // file is read only when it is a regular one.
    QString problem;
    // Stays unset when reading failed. An empty file is different: its bytes are set, parsing them
    // fails, and it is backed up like any other damaged file.
    std::optional<QByteArray> bytes;
    if (const std::unique_ptr<QFile> file = UserFile::open(path)) {
        QByteArray read = file->readAll();
        // readAll() returns what it got before an error, so the error state has to be asked for. A
        // partial read is dropped and thus never decoded or copied over an older backup.
        if (file->error() == QFileDevice::NoError)
            bytes = std::move(read);
        else
            problem = file->errorString();
    } else if (!info.isFile()) {
        problem = QStringLiteral("The history is not a regular file.");
    } else {
        problem = QStringLiteral("The history file couldn\u2019t be opened.");
    }
    if (bytes) {
        try {
            // The JSON library's parse errors and DecodeError both derive from std::exception, so
            // the one handler below covers bad syntax and bad content.
            return decode(*bytes);
        } catch (const std::exception &error) {
            problem = QString::fromUtf8(error.what());
        }
    }
    qCWarning(lcClipboard, "Clipboard history unreadable, starting empty: %s", qUtf8Printable(problem));
    backUpUnreadableFile(bytes);
    return std::nullopt;
}

void ClipboardStorage::backUpUnreadableFile(const std::optional<QByteArray> &bytes) const
{
    // The copy is made from the bytes already read: opening the file again could meet a FIFO
    // put in its place since. Without them there is nothing to copy, and an older copy stays.
    if (!bytes) {
        qCWarning(lcClipboard, "Could not back up corrupt clipboard history: %s",
                  qUtf8Printable(QStringLiteral("The history couldn\u2019t be read.")));
        return;
    }
    // Written beside and renamed over any older copy, whatever that is.
    QString problem;
    // A failed backup is only logged; load() returns nothing either way.
    if (!AtomicFile::write(historyPath() + corruptSuffix, *bytes, &problem))
        qCWarning(lcClipboard, "Could not back up corrupt clipboard history: %s", qUtf8Printable(problem));
}

void ClipboardStorage::save(const Snapshot &snapshot) const
{
    // The folder has to exist before a file can be written into it. It is made here and not in the
    // constructor, so a storage that never saves leaves no folder behind.
    if (!Paths::ensureDir(m_folder))
        throw ClipboardStorageError(ClipboardStorageError::Reason::cannotCreateFolder, m_folder);
    // The complete text is built in memory before the file is touched.
    const QByteArray bytes = encode(snapshot);
    QString problem;
    if (!AtomicFile::write(historyPath(), bytes, &problem))
        throw ClipboardStorageError(ClipboardStorageError::Reason::cannotWrite, historyFileName, problem);
}

QString ClipboardStorage::writeImage(const QByteArray &png, const QUuid &id) const
{
    if (!Paths::ensureDir(imagesPath()))
        throw ClipboardStorageError(ClipboardStorageError::Reason::cannotCreateFolder, imagesPath());
    // The name depends on the id alone, so writing again for the same clip replaces its picture
    // instead of adding one.
    const QString name = imageName(id);
    QString problem;
    if (!AtomicFile::write(imagesPath() + QLatin1Char('/') + name, png, &problem))
        throw ClipboardStorageError(ClipboardStorageError::Reason::cannotWrite, name, problem);
    // The bare name without the folder, the form that deleteImage() and imageURL() take.
    return name;
}

QString ClipboardStorage::imageName(const QUuid &id)
{
    return UuidText::toString(id) + QStringLiteral(".png");
}

void ClipboardStorage::deleteImage(const QString &name) const
{
    // Guards the removal below: a name such as ../history.json would otherwise reach a file
    // outside the image folder.
    if (!isPlainFileName(name))
        return;
    QFile file(imagesPath() + QLatin1Char('/') + name);
    // A picture that is already gone is no failure, so deleting twice logs nothing.
    if (!file.exists())
        return;
    if (!file.remove())
        qCWarning(lcClipboard, "Could not delete clip image: %s", qUtf8Printable(file.errorString()));
}

// The caller must pass the name of every picture still in use: an empty set empties the folder of
// files.
void ClipboardStorage::removeImagesExcept(const QSet<QString> &kept) const
{
    // Names only: nothing is opened, so a FIFO or a device among them is removed like a file.
    QDir images(imagesPath());
    // The list is complete before the first removal, so deleting does not disturb the loop.
    // Subfolders are not listed and stay, and a missing folder gives an empty list. QDir::System
    // brings in FIFOs, devices and broken links.
    const QStringList names = images.entryList(QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        if (kept.contains(name))
            continue;
        if (!images.remove(name))
            qCWarning(lcClipboard, "Could not delete clip image: %s", qUtf8Printable(name));
    }
}

QUrl ClipboardStorage::imageURL(const QString &name) const
{
    if (!isPlainFileName(name))
        return {};
    return QUrl::fromLocalFile(imagesPath() + QLatin1Char('/') + name);
}

QString ClipboardStorage::hash(const QByteArray &bytes)
{
    // Room for the largest digest OpenSSL has; SHA-256 fills 32 bytes and sets length to that,
    // which gives 64 digits.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // An empty result means that the digest failed. Empty input is no such case, as it has a
    // 64-digit digest of its own.
    if (EVP_Digest(bytes.constData(), size_t(bytes.size()), digest, &length, EVP_sha256(), nullptr) != 1)
        return {};
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex());
}

bool ClipboardStorage::isPlainFileName(const QString &name)
{
    // Only the exact names "." and ".." are special, so "..png" passes while "a/b.png" does not.
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && name != QLatin1String(".")
        && name != QLatin1String("..");
}

// All four members are written even when empty, because decode() requires each of them.
QByteArray ClipboardStorage::encode(const Snapshot &snapshot)
{
    JsonWriter out;
    out.beginObject();
    out.key("clips");
    out.beginArray();
    for (const Clip &clip : snapshot.clips) {
        out.element();
        writeClip(out, clip);
    }
    out.endArray();
    out.key("tags");
    out.beginArray();
    for (const ClipTag &tag : snapshot.tags) {
        out.element();
        writeTag(out, tag);
    }
    out.endArray();
    out.key("ignoredBundleIDs");
    out.beginArray();
    for (const QString &bundleID : snapshot.ignoredBundleIDs) {
        out.element();
        out.string(bundleID);
    }
    out.endArray();
    out.key("limit");
    out.integer(snapshot.limit);
    out.endObject();
    return out.take();
}

ClipboardStorage::Snapshot ClipboardStorage::decode(const QByteArray &json)
{
    // The range has to hold exactly one JSON value: empty input or text after the closing brace
    // throws.
    const Json root = Json::parse(json.constData(), json.constData() + json.size());
    const std::string path = "$";
    readObject(root, path);
    Snapshot snapshot;
    // A reference into root, not a copy, so root must stay alive until the loops are done.
    const Json &clips = readArray(required(root, "clips", path), "$.clips");
    snapshot.clips.reserve(qsizetype(clips.size()));
    for (size_t i = 0; i < clips.size(); ++i)
        snapshot.clips.append(readClip(clips[i], "$.clips[" + std::to_string(i) + "]"));
    const Json &tags = readArray(required(root, "tags", path), "$.tags");
    for (size_t i = 0; i < tags.size(); ++i)
        snapshot.tags.append(readTag(tags[i], "$.tags[" + std::to_string(i) + "]"));
    for (const Json &item : readArray(required(root, "ignoredBundleIDs", path), "$.ignoredBundleIDs"))
        snapshot.ignoredBundleIDs.append(readString(item, "$.ignoredBundleIDs"));
    // A missing limit is an error; the default in Snapshot does not stand in for it.
    snapshot.limit = readInt(required(root, "limit", path), "$.limit");
    return snapshot;
}
