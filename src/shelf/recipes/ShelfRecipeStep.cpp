/*
 * Describes a single step of a recipe: how it is made, shown and stored. A step is one flat struct
 * for all kinds, in which the kind decides which fields count. The factories set just those
 * fields, and decoding goes through the same factories, so a step read back is built like a new
 * one. One table ties each kind to its JSON key for both directions. Whether a preset, folder or
 * script still exists is not checked here but when the step runs.
 */
#include "shelf/recipes/ShelfRecipeStep.h"

#include "shelf/model/ExportPreset.h"
#include "shelf/model/ShelfDecodingError.h"
#include "shelf/model/ShelfJson.h"

#include <array>

namespace {

using Json = ShelfJson::Json;
using Kind = ShelfRecipeStep::Kind;

// The position of each entry must equal the numeric value of its kind, because kindName uses the
// kind as an index. The texts are the keys of stored recipes, so changing one makes recipes saved
// under the old key unreadable. A new kind needs an entry here and a larger size.
constexpr std::array<std::pair<Kind, const char *>, 8> kKindNames{{
    {Kind::resize, "resize"},
    {Kind::convert, "convert"},
    {Kind::rename, "rename"},
    {Kind::zip, "zip"},
    {Kind::saveToFolder, "saveToFolder"},
    {Kind::runScript, "runScript"},
    {Kind::copyToClipboard, "copyToClipboard"},
    {Kind::revealInFinder, "revealInFinder"},
}};

const char *kindName(Kind kind)
{
    return kKindNames[static_cast<size_t>(kind)].second;
}

QString quoted(const QString &text)
{
    return QStringLiteral("\u201C") + text + QStringLiteral("\u201D");
}

} // namespace

// The id is taken as it is. One that matches no preset shows up as a plain "Resize" in title() and
// makes the run throw unknownPreset.
ShelfRecipeStep ShelfRecipeStep::resize(const QString &presetID)
{
    ShelfRecipeStep step;
    step.kind = Kind::resize;
    step.presetID = presetID;
    return step;
}

ShelfRecipeStep ShelfRecipeStep::convert(ShelfImageFormat format)
{
    ShelfRecipeStep step;
    step.kind = Kind::convert;
    step.format = format;
    return step;
}

ShelfRecipeStep ShelfRecipeStep::rename(const QString &pattern)
{
    ShelfRecipeStep step;
    step.kind = Kind::rename;
    step.pattern = pattern;
    return step;
}

ShelfRecipeStep ShelfRecipeStep::zip(const QString &name)
{
    ShelfRecipeStep step;
    step.kind = Kind::zip;
    step.name = name;
    return step;
}

// The bookmark is what the run resolves to find the folder; the display name serves only for
// titles, notices and errors.
ShelfRecipeStep ShelfRecipeStep::saveToFolder(const QByteArray &bookmark, const QString &displayName)
{
    ShelfRecipeStep step;
    step.kind = Kind::saveToFolder;
    step.bookmark = bookmark;
    step.displayName = displayName;
    return step;
}

ShelfRecipeStep ShelfRecipeStep::runScript(const QString &fileName)
{
    ShelfRecipeStep step;
    step.kind = Kind::runScript;
    step.fileName = fileName;
    return step;
}

ShelfRecipeStep ShelfRecipeStep::copyToClipboard()
{
    ShelfRecipeStep step;
    step.kind = Kind::copyToClipboard;
    return step;
}

ShelfRecipeStep ShelfRecipeStep::revealInFinder()
{
    ShelfRecipeStep step;
    step.kind = Kind::revealInFinder;
    return step;
}

// Serves the titles here and also as the name of the preset a convert step builds for the export
// engine.
QString ShelfRecipeStep::formatName(ShelfImageFormat format)
{
    switch (format) {
    case ShelfImageFormat::original:
        return QStringLiteral("Original");
    case ShelfImageFormat::jpeg:
        return QStringLiteral("JPEG");
    case ShelfImageFormat::png:
        return QStringLiteral("PNG");
    case ShelfImageFormat::heic:
        return QStringLiteral("HEIC");
    }
    return QString();
}

QString ShelfRecipeStep::title() const
{
    switch (kind) {
    case Kind::resize: {
        const QList<ExportPreset> &presets = ExportPreset::all();
        const auto preset = std::find_if(presets.cbegin(), presets.cend(),
                                         [this](const ExportPreset &each) { return each.id == presetID; });
        // Unlike a run, a title doesn't throw for a missing preset, so a recipe that can no longer
        // run can still be listed.
        if (preset == presets.cend())
            return QStringLiteral("Resize");
        // The size limit is tested first, so a preset that both limits the size and changes the
        // format is titled as a resize. Without a limit, the format decides between "Keep
        // Originals" and "Convert to".
        if (preset->maxPixel)
            return QStringLiteral("Resize for ") + preset->name;
        if (preset->format == ShelfImageFormat::original)
            return QStringLiteral("Keep Originals");
        return QStringLiteral("Convert to ") + preset->name;
    }
    case Kind::convert:
        if (format == ShelfImageFormat::original)
            return QStringLiteral("Keep Format");
        return QStringLiteral("Convert to ") + formatName(format);
    case Kind::rename:
        return QStringLiteral("Rename ") + quoted(pattern);
    case Kind::zip:
        return QStringLiteral("Zip");
    case Kind::saveToFolder:
        return QStringLiteral("Save to ") + displayName;
    case Kind::runScript:
        return QStringLiteral("Run ") + quoted(fileName);
    case Kind::copyToClipboard:
        return QStringLiteral("Copy");
    case Kind::revealInFinder:
        return QStringLiteral("Show in Folder");
    }
    return QString();
}

