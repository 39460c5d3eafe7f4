/*
 * Drives a ShelfStore through exporting, estimating, saving and emailing, with the real export
 * backend on a thread pool and fakes for the desktop and the folder chooser. Each fixture test
 * gets a new store and a temporary folder, puts items on the shelf, then either runs one task to
 * its end with waitFor or lets the event loop turn until the estimates have settled. What a test
 * checks is the state left in the store (phase, results, error message, estimates) and the files
 * on disk. Exports are written under the application's cache directory, not in the temporary
 * folder, so that place is shared between tests. The last two tests need no store and check the
 * static naming functions by themselves.
 */
#include <gtest/gtest.h>

#include "ExportFixtures.h"
#include "platform/core/Executors.h"
#include "platform/core/Paths.h"
#include "shelf/export/ShelfExportBackend.h"
#include "shelf/export/ShelfExportService.h"
#include "shelf/model/ShelfExportError.h"
#include "shelf/model/ShelfServices.h"
#include "shelf/model/ShelfShareError.h"
#include "shelf/model/ShelfStore.h"
#include "support/FakeDesktopServices.h"
#include "support/FakeFolderChooser.h"
#include "support/Fifo.h"
#include "support/Promptly.h"
#include "support/QtPrinters.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimeZone>

#include <stdexcept>

using namespace ExportFixtures;

namespace {

// Estimates answered at once: a folder's fails, and every file's while `failAll` is set.
class InstantEstimates : public ShelfServices
{
public:
    // Read again on each call to estimate, so a test can flip it between two refreshes and tell by
    // the outcome which of them an answer belongs to.
    bool failAll = false;

    // Runs on the caller's thread and never suspends, so an answer is ready as soon as the task is
    // created. That makes many answers arrive within one turn of the event loop, which the thread
    // pool couldn't guarantee.
    QCoro::Task<std::optional<ExportEstimate>> estimate(QString path, ExportPreset preset,
                                                        std::shared_ptr<std::atomic_bool>) override
    {
        // The body is a coroutine because of the co_return below, so this exception is kept in the
        // task and comes out where the task is awaited, not at the call.
        if (failAll || QFileInfo(path).isDir())
            throw ShelfExportError(ShelfExportError::Kind::unreadable, QFileInfo(path).fileName());
        co_return ExportEstimate{100, preset.maxPixel.value_or(1), std::nullopt, QStringLiteral("bin"), false};
    }
    // With no co_return in it, this is a plain function: the exception leaves at the call itself.
    // The estimate tests using this class need none of the functions that throw this way.
    QCoro::Task<QString> prepare(QString, ExportPreset, QString) override { throw std::runtime_error("unused"); }
    QCoro::Task<QString> zip(QStringList, QString, QString) override { throw std::runtime_error("unused"); }
    QString makeOutputDirectory() override { throw std::runtime_error("unused"); }
    QCoro::Task<> copy(QString, QString) override { throw std::runtime_error("unused"); }
    QCoro::Task<ExtractedText> extractText(QStringList) override { co_return ExtractedText{}; }
};

// Gives each test a store wired to its helpers. The store gets plain pointers to them, so they
// have to outlive it.
class ShelfStoreExportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The services are set before a test adds anything, because adding a file already starts
        // its estimate.
        shelf = std::make_unique<ShelfStore>(QUuid::createUuid(), QStringLiteral("Shelf"), ShelfColor::graphite,
                                             ShelfKind::regular(), false, std::nullopt);
        shelf->setServices(&backend);
        shelf->setDesktopServices(&desktop);
        shelf->setFolderChooser(&chooser);
    }

    // Writes the bytes under the temporary folder and returns the full path. The name may hold
    // subfolders, as in "src/one.txt"; they are created first. A failed write marks the test as
    // failed but doesn't stop it.
    QString file(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.path() + QLatin1Char('/') + name;
        QDir().mkpath(QFileInfo(path).path());
        EXPECT_TRUE(write(path, bytes));
        return path;
    }

    // The content is JPEG whatever extension the name has, so "trip.jpeg" or a custom
    // "Holiday.png" still stands for a JPEG source.
    QString photo(const QString &name, int width = 400, int height = 300)
    {
        return file(name, encoded(halves(width, height), "JPEG"));
    }

    // Runs an event loop until the export has finished, so results, phase and error can be read
    // right after the call.
    void exportNow() { QCoro::waitFor(shelf->exportItems()); }

    // Waits until the estimates of the file items are in or failed, and the pool is idle.
    void settle()
    {
        // waitForDone(0) only asks whether the pool is idle and doesn't block, which leaves the
        // event loop free to deliver the answers that estimatesSettled depends on. Gives up after
        // 12 seconds.
        EXPECT_TRUE(QTest::qWaitFor([&] { return shelf->estimatesSettled() && executors.io().waitForDone(0); }, 12000));
        // Blocks until no job is running, also when the wait above gave up, so that nothing is
        // still being posted while the queue is drained below.
        executors.io().waitForDone();
        // What the pool's last jobs posted back.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    // File names in the order of the results, which the tests compare with the order of the items
    // on the shelf.
    QStringList resultNames() const
    {
        QStringList names;
        for (const QUrl &url : shelf->results())
            names.append(url.fileName());
        return names;
    }

    // Needs at least one result, since first() on an empty list is not allowed. The tests call it
    // after asserting that the export reached the ready phase.
    QString outputFolder() const { return QFileInfo(shelf->results().first().toLocalFile()).path(); }

    // Counts the folders whose names contain a hyphen. The fixture doesn't empty the cache
    // directory, so the number means something only when compared with an earlier count.
    int exportFolders() const
    {
        return static_cast<int>(QDir(Paths::cacheDir() + QStringLiteral("/Shelf"))
                                    .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                                    .filter(QStringLiteral("-"))
                                    .size());
    }

    // Members are destroyed in reverse order: the store goes first, then the backend, then the
    // executors whose pool the backend uses, and the temporary folder last. Moving a declaration
    // could leave the store or the backend pointing at something already gone.
    QTemporaryDir dir;
    FakeDesktopServices desktop;
    FakeFolderChooser chooser;
    Executors executors;
    ShelfExportBackend backend{executors.io()};
    std::unique_ptr<ShelfStore> shelf;
};

} // namespace

