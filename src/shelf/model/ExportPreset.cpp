/*
 * Defines the built-in export presets as constants, each built on first use and then shared by
 * reference for the rest of the run. all() gathers them in display order, and qHash lets a preset
 * serve as a key in Qt's hash containers.
 */
#include "shelf/model/ExportPreset.h"

#include <QHashFunctions>

const ExportPreset &ExportPreset::email()
{
    // The values follow the field order of the struct: id, name, detail, maxPixel, format,
    // quality. The detail text repeats the pixel limit and the format, so a new limit has to be
    // entered in both places.
    static const ExportPreset preset{QStringLiteral("email"),
                                     QStringLiteral("Email"),
                                     QStringLiteral("2048 px \u00B7 JPEG"),
                                     2048,
                                     ShelfImageFormat::jpeg,
                                     0.8};
    return preset;
}

const ExportPreset &ExportPreset::web()
{
    static const ExportPreset preset{QStringLiteral("web"),
                                     QStringLiteral("Web"),
                                     QStringLiteral("1600 px \u00B7 JPEG"),
                                     1600,
                                     ShelfImageFormat::jpeg,
                                     0.75};
    return preset;
}

const ExportPreset &ExportPreset::small()
{
    static const ExportPreset preset{QStringLiteral("small"),
                                     QStringLiteral("Small"),
                                     QStringLiteral("1024 px \u00B7 JPEG"),
                                     1024,
                                     ShelfImageFormat::jpeg,
                                     0.7};
    return preset;
}

const ExportPreset &ExportPreset::png()
{
    // No pixel limit means full size, which is what the detail text promises.
    static const ExportPreset preset{
        QStringLiteral("png"), QStringLiteral("PNG"), QStringLiteral("Full size \u00B7 PNG"),
        std::nullopt,          ShelfImageFormat::png, 1.0};
    return preset;
}

const ExportPreset &ExportPreset::heic()
{
    // The one full-size preset with a quality below 1.
    static const ExportPreset preset{
        QStringLiteral("heic"), QStringLiteral("HEIC"), QStringLiteral("Full size \u00B7 HEIC"),
        std::nullopt,           ShelfImageFormat::heic, 0.8};
    return preset;
}

const ExportPreset &ExportPreset::original()
{
    static const ExportPreset preset{QStringLiteral("original"),  QStringLiteral("Original"),
                                     QStringLiteral("Unchanged"), std::nullopt,
                                     ShelfImageFormat::original,  1.0};
    return preset;
}

const QList<ExportPreset> &ExportPreset::all()
{
    // The list holds copies: its first entry equals email() but lies at another address, so
    // presets are to be compared by value or id, not by pointer.
    static const QList<ExportPreset> presets{email(), web(), small(), png(), heic(), original()};
    return presets;
}

size_t qHash(const ExportPreset &preset, size_t seed)
{
    // Covers the same six fields as operator==, so equal presets get equal hashes. A missing limit
    // is hashed as -1, and the has_value flag keeps it apart from a limit that really is -1.
    return qHashMulti(seed, preset.id, preset.name, preset.detail, preset.maxPixel.value_or(-1),
                      preset.maxPixel.has_value(), int(preset.format), preset.quality);
}
