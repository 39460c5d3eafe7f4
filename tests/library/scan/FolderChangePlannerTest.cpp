/*
 * Checks how a list of changed paths becomes a plan of removals and rescans, without touching a
 * real disk. The planner sees the file system through callbacks, which the tests answer from sets
 * of paths, while the skip rule passed in is the real one. The first two tests go through Disk,
 * which hands over no folder test, and compare the plan or the questions that were asked. The last
 * test adds a folder test and checks which folders inside a root are to be scanned.
 */
#include <gtest/gtest.h>

#include <QHash>
#include <QSet>
#include <QStringList>

#include "library/scan/FolderChangePlanner.h"
#include "library/scan/SkipRules.h"
#include "support/QtPrinters.h"

namespace {

const QUuid kLib = QUuid::fromString(QStringLiteral("{11111111-1111-4111-8111-111111111111}"));
const QUuid kSub = QUuid::fromString(QStringLiteral("{22222222-2222-4222-8222-222222222222}"));
const QUuid kHiddenRoot = QUuid::fromString(QStringLiteral("{33333333-3333-4333-8333-333333333333}"));

// A path below /x/Lib/Sub lies in two roots at once, so one change can call for two rescans. The
// third root has a dot folder in its own path, above the root itself.
const QHash<QUuid, QString> kRoots = {
    {kLib, QStringLiteral("/x/Lib")},
    {kSub, QStringLiteral("/x/Lib/Sub")}, // nested in Lib
    {kHiddenRoot, QStringLiteral("/x/.stash/Notes")},
};

// A file system that holds exactly these paths; it remembers what it was asked.
struct Disk
{
    // Matched as exact strings and listed without a trailing slash: "/x/Lib/notes/" counts as
    // existing only if the planner strips the slash before it asks.
    QSet<QString> existing;
    QStringList asked;
    QStringList skipAsked;

    FolderChangePlan plan(const QStringList &changed)
    {
        return FolderChangePlanner::plan(
            changed, kRoots,
            [this](const QString &path) {
                asked.append(path);
                return existing.contains(path);
            },
            [this](const QString &path) {
                skipAsked.append(path);
                return SkipRules::pathContainsSkippedSegment(path);
            });
    }
};

} // namespace

