#pragma once

#include "shelf/model/ShelfImageFormat.h"

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

// One step of a recipe. Only the fields of its kind are set; the others stay empty, so that two
// steps are equal when their kinds and payloads are.
struct ShelfRecipeStep
{
    enum class Kind { resize, convert, rename, zip, saveToFolder, runScript, copyToClipboard, revealInFinder };

    Kind kind = Kind::copyToClipboard;
    QString presetID;                                // resize: the id of an export preset
    ShelfImageFormat format = ShelfImageFormat::original; // convert
    QString pattern;                                 // rename: the new base name, with placeholders
    QString name;                                    // zip: the archive's name, with placeholders
    QByteArray bookmark;                             // saveToFolder: the folder
    QString displayName;                             // saveToFolder: the folder's name for texts
    QString fileName;                                // runScript: a file of the Scripts folder

    static ShelfRecipeStep resize(const QString &presetID);
    static ShelfRecipeStep convert(ShelfImageFormat format);
    static ShelfRecipeStep rename(const QString &pattern);
    static ShelfRecipeStep zip(const QString &name);
    static ShelfRecipeStep saveToFolder(const QByteArray &bookmark, const QString &displayName);
    static ShelfRecipeStep runScript(const QString &fileName);
    static ShelfRecipeStep copyToClipboard();
    static ShelfRecipeStep revealInFinder();

    // The row title of the step ("Resize for Email", "Rename “{name}-web”", "Show in Folder").
    QString title() const;
    // The name of the symbol shown with the step.
    QString symbol() const;
    // The display name of an image format: "Original", "JPEG", "PNG", "HEIC".
    static QString formatName(ShelfImageFormat format);

    // The stored form: an object with the one key of the kind ("resize", ...), whose value is
    // an object of the payload's fields ("presetID", ...; the bookmark in base64).
    nlohmann::ordered_json toJson() const;
    // Reads the stored form. Keys that name no kind are ignored; anything but exactly one kind
    // key, a missing payload field or an unknown format throws ShelfDecodingError.
    static ShelfRecipeStep fromJson(const nlohmann::ordered_json &json);

    bool operator==(const ShelfRecipeStep &other) const = default;
};
