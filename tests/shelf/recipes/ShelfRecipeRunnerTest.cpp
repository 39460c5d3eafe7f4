/*
 * Runs recipes from shelf items to finished outputs and checks the files on disk, the notice, and
 * what reached the clipboard and the desktop. A run first turns items into paths: an unnamed file
 * item keeps its own path, while texts, links and named files become files in the start folder of
 * the run's work folder. Steps then pass a list of paths along, and those that make work files put
 * them in step-1, step-2 and so on. The fixture clears the cache before each test, and its helpers
 * expect a single run's work folder there. The last test checks the naming rules without a run.
 */
#include <gtest/gtest.h>

#include "RecipeFixtures.h"
#include "platform/core/Executors.h"
#include "platform/core/Paths.h"
#include "platform/desktop/PasteboardMarker.h"
#include "platform/fs/Bookmark.h"
#include "shelf/export/ShelfExportBackend.h"
#include "shelf/recipes/RecipeCancelled.h"
#include "shelf/recipes/RecipeNames.h"
#include "shelf/recipes/ShelfRecipeRunner.h"
#include "support/FakeDesktopServices.h"
#include "support/FakeSystemClipboard.h"
#include "support/HeicWriter.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <zip.h>

using namespace RecipeFixtures;

namespace {

using Step = ShelfRecipeStep;
using Outcome = std::variant<ShelfRecipeResult, QString>;

// Uses the same dayStamp as the recipes, so expected names follow its format; the format itself is
// fixed by the RecipeNames test at the end.
QString today()
{
    return RecipeNames::dayStamp(QDateTime::currentDateTime());
}

// Keeps the order of the paths, so comparing names also checks that outputs follow the order of
// the items.
QStringList names(const QStringList &paths)
{
    QStringList list;
    for (const QString &path : paths)
        list.append(QFileInfo(path).fileName());
    return list;
}

// An archive that can't be opened gives an empty list, which then fails the caller's comparison.
QStringList zipEntries(const QString &path)
{
    QStringList entries;
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!archive)
        return entries;
    // The count is signed, since libzip reports errors as negative values, while the index is
    // unsigned, hence the cast. The names belong to the archive and are copied into strings before
    // it is closed.
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i)
        entries.append(QString::fromUtf8(zip_get_name(archive, static_cast<zip_uint64_t>(i), 0)));
    zip_close(archive);
    return entries;
}

// A clipboard that cancels the run when it is written to.
class CancellingClipboard : public FakeSystemClipboard
{
public:
    // Keeps the data first and raises the flag afterwards, so the copy is complete and the
    // cancellation falls within the step that is still running.
    void setMimeData(std::unique_ptr<QMimeData> data) override
    {
        FakeSystemClipboard::setMimeData(std::move(data));
        cancelled->store(true);
    }

    // The test hands this same pointer to run(), which is how a write to the clipboard cancels
    // that run.
    std::shared_ptr<std::atomic_bool> cancelled = std::make_shared<std::atomic_bool>(false);
};

class ShelfRecipeRunnerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // workFolder() expects exactly one folder here, so those left by earlier runs have to go.
        // It also lets a test check that a run made no folder at all.
        QDir(shelfCache()).removeRecursively();
    }

    static QString shelfCache() { return Paths::cacheDir() + QStringLiteral("/Shelf"); }

    QString file(const QString &name, const QByteArray &bytes = "data")
    {
        const QString path = dir.path() + QLatin1Char('/') + name;
        EXPECT_TRUE(write(path, bytes));
        return path;
    }

    // QImage::save picks the format from the ending of the name, so the name must have an image
    // ending such as .png or .jpg.
    QString photo(const QString &name)
    {
        QImage image(400, 300, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const QString path = dir.path() + QLatin1Char('/') + name;
        EXPECT_TRUE(image.save(path));
        return path;
    }

    // Without a flag the run can't be cancelled by the test. The environment is put together anew
    // for each call, so a clipboard swapped in before it is the one used.
    Outcome run(const QList<Step> &steps, const QList<ShelfItem> &items,
                std::shared_ptr<std::atomic_bool> cancelled = nullptr)
    {
        const ShelfRecipe recipe{QUuid::createUuid(), QStringLiteral("Test"), QStringLiteral("star"), steps};
        return outcome(ShelfRecipeRunner::run(recipe, items, environment(), std::move(cancelled)));
    }

    RecipeEnvironment environment() { return {services, *clipboard, desktop, executors.io()}; }

    // The one work folder the runs made.
    QString workFolder() const
    {
        const QStringList folders = QDir(shelfCache()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        // A failed EXPECT does not stop the helper, so the line below still has to handle an empty
        // list before it calls first().
        EXPECT_EQ(folders.size(), 1);
        return folders.isEmpty() ? QString() : shelfCache() + QLatin1Char('/') + folders.first();
    }

    // Sorted by name, so expected lists must be sorted too, whatever the order of the items. A
    // missing folder also gives an empty list, so an empty answer means no files and does not
    // prove that the folder exists.
    QStringList filesIn(const QString &sub) const
    {
        return QDir(workFolder() + QLatin1Char('/') + sub).entryList(QDir::Files, QDir::Name);
    }

    QTemporaryDir dir;
    // Has to come before services, which takes executors.io() when it is built.
    Executors executors;
    ShelfExportBackend services{executors.io()};
    FakeSystemClipboard ownClipboard;
    // A pointer, so that a test can put another clipboard in place of the fixture's own before it
    // calls run().
    FakeSystemClipboard *clipboard = &ownClipboard;
    FakeDesktopServices desktop;
};

// For runs that should succeed. An error text is reported as a test failure and an empty result
// returned, where std::get alone would throw and hide the message.
ShelfRecipeResult result(const Outcome &outcome)
{
    if (const auto *failure = std::get_if<QString>(&outcome)) {
        ADD_FAILURE() << failure->toStdString();
        return {};
    }
    return std::get<ShelfRecipeResult>(outcome);
}

// The counterpart of result() for runs that should fail. A run that succeeds gives "no error",
// which then does not match the expected message.
QString failure(const Outcome &outcome)
{
    const auto *text = std::get_if<QString>(&outcome);
    return text ? *text : QStringLiteral("no error");
}

} // namespace

TEST_F(ShelfRecipeRunnerTest, NoItemsFailWithoutMakingAWorkFolder)
{
    EXPECT_EQ(failure(run({Step::copyToClipboard()}, {})), QStringLiteral("There's nothing on the Shelf to process."));
    // SetUp removed this folder, so finding it here would mean that the run had written something
    // before it refused the empty list.
    EXPECT_FALSE(QFileInfo::exists(shelfCache()));
}

TEST_F(ShelfRecipeRunnerTest, PlainFilesPassThroughAndAreCounted)
{
    const QStringList paths{file(QStringLiteral("a.txt")), file(QStringLiteral("b.txt")), file(QStringLiteral("c.txt"))};
    QList<ShelfItem> items;
    for (const QString &path : paths)
        items.append(ShelfItem::file(path));
    // Without steps the outputs are the user's own paths in the order of the items. Nothing is
    // copied, so the start folder is made but stays empty.
    EXPECT_EQ(result(run({}, items)), (ShelfRecipeResult{paths, QStringLiteral("3 files ready")}));
    EXPECT_TRUE(QDir(workFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot) == QStringList{"start"});
    EXPECT_TRUE(filesIn(QStringLiteral("start")).isEmpty());
    EXPECT_EQ(result(run({}, {items.first()})).message, QStringLiteral("1 file ready"));
}