TEST(FolderChangePlanner, PlansEachCaseOfTheTable)
{
    struct Case
    {
        const char *name;
        QStringList changed;
        QSet<QString> existing;
        FolderChangePlan expected;
    };
    // Existence decides between the two halves of a plan. In the last case a.pdf exists, so kLib
    // is rescanned; Sub/b.pdf and c are gone, so both are removals, and kSub is not rescanned
    // because nothing that changed in it still exists.
    const Case cases[] = {
        {"nothing changed", {}, {}, {}},
        {"a file of a nested root that exists rescans both roots",
         {"/x/Lib/Sub/f.pdf"},
         {"/x/Lib/Sub/f.pdf"},
         {{}, {kLib, kSub}}},
        {"a file of a nested root that is gone is removed once", {"/x/Lib/Sub/f.pdf"}, {}, {{"/x/Lib/Sub/f.pdf"}, {}}},
        {"the root itself, also with a trailing slash, is ignored", {"/x/Lib", "/x/Lib/"}, {"/x/Lib"}, {}},
        {"a folder with a trailing slash that exists rescans", {"/x/Lib/notes/"}, {"/x/Lib/notes"}, {{}, {kLib}}},
        {"a folder with a trailing slash that is gone is removed without the slash",
         {"/x/Lib/old/"},
         {},
         {{"/x/Lib/old"}, {}}},
        {"hidden files and anything below a hidden folder are ignored",
         {"/x/Lib/.DS_Store", "/x/Lib/.hidden/f.txt"},
         {},
         {}},
        {"a root below a dot folder sees none of its changes", {"/x/.stash/Notes/a.md"}, {"/x/.stash/Notes/a.md"}, {}},
        {"a path inside a skipped folder is ignored", {"/x/Lib/node_modules/p/index.js"}, {}, {}},
        {"a path outside every root, or one that only shares a root's prefix, is ignored",
         {"/y/f.pdf", "/x/Library/f.pdf", "/x/LibSub/g.pdf"},
         {"/y/f.pdf"},
         {}},
        {"the same path three times gives one entry",
         {"/x/Lib/gone.pdf", "/x/Lib/gone.pdf", "/x/Lib/gone.pdf"},
         {},
         {{"/x/Lib/gone.pdf"}, {}}},
        {"removals and rescans together",
         {"/x/Lib/a.pdf", "/x/Lib/Sub/b.pdf", "/x/Lib/c/"},
         {"/x/Lib/a.pdf"},
         {{"/x/Lib/Sub/b.pdf", "/x/Lib/c"}, {kLib}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new Disk for each case keeps the recorded questions apart. The folder scans of the
        // plan are not compared here.
        Disk disk{c.existing, {}, {}};
        const FolderChangePlan plan = disk.plan(c.changed);
        EXPECT_EQ(plan.removedPaths, c.expected.removedPaths);
        EXPECT_EQ(plan.rootsToRescan, c.expected.rootsToRescan);
    }
}

TEST(FolderChangePlanner, AsksTheTestsOnlyAboutPathsStillInQuestionAndEachOnce)
{
    Disk disk{{"/x/Lib/a.pdf"}, {}, {}};
    // Seven entries go in. The first three drop out before any question, the repeated a.pdf counts
    // once, and gone.pdf loses its slash, which leaves three paths for the skip test and, without
    // the node_modules one, two for the existence test.
    disk.plan({"/y/outside.pdf", "/x/Lib", "/x/Lib/.hidden.pdf", "/x/Lib/node_modules/m.js", "/x/Lib/a.pdf",
               "/x/Lib/a.pdf", "/x/Lib/gone.pdf/"});
    // The skip test comes before the existence test; ignored paths reach neither.
    EXPECT_EQ(disk.skipAsked, (QStringList{"/x/Lib/node_modules/m.js", "/x/Lib/a.pdf", "/x/Lib/gone.pdf"}));
    EXPECT_EQ(disk.asked, (QStringList{"/x/Lib/a.pdf", "/x/Lib/gone.pdf"}));
}

// With folders told apart from files, a root rescans only what covers its existing changes.
TEST(FolderChangePlanner, NamesTheFoldersToScanInsteadOfTheWholeRoot)
{
    using Scan = FolderChangePlan::FolderScan;
    struct Case
    {
        const char *name;
        QStringList changed;
        QSet<QString> files;
        QSet<QString> folders;
        QHash<QUuid, Scan> expected;
    };
    QStringList many;
    QSet<QString> manyFiles;
    // The bound is inclusive, so this makes kMaxFolderScans + 1 files, each in a folder of its
    // own: one folder more than may be listed singly.
    for (int i = 0; i <= FolderChangePlanner::kMaxFolderScans; ++i) {
        many.append(QStringLiteral("/x/Lib/f%1/a.pdf").arg(i));
        manyFiles.insert(many.last());
    }
    // The first list of a Scan names folders whose own files are scanned, the second names folders
    // scanned with everything below them. In the "new" case /x/Lib/new lands in the second list,
    // so new/deep and both files need no entry of their own.
    const Case cases[] = {
        {"a new file scans its folder, not the folders below it",
         {"/x/Lib/docs/a.pdf"},
         {"/x/Lib/docs/a.pdf"},
         {},
         {{kLib, Scan{{"/x/Lib/docs"}, {}}}}},
        {"a file right in the root scans the root's own files",
         {"/x/Lib/a.pdf"},
         {"/x/Lib/a.pdf"},
         {},
         {{kLib, Scan{{"/x/Lib"}, {}}}}},
        {"a folder that appeared scans its whole tree, and covers changes inside it",
         {"/x/Lib/new/", "/x/Lib/new/a.pdf", "/x/Lib/new/deep/b.pdf", "/x/Lib/new/deep/"},
         {"/x/Lib/new/a.pdf", "/x/Lib/new/deep/b.pdf"},
         {"/x/Lib/new", "/x/Lib/new/deep"},
         {{kLib, Scan{{}, {"/x/Lib/new"}}}}},
        {"a file of a nested root scans its folder in both roots",
         {"/x/Lib/Sub/f.pdf"},
         {"/x/Lib/Sub/f.pdf"},
         {},
         {{kLib, Scan{{"/x/Lib/Sub"}, {}}}, {kSub, Scan{{"/x/Lib/Sub"}, {}}}}},
        {"gone and ignored paths scan nothing", {"/x/Lib/gone.pdf", "/x/Lib/.hidden"}, {}, {}, {}},
        {"changes in too many folders scan the whole root", many, manyFiles, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const FolderChangePlan plan = FolderChangePlanner::plan(
            c.changed, kRoots,
            [&c](const QString &path) { return c.files.contains(path) || c.folders.contains(path); },
            [](const QString &path) { return SkipRules::pathContainsSkippedSegment(path); },
            [&c](const QString &path) { return c.folders.contains(path); });
        EXPECT_EQ(plan.folderScans, c.expected);
        // Every case that lists files has an existing one below /x/Lib, so kLib must be among the
        // roots even when single folders are named. The case of gone and ignored paths has no
        // files and is left out.
        if (!c.files.isEmpty()) {
            EXPECT_TRUE(plan.rootsToRescan.contains(kLib)) << "the roots to rescan stay as they were";
        }
    }
}
