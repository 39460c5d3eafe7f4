/*
 * Runs two path functions over tables of inputs and expected results. Both work on the text alone,
 * so none of these paths has to exist. Trailing slashes are dropped before the last component is
 * taken, and the extension is then looked for in that component only.
 */
#include <gtest/gtest.h>

#include <QString>

#include "platform/core/PathRules.h"
#include "support/QtPrinters.h"

TEST(PathRules, PathExtensionIsTheTextAfterTheLastDotOfTheLastComponent)
{
    const struct
    {
        const char *path;
        const char *extension;
    } cases[] = {
        {"report.pdf", "pdf"},
        {"Photo.JPEG", "JPEG"}, // case kept
        {"archive.tar.gz", "gz"},
        {"/home/me/Downloads/a.b.c", "c"},
        {"/home/me/folder.d/", "d"}, // trailing slash ignored
        {"/home/me/folder.d//", "d"},
        {"noext", ""},
        {".bashrc", ""}, // a leading dot starts a hidden name
        {"/home/me/.config", ""},
        {".hidden.txt", "txt"},
        {"name.", ""},
        {"..", ""},
        {".", ""},
        {"..weird", "weird"},
        {"/a.dir/file", ""}, // dots in a parent don't count
        {"/", ""},
        {"", ""},
        {"Résumé.páges", "páges"},
        {"space .ext", "ext"},
    };
    // Both columns are decoded as UTF-8 because one row has accented letters; the path is printed
    // on failure to show which row it was.
    for (const auto &c : cases)
        EXPECT_EQ(PathRules::pathExtension(QString::fromUtf8(c.path)), QString::fromUtf8(c.extension)) << c.path;
}

TEST(PathRules, LastComponentIgnoresTrailingSlashes)
{
    const struct
    {
        const char *path;
        const char *component;
    } cases[] = {
        {"/home/me/file.txt", "file.txt"},
        {"/home/me/", "me"},
        {"/home/me///", "me"},
        {"file", "file"},
        {"/", "/"},
        {"///", "/"},
        {"", ""},
        {"a/b", "b"},
    };
    // A path of slashes alone keeps one slash as its component, while an empty path stays empty.
    for (const auto &c : cases)
        EXPECT_EQ(PathRules::lastComponent(QString::fromUtf8(c.path)), QString::fromUtf8(c.component)) << c.path;
}