TEST_F(ShelfRecipeRunnerTest, ItemsBecomeFilesUnderSafeNames)
{
    const QString jpeg = file(QStringLiteral("x.jpg"), "jpeg bytes");
    const QList<ShelfItem> items{
        ShelfItem::text(QStringLiteral("Meeting notes for Monday and Tuesday")),
        ShelfItem::text(QStringLiteral("Meeting notes for Monday and Tuesday again")),
        ShelfItem::text(QStringLiteral("t"), QStringLiteral("a/b: c")),
        ShelfItem::text(QStringLiteral("Fallback words"), QStringLiteral(" . . ")),
        ShelfItem::link(QUrl(QStringLiteral("about:blank"))),
        ShelfItem::link(QUrl(QStringLiteral("https://www.example.com/page"))),
        ShelfItem::link(QUrl(QStringLiteral("https://example.com/")), QStringLiteral("../Docs")),
        ShelfItem::file(jpeg, QStringLiteral("photo.png")),
        ShelfItem::file(jpeg, QStringLiteral("Report.final")),
        ShelfItem::file(jpeg, QStringLiteral("Holiday")),
        ShelfItem::file(jpeg, QStringLiteral("../../x")),
        ShelfItem::file(jpeg, QStringLiteral("Report 1/2")),
        ShelfItem::file(jpeg, QStringLiteral("...")),
    };
    const ShelfRecipeResult made = result(run({}, items));
    // Slashes and colons become dashes and outer dots are dropped: ../Docs turns into ..-Docs and
    // then -Docs, and ../../x into -..-x. A named file keeps its real ending, so photo.png and
    // Report.final both come out as .jpg. The name ... leaves nothing, so the file's own base name
    // x is used.
    EXPECT_EQ(names(made.outputs),
              (QStringList{"Meeting notes for Monday and Tuesday.txt", "Meeting notes for Monday and Tuesday 2.txt", "a-b- c.txt",
                           "Fallback words.txt", "Link.webloc", "example.com.webloc", "-Docs.webloc", "photo.jpg",
                           "Report.jpg", "Holiday.jpg", "-..-x.jpg", "Report 1-2.jpg", "x.jpg"}));
    // Whatever slashes or dots a name holds, its file must lie directly in the start folder.
    for (const QString &path : made.outputs)
        EXPECT_EQ(QFileInfo(path).absolutePath(), workFolder() + QStringLiteral("/start")) << path.toStdString();
    EXPECT_EQ(read(made.outputs.at(0)), QByteArray("Meeting notes for Monday and Tuesday"));
    EXPECT_TRUE(read(made.outputs.at(5)).contains("<string>https://www.example.com/page</string>"));
    EXPECT_EQ(read(made.outputs.at(7)), QByteArray("jpeg bytes"));
    // Six items share this one source, so they have to be copied. A move by the first would leave
    // the others without a file.
    EXPECT_EQ(read(jpeg), QByteArray("jpeg bytes"));
}

TEST_F(ShelfRecipeRunnerTest, RenameMovesTheRunsOwnFilesAndCopiesTheUsers)
{
    const QStringList paths{file(QStringLiteral("a.txt")), file(QStringLiteral("b.pdf")), file(QStringLiteral("c"))};
    QList<ShelfItem> items;
    for (const QString &path : paths)
        items.append(ShelfItem::file(path));
    items.append(ShelfItem::text(QStringLiteral("note")));

    // {n} counts from 1 in the order of the items, and each file keeps its ending, so c, which has
    // none, becomes a bare 3. The second pattern has nothing left once its dots are dropped, so
    // the base names from the first step stay.
    const ShelfRecipeResult renamed = result(run({Step::rename(QStringLiteral("{n}")), Step::rename(QStringLiteral("..."))}, items));
    EXPECT_EQ(names(renamed.outputs), (QStringList{"1.txt", "2.pdf", "3", "4.txt"}));
    for (const QString &path : paths)
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    // Step 1 copied the user's files and moved the note; step 2 moved all four of its own.
    EXPECT_TRUE(filesIn(QStringLiteral("start")).isEmpty());
    EXPECT_TRUE(filesIn(QStringLiteral("step-1")).isEmpty());
    EXPECT_EQ(filesIn(QStringLiteral("step-2")), (QStringList{"1.txt", "2.pdf", "3", "4.txt"}));
    EXPECT_EQ(renamed.message, QStringLiteral("4 files ready"));
}