TEST_F(ShelfStoreExportTest, EmptyShelfExportsNothing)
{
    // An unchanged count shows that an empty export doesn't even leave an empty folder behind.
    const int before = exportFolders();
    exportNow();
    EXPECT_EQ(exportFolders(), before);
    EXPECT_EQ(shelf->phase(), ShelfStore::Phase::collecting());
}

TEST_F(ShelfStoreExportTest, WritesEveryKindOfItem)
{
    const QString image = photo(QStringLiteral("trip.jpeg"));
    // The custom name says PNG but the output is a JPEG, so the result is "Holiday.jpg": the
    // name's own extension gives way to that of the output.
    ShelfItem named = ShelfItem::file(photo(QStringLiteral("other/IMG_2.jpg")), QStringLiteral("Holiday.png"));
    shelf->add({ShelfItem::file(image), named,
                ShelfItem::link(QUrl(QStringLiteral("https://www.example.com/a?b=1&c=2"))),
                ShelfItem::link(QUrl(QStringLiteral("https://www.example.com/other"))),
                ShelfItem::link(QUrl(QStringLiteral("file:///"))),
                ShelfItem::text(QStringLiteral("  Meeting notes: plan/the \"big\" launch today ok\nsecond line")),
                ShelfItem::text(QStringLiteral("..."))});
    exportNow();
    ASSERT_EQ(shelf->phase(), ShelfStore::Phase::ready()) << shelf->errorMessage().value_or(QString()).toStdString();
    EXPECT_EQ(
        resultNames(),
        (QStringList{QStringLiteral("trip.jpg"), QStringLiteral("Holiday.jpg"), QStringLiteral("example.com.webloc"),
                     QStringLiteral("example.com 2.webloc"), QStringLiteral("Link.webloc"),
                     QStringLiteral("Meeting notes planthe big launch today.txt"), QStringLiteral("Text.txt")}));
    // The ampersand in the query has to be written as &amp; or the property list would not be
    // valid XML.
    EXPECT_EQ(read(shelf->results()[2].toLocalFile()),
              QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                         "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                         "<plist version=\"1.0\">\n<dict>\n\t<key>URL</key>\n"
                         "\t<string>https://www.example.com/a?b=1&amp;c=2</string>\n</dict>\n</plist>\n"));
    // Only the file name is trimmed and shortened. The content keeps its leading spaces, the
    // forbidden characters and the second line.
    EXPECT_EQ(read(shelf->results()[5].toLocalFile()),
              QByteArray("  Meeting notes: plan/the \"big\" launch today ok\nsecond line"));
    EXPECT_TRUE(outputFolder().startsWith(Paths::cacheDir() + QStringLiteral("/Shelf/")));
}

