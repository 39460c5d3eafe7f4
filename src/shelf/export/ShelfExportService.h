#pragma once

#include "shelf/model/ExportEstimate.h"
#include "shelf/model/ExportPreset.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <optional>

class ShelfExportEngine;

// Turns one file into the file a shelf hands on: predicts what it becomes under a preset,
// converts or copies it into an output folder, makes fresh output folders and packs files
// into one zip archive. Images are probed and encoded on the engine's queue, and files are read
// for their keys and written on its `files` pool; the engine must outlive the work, and the GUI
// thread only waits. A user's own file is only ever read. Failures are ShelfExportError; work
// a pool drops (it is shutting down) fails as cannotWrite.
namespace ShelfExportService {

// The predicted result of preparing the file: exact sizes, since images are encoded in
// memory. Fails for a file without a size (a folder) or an image that can't be read.
QCoro::Task<ExportEstimate> estimate(ShelfExportEngine &engine, QString path, ExportPreset preset);
// The same, doing nothing and giving nothing when `cancelled` is set before the work begins.
QCoro::Task<std::optional<ExportEstimate>> estimate(ShelfExportEngine &engine, QString path, ExportPreset preset,
                                                    std::shared_ptr<std::atomic_bool> cancelled);
// Converts the image into `folder` (or copies a non-image or a pass-through image
// unchanged) under the source's base name and a free name; the new file's path.
QCoro::Task<QString> prepare(ShelfExportEngine &engine, QString path, ExportPreset preset, QString folder);
// Copies the files into a staging folder "<name>" and writes "<name>.zip" (free name) into
// `folder`; the archive's path. Runs on the calling thread.
QString zip(const QStringList &paths, const QString &name, const QString &folder);
// A new, empty folder "Shelf/<UUID>" in the cache folder.
QString makeOutputDirectory();

// How many images are encoded at once on a machine with `cores` cores: half of them, at least
// one, and never every core, so that the GUI thread finds one free however busy the machine is.
int imageThreads(int cores);
// The longest side of the output: `maxPixel`, but never so small that the short side falls
// below half of it (or its own length); never more than the longest side.
int targetLongestSide(int width, int height, std::optional<int> maxPixel);
// The first of "base.ext", "base 2.ext", ... ("base", "base 2", ... without ext) free in folder.
QString uniqueURL(const QString &base, const QString &ext, const QString &folder);

} // namespace ShelfExportService
