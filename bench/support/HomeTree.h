#pragma once

#include <QString>

// A home-like tree for the library benchmarks: camera, screenshot, document, music and
// download names, log-normal sizes as sparse files and three years of dates, 20 files a folder.
// The same tree on every machine and every run (dates count back from the start of today).
namespace HomeTree {

constexpr int filesPerFolder = 20;

// Makes `fileCount` files under `root`, making the folders on the way; returns how many it made.
int make(const QString &root, int fileCount);

} // namespace HomeTree