TEST_F(ShelfStoreExportTest, ZipOnlyForTwoOrMoreOutputs)
{
    shelf->setZipResults(true);
    shelf->add({ShelfItem::file(photo(QStringLiteral("solo.jpg")))});
    exportNow();
    // The zip setting is on, but a single output is handed over as it is.
    EXPECT_EQ(resultNames(), QStringList{QStringLiteral("solo.jpg")});

    // solo.jpg is still on the shelf, so this second export has two outputs and now gives one
    // archive in place of both.
    shelf->add({ShelfItem::link(QUrl(QStringLiteral("https://kavvo.app")))});
    exportNow();
    ASSERT_EQ(shelf->results().size(), 1);
    const QString archive = shelf->results()[0].toLocalFile();
    const QString name = QFileInfo(archive).completeBaseName();
    EXPECT_TRUE(name.startsWith(QStringLiteral("Shelf "))) << name.toStdString();
    EXPECT_TRUE(archive.endsWith(QStringLiteral(".zip")));
    // The archive holds one top folder named like the archive itself, so unpacking it doesn't
    // scatter files. The expected entries are in name order, not shelf order: the link was added
    // last but comes first.
    EXPECT_EQ(zipEntries(archive),
              (QStringList{name + QLatin1Char('/'), name + QStringLiteral("/kavvo.app.webloc"),
                           name + QStringLiteral("/solo.jpg")}));
}

TEST_F(ShelfStoreExportTest, FailureMidExportKeepsEarlierOutputs)
{
    shelf->showResults({QUrl::fromLocalFile(QStringLiteral("/earlier/result.jpg"))});
    // The broken image sits between two good ones, so the test can tell what was written before
    // the failure from what would have come after it.
    shelf->add({ShelfItem::file(photo(QStringLiteral("first.jpg"))),
                ShelfItem::file(file(QStringLiteral("bad.jpg"), jpegClaiming(60000, 60000))),
                ShelfItem::file(photo(QStringLiteral("third.jpg")))});
    // Set again after the add, so the earlier result is certain to be in place when the export
    // starts.
    shelf->showResults({QUrl::fromLocalFile(QStringLiteral("/earlier/result.jpg"))});
    exportNow();
    EXPECT_EQ(shelf->phase(), ShelfStore::Phase::collecting());
    EXPECT_EQ(shelf->errorMessage(), QStringLiteral("Couldn't read \"bad.jpg\"."));
    EXPECT_EQ(shelf->results(), QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/earlier/result.jpg"))});

    // The newest export folder holds the first output only.
    QDir shelves(Paths::cacheDir() + QStringLiteral("/Shelf"));
    const QFileInfoList folders = shelves.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Time);
    bool found = false;
    for (const QFileInfo &folder : folders) {
        // The whole list has to match, so a folder that also held third.jpg wouldn't count. This
        // shows that the export stopped at the bad file.
        if (QDir(folder.filePath()).entryList(QDir::Files) == QStringList{QStringLiteral("first.jpg")})
            found = true;
    }
    EXPECT_TRUE(found);
}

