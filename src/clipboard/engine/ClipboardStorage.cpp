#include "clipboard/engine/ClipboardStorage.h"

#include "clipboard/engine/ClipboardStorageError.h"
#include "domain/UuidText.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/FileTimes.h"
#include "platform/core/Logging.h"
#include "platform/core/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include <cmath>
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

[[noreturn]] void fail(const std::string &path, const std::string &problem)
{
    throw DecodeError(problem + " at " + path);
}

std::string toStd(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    return std::string(utf8.constData(), size_t(utf8.size()));
}

QString fromStd(const std::string &text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// ---- encoding ----

Json encodeDate(const QDateTime &date)
{
    return FileTimes::toReferenceSeconds(date);
}

Json encodeDetection(const ClipDetection &detection)
{
    Json payload = Json::object();
    switch (detection.kind) {
    case ClipDetectionKind::color:
        payload["hex"] = toStd(detection.value);
        break;
    case ClipDetectionKind::code:
        break;
    default:
        payload["_0"] = toStd(detection.value);
        break;
    }
    Json object = Json::object();
    object[toStd(caseName(detection.kind))] = std::move(payload);
    return object;
}

Json encodeClip(const Clip &clip)
{
    Json object = Json::object();
    auto optionalString = [&object](const char *key, const std::optional<QString> &value) {
        if (value)
            object[key] = toStd(*value);
    };
    object["id"] = toStd(UuidText::toString(clip.id));
    object["kind"] = toStd(caseName(clip.kind));
    optionalString("text", clip.text);
    optionalString("imageFileName", clip.imageFileName);
    if (clip.fileBookmarks) {
        Json list = Json::array();
        for (const QByteArray &bookmark : *clip.fileBookmarks)
            list.push_back(bookmark.toBase64().toStdString());
        object["fileBookmarks"] = std::move(list);
    }
    if (clip.filePaths) {
        Json list = Json::array();
        for (const QString &path : *clip.filePaths)
            list.push_back(toStd(path));
        object["filePaths"] = std::move(list);
    }
    optionalString("ocrText", clip.ocrText);
    optionalString("title", clip.title);
    optionalString("sourceBundleID", clip.sourceBundleID);
    optionalString("sourceName", clip.sourceName);
    object["copiedAt"] = encodeDate(clip.copiedAt);
    if (clip.lastUsedAt)
        object["lastUsedAt"] = encodeDate(*clip.lastUsedAt);
    object["useCount"] = clip.useCount;
    object["isPinned"] = clip.isPinned;
    Json tagIDs = Json::array();
    for (const QUuid &tagID : clip.tagIDs)
        tagIDs.push_back(toStd(UuidText::toString(tagID)));
    object["tagIDs"] = std::move(tagIDs);
    Json detections = Json::array();
    for (const ClipDetection &detection : clip.detections)
        detections.push_back(encodeDetection(detection));
    object["detections"] = std::move(detections);
    object["characterCount"] = clip.characterCount;
    if (clip.expiresAt)
        object["expiresAt"] = encodeDate(*clip.expiresAt);
    optionalString("imageHash", clip.imageHash);
    return object;
}

Json encodeTag(const ClipTag &tag)
{
    Json object = Json::object();
    object["id"] = toStd(UuidText::toString(tag.id));
    object["name"] = toStd(tag.name);
    object["color"] = toStd(caseName(tag.color));
    return object;
}

// ---- decoding ----

const Json &required(const Json &object, const char *key, const std::string &path)
{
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
        if (std::isfinite(number) && number == std::trunc(number) && std::abs(number) < 9.0e15)
            return qint64(number);
    }
    fail(path, "expected an integer");
}

int readInt(const Json &value, const std::string &path)
{
    const qint64 number = readInteger(value, path);
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        fail(path, "integer out of range");
    return int(number);
}

QDateTime readDate(const Json &value, const std::string &path)
{
    if (!value.is_number())
        fail(path, "expected a date");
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
    const std::optional<E> result = fromCaseName<E>(readString(value, path));
    if (!result)
        fail(path, "unknown case name");
    return *result;
}

std::optional<QString> readOptionalString(const Json &object, const char *key, const std::string &path)
{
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
    if (*kind == ClipDetectionKind::code)
        return ClipDetection::code();
    const std::string payloadPath = path + "." + toStd(caseName(*kind));
    readObject(*payload, payloadPath);
    const char *key = *kind == ClipDetectionKind::color ? "hex" : "_0";
    return {*kind, readString(required(*payload, key, payloadPath), payloadPath + "." + key)};
}

Clip readClip(const Json &value, const std::string &path)
{
    readObject(value, path);
    auto at = [&path](const char *key) { return path + "." + key; };
    Clip clip;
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
            const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
                readString(item, at("fileBookmarks")).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded)
                fail(at("fileBookmarks"), "invalid base64");
            list.append(*decoded);
        }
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
    for (const Json &item : readArray(required(value, "tagIDs", path), at("tagIDs")))
        clip.tagIDs.append(readUuid(item, at("tagIDs")));
    for (const Json &item : readArray(required(value, "detections", path), at("detections")))
        clip.detections.append(readDetection(item, at("detections")));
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
    return QUrl::fromLocalFile(imagesPath() + QLatin1Char('/'));
}

