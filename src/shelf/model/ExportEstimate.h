#pragma once

#include <QSizeF>
#include <QString>
#include <QtGlobal>

#include <optional>

// The predicted result of preparing one file under a preset.
struct ExportEstimate
{
    qint64 originalBytes = 0; // logical size of the source
    qint64 outputBytes = 0;   // size of the prepared file
    // Pixel size of the prepared image as displayed (orientation applied); none for non-images.
    std::optional<QSizeF> outputPixelSize;
    QString outputExtension; // without the dot
    bool isImage = false;

    bool operator==(const ExportEstimate &other) const = default;
};