TEST_F(ShelfStoreExportTest, HostileCustomNamesStayInTheFolder)
{
    // A custom name passes through milder rules than one derived from a text: slashes, line breaks
    // and NUL are dropped, but the quotation mark and the leading dots stay. Without its slashes,
    // "../../escape" is just an odd file name and can't lead out of the folder.
    ShelfItem text = ShelfItem::text(QStringLiteral("body"), QStringLiteral("../../escape\"d\nname"));
    ShelfItem link = ShelfItem::link(QUrl(QStringLiteral("https://a.com")), QStringLiteral("/etc/passwd"));
    ShelfItem image = ShelfItem::file(photo(QStringLiteral("p.jpg")), QStringLiteral("../up.jpg"));
    ShelfItem nul = ShelfItem::text(QStringLiteral("x"), QString(QStringLiteral("a")) + QChar(0) + QStringLiteral("b"));
    shelf->add({text, link, image, nul});
    exportNow();
    ASSERT_EQ(shelf->phase(), ShelfStore::Phase::ready()) << shelf->errorMessage().value_or(QString()).toStdString();
    const QString folder = outputFolder();
    // Compares the parent folder of each result, because a name that still held a separator would
    // show up there and not in the file name.
    for (const QUrl &url : shelf->results())
        EXPECT_EQ(QFileInfo(url.toLocalFile()).path(), folder) << url.toLocalFile().toStdString();
    EXPECT_EQ(resultNames(),
              (QStringList{QStringLiteral("....escape\"dname.txt"), QStringLiteral("etcpasswd.webloc"),
                           QStringLiteral("..up.jpg"), QStringLiteral("ab.txt")}));
}

TEST_F(ShelfStoreExportTest, EstimatesFollowThePreset)
{
    const QString a = photo(QStringLiteral("a.jpg"), 3000, 2000);
    // One item for each outcome: the photo gets an estimate, the folder's fails, and the text
    // isn't estimated at all. That is why the checks below find one estimate and one failure for
    // three items.
    shelf->add({ShelfItem::file(a), ShelfItem::file(dir.path()), ShelfItem::text(QStringLiteral("t"))});
    settle();
    // Settled means that each file has an answer, be it a failure; complete also requires that
    // none failed.
    EXPECT_FALSE(shelf->estimatesComplete()) << "the folder's estimate failed";
    EXPECT_TRUE(shelf->estimatesSettled());
    EXPECT_EQ(shelf->failedEstimates().size(), 1);
    EXPECT_EQ(shelf->totalOriginalBytes(), QFileInfo(a).size());
    EXPECT_GT(shelf->totalOutputBytes(), 0);
    // The longer side is reduced to 2048 and the other follows: 2000 * 2048 / 3000 = 1365.33,
    // rounded to 1365.
    EXPECT_EQ(shelf->estimates().value(shelf->items()[0].id).outputPixelSize, QSizeF(2048, 1365));

    // The same preset changes nothing; another one empties the map at once.
    shelf->setPreset(ExportPreset::email());
    EXPECT_EQ(shelf->estimates().size(), 1);
    shelf->setPreset(ExportPreset::png());
    EXPECT_TRUE(shelf->estimates().isEmpty());
    EXPECT_TRUE(shelf->failedEstimates().isEmpty());
    // A refresh overtaken at once: only the newest preset's estimates are ever stored.
    shelf->setPreset(ExportPreset::small());
    settle();
    ASSERT_EQ(shelf->estimates().size(), 1);
    // 2000 * 1024 / 3000 = 682.67, rounded to 683. A leftover answer for the PNG preset would show
    // a different size.
    EXPECT_EQ(shelf->estimates().value(shelf->items()[0].id).outputPixelSize, QSizeF(1024, 683));
}

TEST_F(ShelfStoreExportTest, EstimatesOfALargeDropAllArriveAndANewerRefreshTakesOver)
{
    QList<ShelfItem> files;
    // File i holds i + 1 bytes, so the sizes run from 1 to 100 and add up to 5050. A file lost or
    // counted twice would change the total.
    for (int i = 0; i < 100; ++i)
        files.append(ShelfItem::file(file(QStringLiteral("note-%1.txt").arg(i), QByteArray(i + 1, 'x'))));
    // The event loop doesn't run between the two adds, so the second refresh starts before the
    // first could finish. The 70 files of the first must still get their estimates.
    shelf->add(files.mid(0, 70));
    // Overtaken while its files are still being handed over.
    shelf->add(files.mid(70));
    settle();
    ASSERT_EQ(shelf->estimates().size(), 100);
    EXPECT_TRUE(shelf->estimatesComplete());
    EXPECT_EQ(shelf->totalOriginalBytes(), 100 * 101 / 2);
}