TEST_F(ShelfRecipeRunnerTest, EmailReadyZipsShrunkPhotosAndThePdf)
{
    const QList<ShelfItem> items{ShelfItem::file(photo(QStringLiteral("one.png"))),
                                 ShelfItem::file(photo(QStringLiteral("two.jpg"))),
                                 ShelfItem::file(photo(QStringLiteral("three.png"))),
                                 ShelfItem::file(file(QStringLiteral("doc.pdf"), "%PDF-1.4"))};
    const ShelfRecipeResult zipped = result(run(ShelfRecipe::examples().at(0).steps, items));
    EXPECT_EQ(zipped.message, QStringLiteral("Zipped 4 files"));
    ASSERT_EQ(zipped.outputs.size(), 1);
    const QString archiveName = QStringLiteral("Photos ") + today() + QStringLiteral(".zip");
    EXPECT_EQ(zipped.outputs.first(), workFolder() + QStringLiteral("/step-2/") + archiveName);
    // The resize turns the png photos into jpg files. The pdf has no picture to shrink but is
    // placed beside them, so this folder holds all four files.
    EXPECT_EQ(filesIn(QStringLiteral("step-1")), (QStringList{"doc.pdf", "one.jpg", "three.jpg", "two.jpg"}));
    QStringList entries = zipEntries(zipped.outputs.first());
    // Sorted because the order inside the archive is not what is tested. The entry for the folder
    // itself comes first, as its name is the beginning of the others.
    entries.sort();
    const QString inside = QStringLiteral("Photos ") + today() + QLatin1Char('/');
    EXPECT_EQ(entries, (QStringList{inside, inside + "doc.pdf", inside + "one.jpg", inside + "three.jpg", inside + "two.jpg"}));

    // Followed by a reveal, the zip's notice stays; followed by a rename, the count returns.
    desktop.calls.clear();
    QDir(shelfCache()).removeRecursively();
    // An empty zip name becomes Shelf and the day. The reveal is given the archive from the step
    // before it, not the shelf's item, and passes the outputs on as they are.
    const ShelfRecipeResult revealed = result(run({Step::zip(QString()), Step::revealInFinder()}, {items.first()}));
    EXPECT_EQ(revealed.message, QStringLiteral("Zipped 1 file"));
    EXPECT_EQ(names(revealed.outputs), QStringList{QStringLiteral("Shelf ") + today() + QStringLiteral(".zip")});
    EXPECT_EQ(desktop.calls, QStringList{QStringLiteral("revealed [") + revealed.outputs.first() + QLatin1Char(']')});
    EXPECT_EQ(result(run({Step::zip(QStringLiteral("x")), Step::rename(QStringLiteral("y"))}, {items.first()})).message,
              QStringLiteral("1 file ready"));
}

TEST_F(ShelfRecipeRunnerTest, WebImagesTurnsAHeicIntoANamedJpeg)
{
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(Qt::darkRed);
    const QString heic = dir.path() + QStringLiteral("/IMG_1.heic");
    // Writing the input needs an encoder that may be absent. Without the file there is nothing to
    // run, so the test is skipped and does not fail.
    if (!HeicWriter::write(image, heic))
        GTEST_SKIP() << "no HEVC encoder here";
    // The web resize turns the picture into a jpg under step-1. The rename then extends the base
    // IMG_1 to IMG_1-web, keeps the new ending and moves the file to step-2.
    const ShelfRecipeResult web = result(run(ShelfRecipe::examples().at(1).steps, {ShelfItem::file(heic)}));
    EXPECT_EQ(web, (ShelfRecipeResult{{workFolder() + QStringLiteral("/step-2/IMG_1-web.jpg")}, QStringLiteral("1 file ready")}));
    EXPECT_TRUE(filesIn(QStringLiteral("step-1")).isEmpty()); // moved, not copied
    EXPECT_FALSE(QImage(web.outputs.first()).isNull());
}

TEST_F(ShelfRecipeRunnerTest, ConvertLeavesOtherFilesWhereTheyAre)
{
    const QString jpeg = photo(QStringLiteral("p.jpg"));
    const QString pdf = file(QStringLiteral("d.pdf"), "%PDF-1.4");
    const ShelfRecipeResult converted =
        result(run({Step::convert(ShelfImageFormat::png)}, {ShelfItem::file(jpeg), ShelfItem::file(pdf)}));
    // The pdf passes through with its original path and keeps its place in the order, so one list
    // can mix work files with the user's own. A later step has to tell them apart: the user's
    // files may be copied but not moved.
    EXPECT_EQ(converted.outputs, (QStringList{workFolder() + QStringLiteral("/step-1/p.png"), pdf}));
    // The preset is looked up even though the one item is a pdf, so a missing preset fails the
    // step whatever the files are.
    EXPECT_EQ(failure(run({Step::resize(QStringLiteral("gone"))}, {ShelfItem::file(pdf)})),
              QStringLiteral("The size preset \u201Cgone\u201D no longer exists. Edit the action to pick another."));
}

