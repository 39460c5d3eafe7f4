// The layers of the code: every `#include "…"` of a file under src/ names a header of the
// file's own folder or of a folder that its folder builds on, so that nothing low reaches up
// into what is built on it, and siblings stay apart.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Each folder of src/ and the folders it builds on directly, as src/CMakeLists.txt links them.
// A folder may include its own headers and those of every folder it builds on, directly or
// through another. "" is src/ itself: main.cpp, the composition root.
//
//   platform ← domain ← store ← library ← app ← views
//
// platform/core is the base of the platform; fs, desktop and x11 are siblings on it. Preview
// uses the platform and the domain only; shelf and clipboard use preview, the platform, the
// domain and views/design, never the library window's folders.
const std::map<std::string, std::vector<std::string>> buildsOn = {
    {"platform/core", {}},
    {"platform/fs", {"platform/core"}},
    {"platform/desktop", {"platform/core"}},
    {"platform/x11", {"platform/core"}},
    {"domain", {"platform/core"}},
    {"store", {"domain", "platform/core"}},

    {"library/search", {"store", "domain"}},
    {"library/tools", {"domain"}},
    {"library/catalog", {"library/search", "library/tools", "store", "domain"}},
    {"library/scan", {"domain", "platform/fs", "platform/desktop"}},
    {"library/actions", {"domain", "platform/fs", "platform/desktop"}},

    {"preview", {"domain", "platform/desktop"}},

    {"app", {"library/catalog", "library/scan", "library/actions", "library/tools", "preview", "platform/desktop"}},

    {"shelf/model", {"domain", "platform/fs", "platform/desktop"}},
    {"shelf/export", {"shelf/model", "preview"}},
    {"shelf/recipes", {"shelf/export", "shelf/model", "platform/fs", "platform/desktop", "domain"}},
    {"shelf/triggers", {"platform/x11", "platform/core"}},
    // The clipboard builds on the shelves, never the other way round: its engine and recorder
    // stand on the domain and the platform alone (the colours of its tags are the domain's, the
    // pasteboard reader the desktop's); only its views take shelf items, for "Add to Shelf" and
    // drags.
    {"clipboard/engine", {"domain", "platform/fs", "platform/desktop"}},
    {"clipboard/recorder", {"clipboard/engine", "platform/x11", "platform/desktop", "preview"}},

    {"views/design", {"domain", "platform/desktop"}},
    // The floating panels' window asks X11 for its desktops and whether a compositor runs.
    {"views/common", {"views/design", "domain", "platform/desktop", "platform/x11"}},
    {"views/preview", {"preview", "domain"}},
    {"clipboard/views", {"clipboard/engine", "shelf/model", "views/common", "views/design", "preview", "platform/desktop"}},
    {"clipboard/panel", {"clipboard/recorder", "clipboard/views"}},
    {"shelf/views",
     {"shelf/model", "shelf/export", "shelf/recipes", "views/common", "views/design", "views/preview", "preview"}},
    {"shelf/windows", {"shelf/views", "shelf/triggers", "shelf/model", "shelf/export", "views/design", "platform/x11"}},
    {"shelf/feeds",
     {"shelf/windows", "shelf/recipes", "shelf/model", "shelf/export", "platform/fs", "platform/desktop",
      "platform/core"}},
    // The features: each connects its own parts. The clipboard builds on the shelves ("Add to
    // Shelf", the older version's clipboard shelf); nothing of the shelves includes the clipboard.
    {"shelf", {"shelf/feeds", "shelf/windows", "shelf/export", "preview", "platform/fs", "platform/x11"}},
    {"clipboard", {"clipboard/panel", "shelf/windows", "shelf/model", "platform/x11"}},
    {"views/library", {"app", "views/common", "views/design", "views/preview"}},
    {"views/settings",
     {"app", "views/common", "views/design", "shelf/feeds", "shelf/recipes", "clipboard/views", "clipboard/engine",
      "platform/x11"}},
    {"views/dashboard", {"views/library"}},
    {"views/shell", {"views/dashboard", "views/library", "views/settings", "app", "views/design", "platform/x11"}},

    {"", {"views/shell", "shelf", "clipboard"}},
};

// Includes that break the layering and stay until the layers move, each with a comment on why
// and what would have to move. None today; an entry that no include needs any more fails the
// test, so that the list only ever shrinks.
struct Exception
{
    std::string file;    // under src/
    std::string include; // as written
};
const std::vector<Exception> exceptions = {};

struct Include
{
    std::string file; // under src/
    int line = 0;
    std::string path;
};

fs::path sourceRoot()
{
    return fs::path(KAVVO_SOURCE_DIR);
}

// The folder of the table a path under src/ belongs to: the longest one that holds it.
std::optional<std::string> layerOf(const std::string &path)
{
    std::string folder = fs::path(path).parent_path().generic_string();
    while (true) {
        if (buildsOn.count(folder))
            return folder;
        if (folder.empty())
            return std::nullopt;
        const auto slash = folder.rfind('/');
        folder = slash == std::string::npos ? std::string() : folder.substr(0, slash);
    }
}