TEST_F(ShelfStoreExportTest, EstimatesArrivingInOneTurnAreStoredAsOneChange)
{
    InstantEstimates instant;
    shelf->setServices(&instant);
    QList<ShelfItem> files;
    for (int i = 0; i < 20; ++i)
        files.append(ShelfItem::file(file(QStringLiteral("f-%1.bin").arg(i), "x")));
    // The folder comes last, at index 20, and is the one item that fails while failAll is off.
    files.append(ShelfItem::file(dir.path()));
    // Both spies are attached before the add, or a change signalled during it would be missed.
    QSignalSpy estimated(shelf.get(), &ShelfStore::estimatesChanged);
    QSignalSpy failed(shelf.get(), &ShelfStore::failedEstimatesChanged);
    shelf->add(files);
    // Leaves after its estimate came in, before the turn's results are stored: not filled in.
    shelf->remove({files[0]});
    ASSERT_TRUE(QTest::qWaitFor([&] { return shelf->estimatesSettled(); }, 5000));
    QCoreApplication::processEvents();
    // Nineteen estimates and one failure came in, yet each signal fired once: the answers of a
    // turn are gathered and stored together, which spares listeners a refresh per file.
    EXPECT_EQ(estimated.count(), 1);
    EXPECT_EQ(failed.count(), 1);
    EXPECT_EQ(shelf->estimates().size(), 19);
    EXPECT_FALSE(shelf->estimates().contains(files[0].id));
    EXPECT_EQ(shelf->failedEstimates(), QSet<QUuid>{files[20].id});

    // Results of a refresh overtaken before they were stored never appear: every estimate of the
    // newer one fails.
    shelf->setPreset(ExportPreset::web());
    // The web answers were already computed as successes when this is set, so if they were stored
    // after all, the estimates at the end wouldn't be empty.
    instant.failAll = true;
    shelf->setPreset(ExportPreset::small());
    // Twenty failures are the nineteen files left after the removal plus the folder.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shelf->failedEstimates().size() == 20; }, 5000));
    QCoreApplication::processEvents();
    EXPECT_TRUE(shelf->estimates().isEmpty());
    // The local services die at the end of this test while the store lives on until the fixture
    // goes, so the store must not keep pointing at them.
    shelf->setServices(&backend);
}

TEST_F(ShelfStoreExportTest, InstantEmailAndZip)
{
    // An instant action adds to what is already on the shelf and exports all of it, so this text
    // appears before the two photos in the results.
    shelf->add({ShelfItem::text(QStringLiteral("earlier"))});
    // Starts from another preset so that the switch to the email preset made by the action can be
    // seen.
    shelf->setPreset(ExportPreset::png());
    QCoro::waitFor(shelf->runInstant(InstantAction::email,
                                     QList<ShelfItem>{ShelfItem::file(photo(QStringLiteral("x.jpg"))),
                                                      ShelfItem::file(photo(QStringLiteral("y.jpg")))}));
    EXPECT_EQ(shelf->preset(), ExportPreset::email());
    EXPECT_EQ(resultNames(),
              (QStringList{QStringLiteral("earlier.txt"), QStringLiteral("x.jpg"), QStringLiteral("y.jpg")}));
    EXPECT_EQ(shelf->notice(), QStringLiteral("Ready to attach \u2014 drag the stack out"));

    shelf->clear();
    QCoro::waitFor(
        shelf->runInstant(InstantAction::zip, QList<ShelfItem>{ShelfItem::file(photo(QStringLiteral("z.jpg")))}));
    // The rule for a single output holds for the instant zip too: z.jpg stays a plain file, and
    // the shelf's own zip setting is still off afterwards.
    EXPECT_EQ(resultNames(), QStringList{QStringLiteral("z.jpg")});
    EXPECT_FALSE(shelf->zipResults());
    EXPECT_EQ(shelf->preset(), ExportPreset::original());
    EXPECT_EQ(shelf->notice(), QStringLiteral("Zipped \u2014 drag it out"));
}