std::optional<ClipboardStorage::Snapshot> ClipboardStorage::load() const
{
    QFile file(historyPath());
    if (!file.exists())
        return std::nullopt;
    QString problem;
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        if (file.error() == QFileDevice::NoError) {
            try {
                return decode(bytes);
            } catch (const std::exception &error) {
                problem = QString::fromUtf8(error.what());
            }
        } else {
            problem = file.errorString();
        }
    } else {
        problem = file.errorString();
    }
    qCWarning(lcClipboard, "Clipboard history unreadable, starting empty: %s", qUtf8Printable(problem));
    backUpUnreadableFile();
    return std::nullopt;
}

void ClipboardStorage::backUpUnreadableFile() const
{
    const QString backup = historyPath() + corruptSuffix;
    if (QFileInfo::exists(backup) && !QFile::remove(backup)) {
        qCWarning(lcClipboard, "Could not back up corrupt clipboard history: %s",
                  qUtf8Printable(QStringLiteral("Couldn\u2019t remove the old copy.")));
        return;
    }
    QFile source(historyPath());
    if (!source.copy(backup))
        qCWarning(lcClipboard, "Could not back up corrupt clipboard history: %s", qUtf8Printable(source.errorString()));
}

void ClipboardStorage::save(const Snapshot &snapshot) const
{
    if (!Paths::ensureDir(m_folder))
        throw ClipboardStorageError(ClipboardStorageError::Reason::cannotCreateFolder, m_folder);
    const QByteArray bytes = encode(snapshot);
    QString problem;
    if (!AtomicFile::write(historyPath(), bytes, &problem))
        throw ClipboardStorageError(ClipboardStorageError::Reason::cannotWrite, historyFileName, problem);
}

QString ClipboardStorage::writeImage(const QByteArray &png, const QUuid &id) const
{
    if (!Paths::ensureDir(imagesPath()))
        throw ClipboardStorageError(ClipboardStorageError::Reason::cannotCreateFolder, imagesPath());
    const QString name = UuidText::toString(id) + QStringLiteral(".png");
    QString problem;
    if (!AtomicFile::write(imagesPath() + QLatin1Char('/') + name, png, &problem))
        throw ClipboardStorageError(ClipboardStorageError::Reason::cannotWrite, name, problem);
    return name;
}

void ClipboardStorage::deleteImage(const QString &name) const
{
    if (!isPlainFileName(name))
        return;
    QFile file(imagesPath() + QLatin1Char('/') + name);
    if (!file.exists())
        return;
    if (!file.remove())
        qCWarning(lcClipboard, "Could not delete clip image: %s", qUtf8Printable(file.errorString()));
}

QUrl ClipboardStorage::imageURL(const QString &name) const
{
    if (!isPlainFileName(name))
        return {};
    return QUrl::fromLocalFile(imagesPath() + QLatin1Char('/') + name);
}

QString ClipboardStorage::hash(const QByteArray &bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.constData(), size_t(bytes.size()), digest, &length, EVP_sha256(), nullptr) != 1)
        return {};
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex());
}

bool ClipboardStorage::isPlainFileName(const QString &name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && name != QLatin1String(".")
        && name != QLatin1String("..");
}

QByteArray ClipboardStorage::encode(const Snapshot &snapshot)
{
    Json root = Json::object();
    Json clips = Json::array();
    for (const Clip &clip : snapshot.clips)
        clips.push_back(encodeClip(clip));
    root["clips"] = std::move(clips);
    Json tags = Json::array();
    for (const ClipTag &tag : snapshot.tags)
        tags.push_back(encodeTag(tag));
    root["tags"] = std::move(tags);
    Json ignored = Json::array();
    for (const QString &bundleID : snapshot.ignoredBundleIDs)
        ignored.push_back(toStd(bundleID));
    root["ignoredBundleIDs"] = std::move(ignored);
    root["limit"] = snapshot.limit;
    const std::string text = root.dump(-1, ' ', false, Json::error_handler_t::replace);
    return QByteArray(text.data(), qsizetype(text.size()));
}

ClipboardStorage::Snapshot ClipboardStorage::decode(const QByteArray &json)
{
    const Json root = Json::parse(json.constData(), json.constData() + json.size());
    const std::string path = "$";
    readObject(root, path);
    Snapshot snapshot;
    const Json &clips = readArray(required(root, "clips", path), "$.clips");
    snapshot.clips.reserve(qsizetype(clips.size()));
    for (size_t i = 0; i < clips.size(); ++i)
        snapshot.clips.append(readClip(clips[i], "$.clips[" + std::to_string(i) + "]"));
    const Json &tags = readArray(required(root, "tags", path), "$.tags");
    for (size_t i = 0; i < tags.size(); ++i)
        snapshot.tags.append(readTag(tags[i], "$.tags[" + std::to_string(i) + "]"));
    for (const Json &item : readArray(required(root, "ignoredBundleIDs", path), "$.ignoredBundleIDs"))
        snapshot.ignoredBundleIDs.append(readString(item, "$.ignoredBundleIDs"));
    snapshot.limit = readInt(required(root, "limit", path), "$.limit");
    return snapshot;
}