// The folders `layer` builds on, directly or not.
std::set<std::string> below(const std::string &layer)
{
    std::set<std::string> reached;
    std::vector<std::string> pending = buildsOn.at(layer);
    while (!pending.empty()) {
        const std::string next = pending.back();
        pending.pop_back();
        if (reached.insert(next).second) {
            for (const std::string &further : buildsOn.at(next))
                pending.push_back(further);
        }
    }
    return reached;
}

std::vector<std::string> sourceFiles()
{
    std::vector<std::string> files;
    for (const auto &entry : fs::recursive_directory_iterator(sourceRoot())) {
        const std::string extension = entry.path().extension().string();
        if (entry.is_regular_file() && (extension == ".h" || extension == ".cpp"))
            files.push_back(fs::relative(entry.path(), sourceRoot()).generic_string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The header a line names in quotes after #include, if it does.
std::optional<std::string> quotedInclude(const std::string &line)
{
    std::size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line[at] != '#')
        return std::nullopt;
    at = line.find_first_not_of(" \t", at + 1);
    const std::string keyword = "include";
    if (at == std::string::npos || line.compare(at, keyword.size(), keyword) != 0)
        return std::nullopt;
    at = line.find_first_not_of(" \t", at + keyword.size());
    if (at == std::string::npos || line[at] != '"')
        return std::nullopt;
    const std::size_t end = line.find('"', at + 1);
    if (end == std::string::npos)
        return std::nullopt;
    return line.substr(at + 1, end - at - 1);
}

std::vector<Include> includesOf(const std::string &file)
{
    std::vector<Include> found;
    std::ifstream in(sourceRoot() / file);
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
        if (const std::optional<std::string> path = quotedInclude(text))
            found.push_back({file, line, *path});
    }
    return found;
}

std::string named(const std::string &layer)
{
    return layer.empty() ? std::string("src/") : layer;
}

std::string joined(const std::vector<std::string> &layers)
{
    std::string text;
    for (const std::string &layer : layers)
        text += (text.empty() ? "" : ", ") + named(layer);
    return text.empty() ? std::string("nothing") : text;
}

// What is wrong with the include, or nothing.
std::optional<std::string> broken(const Include &include)
{
    const std::string where =
        "src/" + include.file + ":" + std::to_string(include.line) + ": #include \"" + include.path + "\": ";
    const std::optional<std::string> from = layerOf(include.file);
    if (!from)
        return where + "the file's folder is in no layer of the table";
    // A header beside the file, named without its folder.
    if (include.path.find('/') == std::string::npos
        && fs::exists((sourceRoot() / include.file).parent_path() / include.path))
        return std::nullopt;
    if (!fs::exists(sourceRoot() / include.path))
        return std::nullopt; // not a header of src/ (a generated or a system one)
    const std::optional<std::string> to = layerOf(include.path);
    if (!to)
        return where + "its folder is in no layer of the table";
    if (*to == *from || below(*from).count(*to))
        return std::nullopt;
    const std::string lower =
        "(" + named(*from) + " builds on " + joined(buildsOn.at(*from)) + " and what they build on)";
    if (below(*to).count(*from))
        return where + named(*from) + " may not include " + *to
            + ", which builds on it: a lower layer never includes a higher one " + lower;
    return where + named(*from) + " may not include " + *to + ": neither builds on the other " + lower;
}

bool excepted(const Include &include)
{
    return std::any_of(exceptions.begin(), exceptions.end(), [&include](const Exception &exception) {
        return exception.file == include.file && exception.include == include.path;
    });
}

} // namespace

TEST(LayeringTest, EveryFolderOfTheCodeHasItsLayer)
{
    for (const std::string &file : sourceFiles())
        EXPECT_EQ(buildsOn.count(fs::path(file).parent_path().generic_string()), 1u)
            << "src/" << file << ": its folder is in no layer of the table";
    for (const auto &[layer, lower] : buildsOn) {
        EXPECT_TRUE(layer.empty() || fs::is_directory(sourceRoot() / layer)) << layer << " is no folder of src/";
        EXPECT_EQ(below(layer).count(layer), 0u) << layer << " builds on itself";
    }
}

TEST(LayeringTest, IncludesGoOnlyToTheLayersBelow)
{
    std::vector<std::string> failures;
    std::set<std::pair<std::string, std::string>> used;
    for (const std::string &file : sourceFiles()) {
        for (const Include &include : includesOf(file)) {
            const std::optional<std::string> failure = broken(include);
            if (!failure)
                continue;
            if (excepted(include))
                used.insert({include.file, include.path});
            else
                failures.push_back(*failure);
        }
    }
    for (const std::string &failure : failures)
        ADD_FAILURE() << failure;
    // An exception that no include needs any more goes from the table.
    for (const Exception &exception : exceptions)
        EXPECT_TRUE(used.count({exception.file, exception.include}))
            << "the exception for src/" << exception.file << " including \"" << exception.include
            << "\" is no longer needed";
}