TEST_F(ShelfStoreExportTest, SaveToAFolder)
{
    const QString target = dir.path() + QStringLiteral("/target");
    QDir().mkpath(target);
    // Takes the name "one.txt" in the target beforehand, to show that saving picks a free name and
    // leaves the existing file alone.
    write(target + QStringLiteral("/one.txt"), "old");
    const QUrl one = QUrl::fromLocalFile(file(QStringLiteral("src/one.txt"), "1"));
    const QUrl two = QUrl::fromLocalFile(file(QStringLiteral("src/two.txt"), "2"));
    const QUrl missing = QUrl::fromLocalFile(dir.path() + QStringLiteral("/src/gone.txt"));
    const QUrl three = QUrl::fromLocalFile(file(QStringLiteral("src/three.txt"), "3"));

    // No answer stands for a dismissed chooser: the request is made, but nothing is copied or
    // revealed, and the save just ends.
    chooser.setAnswer(std::nullopt);
    QCoro::waitFor(shelf->save({one}));
    ASSERT_EQ(chooser.requests().size(), 1);
    EXPECT_EQ(chooser.requests()[0].prompt, QStringLiteral("Save Here"));
    EXPECT_EQ(chooser.requests()[0].message, QStringLiteral("Choose where to save the file."));
    EXPECT_TRUE(desktop.calls.isEmpty());

    chooser.setAnswer(target);
    QCoro::waitFor(shelf->save({one, two}));
    EXPECT_EQ(chooser.requests()[1].message, QStringLiteral("Choose where to save 2 files."));
    EXPECT_EQ(read(target + QStringLiteral("/one 2.txt")), QByteArray("1"));
    EXPECT_EQ(read(target + QStringLiteral("/one.txt")), QByteArray("old"));
    EXPECT_EQ(desktop.calls, QStringList{QStringLiteral("revealed [") + target + QLatin1Char(']')});

    desktop.calls.clear();
    // "one.txt" and "one 2.txt" are taken by now, so the first copy becomes "one 3.txt". The
    // missing file then ends the save: the copy already made stays, three.txt is never reached,
    // and the folder isn't revealed.
    QCoro::waitFor(shelf->save({one, missing, three}));
    EXPECT_EQ(shelf->errorMessage(), QStringLiteral("Couldn't save \"gone.txt\"."));
    EXPECT_TRUE(QFileInfo::exists(target + QStringLiteral("/one 3.txt")));
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("/three.txt")));
    EXPECT_TRUE(desktop.calls.isEmpty());
}

// Email hands the files to the mail program; when none takes them, the shelf says so.
TEST_F(ShelfStoreExportTest, EmailWithoutAMailProgramShowsAnError)
{
    const QUrl one = QUrl::fromLocalFile(file(QStringLiteral("src/one file.txt"), "1"));
    const QUrl two = QUrl::fromLocalFile(file(QStringLiteral("src/two.txt"), "2"));
    QCoro::waitFor(shelf->email({one, two}, desktop));
    // The path with a space in it arrives unchanged, as a plain local path and not
    // percent-encoded.
    EXPECT_EQ(desktop.calls, QStringList{QStringLiteral("emailed [%1, %2]").arg(one.toLocalFile(), two.toLocalFile())});
    EXPECT_EQ(shelf->errorMessage(), std::nullopt);

    desktop.emailSucceeds = false;
    QCoro::waitFor(shelf->email({one}, desktop));
    EXPECT_EQ(shelf->errorMessage(), ShelfShareError(ShelfShareError::Kind::noMailProgram).message());
    // The wording is checked as well as the error kind, since the comparison above would still
    // pass if the message itself changed.
    EXPECT_EQ(
        shelf->errorMessage(),
        QStringLiteral("Couldn't start an email with the files. Set up a mail program, or drag the files into one."));
}

