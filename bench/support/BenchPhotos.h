#pragma once

#include <QString>
#include <QStringList>

// Large camera-like photos for the benchmarks that prepare images: 4000 x 3000 JPEGs drawn
// from five variants, so their encoding work is realistic without shipping sample files.
namespace BenchPhotos {

// Writes `count` photos named IMG_0000.jpg, IMG_0001.jpg, ... into `folder` and returns their
// paths in order.
QStringList write(const QString &folder, int count);

// Gives every photo a new modification time for `round`, so that no conversion of an earlier
// round is taken from a cache.
void touch(const QStringList &paths, int round);

} // namespace BenchPhotos