TEST_F(ShelfRecipeRunnerTest, SaveCopiesUnderFreeNamesOrFailsForAMissingFolder)
{
    const QString target = dir.path() + QStringLiteral("/Desktop");
    ASSERT_TRUE(QDir().mkpath(target));
    // The step holds a bookmark and not a path. The folder is made first so that the bookmark has
    // something to refer to.
    const Step save = Step::saveToFolder(*Bookmark::create(target), QStringLiteral("Desktop"));
    const QList<ShelfItem> items{ShelfItem::file(file(QStringLiteral("a.txt"))), ShelfItem::text(QStringLiteral("b"))};

    EXPECT_EQ(result(run({save}, items)),
              (ShelfRecipeResult{{target + "/a.txt", target + "/b.txt"}, QStringLiteral("Saved 2 files to Desktop")}));
    // The first save left a.txt and b.txt in the folder, so the same items now get the next free
    // names with a 2.
    EXPECT_EQ(result(run({save}, items)).outputs, (QStringList{target + "/a 2.txt", target + "/b 2.txt"}));
    // Access to the folder is opened for a save and has to be closed again. A count above 0 would
    // mean that one of the two runs kept it open.
    EXPECT_EQ(Bookmark::openAccessCount(target), 0);

    // With the folder gone the bookmark leads nowhere. The message can still name it, because the
    // step carries the display name on its own.
    ASSERT_TRUE(QDir(target).removeRecursively());
    EXPECT_EQ(failure(run({save}, items)),
              QStringLiteral("The folder \u201CDesktop\u201D is no longer available. Edit the action to choose it again."));
}

TEST_F(ShelfRecipeRunnerTest, AFailingStepStopsTheRunAndKeepsWhatWasWritten)
{
    const QString target = dir.path() + QStringLiteral("/Out");
    ASSERT_TRUE(QDir().mkpath(target));
    // The third of four steps fails. The files of the two before it stay, as nothing is rolled
    // back, and the copy after it is not reached, so the clipboard counts no write.
    const QList<Step> steps{Step::rename(QStringLiteral("{name}-x")),
                            Step::saveToFolder(*Bookmark::create(target), QStringLiteral("Out")),
                            Step::runScript(QStringLiteral("missing.sh")), Step::copyToClipboard()};
    EXPECT_EQ(failure(run(steps, {ShelfItem::file(file(QStringLiteral("a.txt")))})),
              QStringLiteral("The script \u201Cmissing.sh\u201D wasn't found in the Scripts folder."));
    EXPECT_EQ(filesIn(QStringLiteral("step-1")), QStringList{"a-x.txt"});
    EXPECT_EQ(QDir(target).entryList(QDir::Files), QStringList{"a-x.txt"});
    // The save had finished before the script step failed, and its access to the folder must be
    // closed in a failed run too.
    EXPECT_EQ(Bookmark::openAccessCount(target), 0);
    EXPECT_EQ(ownClipboard.writes, 0);
}

TEST_F(ShelfRecipeRunnerTest, CopyMarksTheClipboardAsTheAppsOwn)
{
    const QStringList paths{file(QStringLiteral("a.txt")), file(QStringLiteral("b.txt")), file(QStringLiteral("c.txt"))};
    QList<ShelfItem> items;
    for (const QString &path : paths)
        items.append(ShelfItem::file(path));
    EXPECT_EQ(result(run({Step::copyToClipboard()}, items)).message, QStringLiteral("Copied 3 files"));
    const QMimeData *data = ownClipboard.mimeData();
    // Fatal, because the checks below go through this pointer.
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->hasFormat(PasteboardMarker::type()));
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls.append(QUrl::fromLocalFile(path));
    // The files are offered in two forms, as URLs and as text with one path per line, and both
    // keep the order of the items.
    EXPECT_EQ(data->urls(), urls);
    EXPECT_EQ(data->text(), paths.join(QLatin1Char('\n')));
}