// Saving copies a folder with everything in it; a FIFO is unreadable at once, like any file
// that can't be read, and stops the save there.
TEST_F(ShelfStoreExportTest, SaveCopiesFoldersAndRefusesFifos)
{
    const QString target = dir.path() + QStringLiteral("/target");
    QDir().mkpath(target);
    // Writing the nested files also creates the Album folder, which is then saved as a single URL.
    const QString album = file(QStringLiteral("src/Album/inner/a.txt"), "a");
    file(QStringLiteral("src/Album/b.txt"), "b");
    chooser.setAnswer(target);
    QCoro::waitFor(shelf->save({QUrl::fromLocalFile(dir.path() + QStringLiteral("/src/Album"))}));
    EXPECT_EQ(shelf->errorMessage(), std::nullopt);
    EXPECT_EQ(read(target + QStringLiteral("/Album/inner/a.txt")), QByteArray("a"));
    EXPECT_EQ(read(target + QStringLiteral("/Album/b.txt")), QByteArray("b"));
    EXPECT_EQ(desktop.calls, QStringList{QStringLiteral("revealed [") + target + QLatin1Char(']')});

    desktop.calls.clear();
    Fifo fifo(dir.path() + QStringLiteral("/src/pipe.txt"));
    ASSERT_TRUE(fifo.isValid());
    const QUrl after = QUrl::fromLocalFile(file(QStringLiteral("src/after.txt"), "after"));
    EXPECT_TRUE((Promptly::finishes(fifo, [&]() -> QCoro::Task<> {
        // The FIFO comes first so that after.txt shows whether the save went on past it. The list
        // lives in the coroutine's frame and so stays alive until the save has finished.
        const QList<QUrl> urls{QUrl::fromLocalFile(fifo.path()), after};
        co_await shelf->save(urls);
    })));
    EXPECT_EQ(shelf->errorMessage(), QStringLiteral("Couldn't read \"pipe.txt\"."));
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("/pipe.txt")));
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("/after.txt")));
    EXPECT_TRUE(desktop.calls.isEmpty());
}

// A FIFO on a shelf: its estimate fails at once rather than holding a worker, and the export
// reports it as unreadable instead of waiting on it.
TEST_F(ShelfStoreExportTest, AFifoOnTheShelfIsUnreadable)
{
    Fifo fifo(dir.path() + QStringLiteral("/pipe.png"));
    ASSERT_TRUE(fifo.isValid());
    shelf->add({ShelfItem::file(photo(QStringLiteral("real.jpg"))), ShelfItem::file(fifo.path())});
    bool settled = false;
    EXPECT_TRUE(Promptly::returns(
        fifo, [&] { settled = QTest::qWaitFor([&] { return shelf->estimatesSettled(); }, Promptly::kGiveUpMs); }));
    EXPECT_TRUE(settled);
    // The real photo still gets its estimate: the unreadable item fails alone and doesn't hold
    // back its neighbour.
    EXPECT_EQ(shelf->failedEstimates(), QSet<QUuid>{shelf->items()[1].id});
    EXPECT_EQ(shelf->estimates().keys(), QList<QUuid>{shelf->items()[0].id});

    EXPECT_TRUE((Promptly::finishes(fifo, [&]() -> QCoro::Task<> { co_await shelf->exportItems(); })));
    EXPECT_EQ(shelf->phase(), ShelfStore::Phase::collecting());
    EXPECT_EQ(shelf->errorMessage(), QStringLiteral("Couldn't read \"pipe.png\"."));
}

// Zipping a shelf whose texts hold control characters and backslashes in their first lines or
// names: the archive is made, and its entries hold neither.
TEST_F(ShelfStoreExportTest, ZippedNamesDropControlsAndBackslashes)
{
    shelf->setZipResults(true);
    // The literal is split after \x07 because a hex escape takes in all hex digits that follow,
    // and the b and e of "bell" are such digits. Of the colour sequence only the escape character
    // is a control, so "[31m" remains in the name.
    shelf->add({ShelfItem::text(QStringLiteral("\x07"
                                               "bell \x1b[31mred\nmore")),
                ShelfItem::text(QStringLiteral("body"), QStringLiteral("..\\..\\x\x01")),
                ShelfItem::link(QUrl(QStringLiteral("https://kavvo.app")), QStringLiteral("tab\there"))});
    exportNow();
    ASSERT_EQ(shelf->phase(), ShelfStore::Phase::ready()) << shelf->errorMessage().value_or(QString()).toStdString();
    ASSERT_EQ(shelf->results().size(), 1);
    const QString archive = shelf->results()[0].toLocalFile();
    const QString name = QFileInfo(archive).completeBaseName();
    EXPECT_EQ(zipEntries(archive),
              (QStringList{name + QLatin1Char('/'), name + QStringLiteral("/....x.txt"),
                           name + QStringLiteral("/bell [31mred.txt"), name + QStringLiteral("/tabhere.webloc")}));
}

