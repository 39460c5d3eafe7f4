#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <functional>

#include "domain/FileCategory.h"

// Which parts of a user's folder the library leaves out: tool and dependency folders, the
// asset folders a browser writes beside a saved web page, and, inside a software project,
// every file that is not a document, picture, film, sound, archive or application.
// Pure rules over constant tables; where a rule must know whether a file exists, the caller
// passes the test in, so nothing here touches the file system.
namespace SkipRules {

// Folder names that are never entered; matched exactly and case-sensitively.
inline constexpr std::array<QStringView, 24> directoryNames = {
    u"node_modules", u".git",  u".svn",       u".hg",    u"Pods",     u"Carthage",    u".build",
    u"DerivedData",  u".next", u"dist",       u"build",  u"coverage", u"__pycache__", u".venv",
    u"venv",         u".tox",  u".cache",     u".turbo", u".yarn",    u"vendor",      u"bower_components",
    u".gradle",      u".idea", u"xcuserdata",
};

// Entry names that make the folder holding them a project folder, in the order they are tried.
inline constexpr std::array<QStringView, 17> projectMarkers = {
    u"package.json", u"Cargo.toml",   u"go.mod",           u"pyproject.toml", u"setup.py",     u"Gemfile",
    u"pom.xml",      u"build.gradle", u"build.gradle.kts", u"Package.swift",  u"pubspec.yaml", u"composer.json",
    u".git",         u"project.yml",  u"Podfile",          u"CMakeLists.txt", u"Makefile",
};

// Tells whether an entry of the given name exists (inside, or beside, the folder in question).
using ExistsTest = std::function<bool(const QString &name)>;

// True when a folder of this name (its last path component) is never entered.
bool shouldSkipDirectory(QStringView name);

// True when fileExists holds for a project marker; markers are asked in table order and
// asking stops at the first that exists.
bool isProjectRoot(const ExistsTest &fileExists);

// True when the folder is the "<base>_files" asset folder of a saved web page, that is when
// "<base>.html" or "<base>.htm" exists beside it.
bool isSavedWebPageAssetFolder(const QString &name, const ExistsTest &siblingExists);

// True when a file of this extension (any case) and category is indexed although it lies
// inside a project folder.
bool keepsFileInsideProject(QStringView pathExtension, FileCategory category);

// True when any "/"-separated segment of the path is one of directoryNames.
bool pathContainsSkippedSegment(QStringView path);

} // namespace SkipRules
