#pragma once

#include "shelf/model/ShelfImageFormat.h"

#include <QList>
#include <QString>

#include <optional>

// One way of preparing images for handing on: longest side, format and lossy quality.
// Presets are compared over all six fields; `id` is the key by which lists and recipe steps
// name them.
struct ExportPreset
{
    QString id;
    QString name;
    QString detail;
    std::optional<int> maxPixel; // longest side in pixels; none keeps the full size
    ShelfImageFormat format = ShelfImageFormat::original;
    double quality = 1.0; // 0 to 1

    bool operator==(const ExportPreset &other) const = default;

    static const ExportPreset &email();
    static const ExportPreset &web();
    static const ExportPreset &small();
    static const ExportPreset &png();
    static const ExportPreset &heic();
    static const ExportPreset &original();
    // Email, Web, Small, PNG, HEIC, Original.
    static const QList<ExportPreset> &all();
};

size_t qHash(const ExportPreset &preset, size_t seed = 0);