TEST(ShelfNames, SnippetNames)
{
    // A name has at most six words and 60 characters. The last case has 59 letters and a space
    // before the cut, and that space stays. Forbidden characters are removed without closing the
    // gap, so "x / y" keeps two spaces. Dots and spaces at the ends are stripped, and when nothing
    // is left the name is "Text".
    const struct
    {
        const char *text;
        const char *name;
    } cases[] = {
        {"one two three four five six seven eight", "one two three four five six"},
        {"  first line\nsecond", "first line"},
        {"a/b c:d", "ab cd"},
        {"x / y", "x  y"},
        {"/:\\?%*|\"<>. .", "Text"},
        {"...dots...", "dots"},
        {"", "Text"},
        {"\x01"
         "bell\x7f \x1b[0m",
         "bell [0m"},
        {"abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefg hijklmnop",
         "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefg "},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ShelfStore::fileNameForSnippet(QString::fromUtf8(c.text)), QString::fromUtf8(c.name)) << c.text;
}

TEST(ShelfNames, ApplyNameAndStamp)
{
    QTemporaryDir dir;
    const QString output = dir.path() + QStringLiteral("/IMG_1.jpg");
    write(output, "x");
    // Without a name, or with an empty one, the output path comes back unchanged.
    EXPECT_EQ(ShelfStore::applyName(std::nullopt, output), output);
    EXPECT_EQ(ShelfStore::applyName(QStringLiteral(""), output), output);
    // The name equal to the output's own takes the next free name.
    const QString same = ShelfStore::applyName(QStringLiteral("IMG_1.jpg"), output);
    EXPECT_EQ(same, dir.path() + QStringLiteral("/IMG_1 2.jpg"));
    // Continues from the path the previous call returned. Again the output's .jpg wins over the
    // extension typed in the name.
    EXPECT_EQ(ShelfStore::applyName(QStringLiteral("Beach.png"), same), dir.path() + QStringLiteral("/Beach.jpg"));

    const QDateTime at(QDate(2025, 3, 7), QTime(14, 5), QTimeZone::utc());
    // The locale's own narrow space before "PM" becomes a plain one.
    EXPECT_EQ(ShelfStore::stamp(at, QTimeZone::utc(), QLocale(QStringLiteral("en_US"))),
              QStringLiteral("03-07-2025, 2.05 PM"));
    EXPECT_EQ(ShelfStore::stamp(at, QTimeZone::utc(), QLocale(QStringLiteral("de_DE"))),
              QStringLiteral("07.03.2025, 14.05"));
    // Whatever the locale writes between its parts, the name holds plain spaces only and no
    // invisible marks.
    for (const char *name :
         {"en_US", "en_GB", "fr_FR", "fr_CA", "ar_EG", "he_IL", "fa_IR", "ja_JP", "zh_TW", "ru_RU", "hi_IN", "ko_KR"}) {
        const QString stamp = ShelfStore::stamp(at, QTimeZone::utc(), QLocale(QString::fromLatin1(name)));
        EXPECT_FALSE(stamp.isEmpty()) << name;
        for (const QChar c : stamp) {
            // Passes a plain space, or a character that is neither some other kind of space nor a
            // format character. This would catch U+202F, the narrow no-break space, and U+200F,
            // the right-to-left mark, which some locales put into dates and times.
            EXPECT_TRUE(c == QLatin1Char(' ')
                        || (c.category() != QChar::Separator_Space && c.category() != QChar::Other_Format))
                << name << ": U+" << QString::number(c.unicode(), 16).toStdString();
        }
    }
}