TEST_F(ShelfRecipeRunnerTest, CancellationIsNoticedOnlyBetweenSteps)
{
    CancellingClipboard cancelling;
    // Points at a local of this test, so no run may go on after the test body ends.
    clipboard = &cancelling;
    const QList<ShelfItem> items{ShelfItem::file(file(QStringLiteral("a.txt")))};
    // Cancelled during its last step, the run completes.
    EXPECT_EQ(result(run({Step::revealInFinder(), Step::copyToClipboard()}, items, cancelling.cancelled)).message,
              QStringLiteral("Copied 1 file"));
    // The copy in the first run left the flag raised, and the next run would begin already
    // cancelled.
    cancelling.cancelled->store(false);
    // The same two steps the other way round. The flag now goes up in the first step and is
    // noticed before the second, so the reveal does not happen and the one call counted below
    // comes from the first run.
    EXPECT_EQ(failure(run({Step::copyToClipboard(), Step::revealInFinder()}, items, cancelling.cancelled)),
              QString::fromUtf8(RecipeCancelled().what()));
    EXPECT_EQ(desktop.calls.size(), 1);
}

// Quitting shuts the pools down under a run: the run ends as cancelled at once, rather than
// waiting for work that never comes or reading a result that was never made.
TEST_F(ShelfRecipeRunnerTest, ARunWhosePoolHasShutDownEndsAsCancelled)
{
    const QList<ShelfItem> items{ShelfItem::file(file(QStringLiteral("a.txt")))};
    executors.shutDown();
    // Compared with the exception's own text and not a literal, so the wording can change without
    // breaking the test.
    EXPECT_EQ(failure(run({Step::copyToClipboard()}, items)), QString::fromUtf8(RecipeCancelled().what()));
    EXPECT_FALSE(clipboard->mimeData());
}

TEST(RecipeNames, Rules)
{
    // Half past eleven at night in UTC is 08:30 the next day in Tokyo, nine hours ahead. The stamp
    // follows the zone passed in, so the same moment gives the 17th or the 18th.
    const QDateTime date(QDate(2024, 5, 17), QTime(23, 30), QTimeZone::utc());
    const QTimeZone utc = QTimeZone::utc();
    EXPECT_EQ(RecipeNames::dayStamp(date, utc), QStringLiteral("2024-05-17"));
    EXPECT_EQ(RecipeNames::dayStamp(date, QTimeZone("Asia/Tokyo")), QStringLiteral("2024-05-18"));
    // Outer blanks go first and outer dots after them, and blanks that the dots had covered stay:
    // ". a ." becomes " a ". If nothing but blanks is left, the result is empty, as for " . . ".
    const struct
    {
        const char *in;
        const char *out;
    } sanitized[] = {{" .a. ", "a"}, {". a .", " a "}, {"a/b: c", "a-b- c"}, {"\n x \t", "x"}, {"..", ""}, {" . . ", ""}};
    for (const auto &each : sanitized)
        EXPECT_EQ(RecipeNames::sanitize(QString::fromUtf8(each.in)), QString::fromUtf8(each.out)) << each.in;
    EXPECT_EQ(RecipeNames::expand(QStringLiteral("{name}-{n}-{date}"), QStringLiteral("IMG_1"), 3, date, utc),
              QStringLiteral("IMG_1-3-2024-05-17"));
    // Placeholders are matched by case, so {N} stays as it is. The colon from the name and the
    // slash from the pattern both become dashes, giving a-b-{N}.
    EXPECT_EQ(RecipeNames::expand(QStringLiteral("{name}/{N}"), QStringLiteral("a:b"), 1, date, utc),
              QStringLiteral("a-b-{N}"));
    EXPECT_EQ(RecipeNames::zipName(QString(), date, utc), QStringLiteral("Shelf 2024-05-17"));
    EXPECT_EQ(RecipeNames::zipName(QStringLiteral("Photos {date}"), date, utc), QStringLiteral("Photos 2024-05-17"));
    // The pattern comes down to nothing, so the original base is returned and a file never ends up
    // without a name.
    EXPECT_EQ(RecipeNames::renamedBase(QStringLiteral("..."), QStringLiteral("orig"), 1, date, utc), QStringLiteral("orig"));
    EXPECT_EQ(RecipeNames::fileCount(1), QStringLiteral("1 file"));
    // The singular is for exactly one, so zero takes the plural form.
    EXPECT_EQ(RecipeNames::fileCount(0), QStringLiteral("0 files"));
}