// Depends on the kind alone: two scripts or two folders get the same symbol, and title() tells
// them apart.
QString ShelfRecipeStep::symbol() const
{
    switch (kind) {
    case Kind::resize:
        return QStringLiteral("arrow.down.right.and.arrow.up.left");
    case Kind::convert:
        return QStringLiteral("photo.on.rectangle.angled");
    case Kind::rename:
        return QStringLiteral("pencil");
    case Kind::zip:
        return QStringLiteral("doc.zipper");
    case Kind::saveToFolder:
        return QStringLiteral("folder");
    case Kind::runScript:
        return QStringLiteral("terminal");
    case Kind::copyToClipboard:
        return QStringLiteral("doc.on.clipboard");
    case Kind::revealInFinder:
        return QStringLiteral("magnifyingglass");
    }
    return QString();
}

// Gives an object with a single key, the kind's name, holding that kind's fields: a rename step
// becomes {"rename":{"pattern":"{name}-web"}}. Fields of other kinds are not written.
nlohmann::ordered_json ShelfRecipeStep::toJson() const
{
    Json payload = Json::object();
    switch (kind) {
    case Kind::resize:
        payload["presetID"] = ShelfJson::toStd(presetID);
        break;
    case Kind::convert:
        payload["format"] = ShelfJson::toStd(caseName(format));
        break;
    case Kind::rename:
        payload["pattern"] = ShelfJson::toStd(pattern);
        break;
    case Kind::zip:
        payload["name"] = ShelfJson::toStd(name);
        break;
    case Kind::saveToFolder:
        // A bookmark is raw bytes, which a JSON string can't hold as they are, so it is stored as
        // Base64 and decoded again in fromJson.
        payload["bookmark"] = bookmark.toBase64().toStdString();
        payload["displayName"] = ShelfJson::toStd(displayName);
        break;
    case Kind::runScript:
        payload["fileName"] = ShelfJson::toStd(fileName);
        break;
    // The payload stays an empty object, as in {"copyToClipboard":{}}. It can't be left out,
    // because fromJson requires an object under the key.
    case Kind::copyToClipboard:
    case Kind::revealInFinder:
        break;
    }
    Json json = Json::object();
    json[kindName(kind)] = std::move(payload);
    return json;
}

ShelfRecipeStep ShelfRecipeStep::fromJson(const nlohmann::ordered_json &json)
{
    ShelfJson::requireObject(json, "step");
    std::optional<Kind> found;
    int kinds = 0;
    // Goes through the whole table instead of stopping at the first match, so an object with two
    // known kinds is refused and not read as one of them.
    for (const auto &[kindValue, name] : kKindNames) {
        if (json.contains(name)) {
            found = kindValue;
            ++kinds;
        }
    }
    // Zero means that no known kind is present, as with a step of an unknown kind. Unknown keys
    // next to one known kind are not counted and do no harm. Past this check, found holds a value.
    if (kinds != 1)
        throw ShelfDecodingError(ShelfDecodingError::Kind::typeMismatch,
                                 QStringLiteral("Invalid number of keys found, expected one."));
    const Json &payload = json.at(kindName(*found));
    ShelfJson::requireObject(payload, kindName(*found));
    switch (*found) {
    case Kind::resize:
        return resize(ShelfJson::requiredString(payload, "presetID"));
    case Kind::convert: {
        const QString formatText = ShelfJson::requiredString(payload, "format");
        // The text must be one of the format's case names. Here an unknown value fails the
        // decoding, while an unknown preset id is accepted and fails only at run time.
        const std::optional<ShelfImageFormat> parsed = fromCaseName<ShelfImageFormat>(formatText);
        if (!parsed)
            throw ShelfDecodingError(
                ShelfDecodingError::Kind::dataCorrupted,
                QStringLiteral("Cannot initialize ShelfImageFormat from invalid String value %1").arg(formatText));
        return convert(*parsed);
    }
    case Kind::rename:
        return rename(ShelfJson::requiredString(payload, "pattern"));
    case Kind::zip:
        return zip(ShelfJson::requiredString(payload, "name"));
    case Kind::saveToFolder: {
        // The absent value is turned into an error here, since a save step can't find its folder
        // without the bookmark.
        const std::optional<QByteArray> bytes = ShelfJson::optionalBase64(payload, "bookmark");
        if (!bytes)
            throw ShelfDecodingError(ShelfDecodingError::Kind::keyNotFound,
                                     QStringLiteral("No value associated with key \"bookmark\"."));
        return saveToFolder(*bytes, ShelfJson::requiredString(payload, "displayName"));
    }
    case Kind::runScript:
        return runScript(ShelfJson::requiredString(payload, "fileName"));
    case Kind::copyToClipboard:
        return copyToClipboard();
    case Kind::revealInFinder:
        return revealInFinder();
    }
    // Not reached, since found comes from the table and each of its kinds returns above; it gives
    // the function a value on every path.
    return copyToClipboard();
}
