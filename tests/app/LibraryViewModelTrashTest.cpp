// Moving files to the Trash and undoing it, with real files, a real Trash and a store on disk
// in a temporary home.

#include "LibraryViewModelFixture.h"

#include "library/catalog/LibraryContainer.h"
#include "library/search/SearchIndexService.h"
#include "platform/core/Executors.h"
#include "platform/fs/Bookmark.h"
#include "store/ModelContainer.h"
#include "store/SqliteDatabase.h"
#include "support/TempHome.h"
#include "support/StoredNames.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QTest>

namespace {

// The reason given for refusing a changed file. The model puts it after its own lead-in, for one
// file as well as for several, so two expected messages end with it.
const QString kChanged =
    QStringLiteral("This file changed after it was indexed. Refresh it before moving it to Trash.");

// Tests here write and index files with scan(), trash them with move(), or with moveToTrash() and
// finish() when something has to happen in between, and then compare the places that must agree:
// the disk, the Trash, the store, the shown list and the full-text index. After an undo,
// waitForScans() has to come before the last three are compared, because files put back return to
// the library through a scan.
class LibraryViewModelTrashTest : public LibraryViewModelTest
{
protected:
    LibraryViewModelTrashTest()
        : folder(home.path() + QStringLiteral("/Files")), library(LibraryContainer::open(home.dataHome())),
          repository(*library.container), index(executors.serialQueue(QStringLiteral("full-text index")),
                                                home.path() + QStringLiteral("/search.sqlite"))
    {
        // Opening a file for writing creates no directories, so the folder has to exist before
        // scan() writes into it.
        QDir().mkpath(folder);
        // The real file actions, in the temporary home.
        environment = LibraryEnvironment{};
        // The file actions are the one service left unset, which gives the model the real ones;
        // the clipboard, chooser, sound and clock remain the fixture's.
        environment.clipboard = &clipboard;
        environment.folderChooser = &chooser;
        environment.sound = &sound;
        environment.clock = &clock;
        environment.thumbnailGenerator = [](const QString &, const QSize &) { return ThumbnailGenerator::Result{}; };
        // Reduced motion selects the short drop of 150 ms. Tests ask trashDropDuration() for the
        // time and don't depend on the number.
        environment.reduceMotion = [] { return true; };
        useSearchIndex(index);
        model->attach(*library.container);
        // The dashboard lists no files, so shownNames() would stay empty without this.
        model->setSelectedCategory(FileCategory::all);
    }
    // The members of this class are destroyed before the base class's model, which works with the
    // store and the index. Resetting the model here makes it go first.
    ~LibraryViewModelTrashTest() override
    {
        model.reset();
    }

    QString pathOf(const QString &name) const { return folder + QLatin1Char('/') + name; }
    // The path holds for the first file of that name; a second one can't take the same place while
    // the first is still in the Trash.
    QString trashed(const QString &name) const { return home.dataHome() + QStringLiteral("/Trash/files/") + name; }

    // Opening for writing truncates, so this also replaces a file that exists. It returns nothing
    // because ASSERT_TRUE needs a void function.
    static void write(const QString &path, const QByteArray &content)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // A missing file reads as empty. The tests compare with text that isn't empty, so a file that
    // is gone fails them just as a changed one does.
    static QByteArray read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Writes the files and scans the folder into the library.
    void scan(const QStringList &names)
    {
        // Each file holds its own name, so its content later tells which file was moved or put
        // back.
        for (const QString &name : names)
            write(pathOf(name), name.toUtf8());
        // The folder is added only the first time; a further call scans the folder already in the
        // library.
        if (model->roots().isEmpty()) {
            QCoro::waitFor(model->addFolder(
                {QUrl::fromLocalFile(folder), *Bookmark::create(folder), QFileInfo(folder).fileName()}));
        } else {
            QCoro::waitFor(model->refresh());
        }
        waitForScans();
    }

    // Adding a folder doesn't wait for its scan to end, so the event loop runs here until indexing
    // stops, for 20 seconds at most. The reload afterwards brings the shown list up to the store.
    void waitForScans()
    {
        ASSERT_TRUE(QTest::qWaitFor([this] { return !model->isIndexing(); }, 20'000));
        QCoro::waitFor(model->reloadResults(true));
    }

    // Looks in the store and not in the shown list. A name without a record is noted as a failure
    // and gives a null id, since a function that returns a value can't use ASSERT.
    QUuid idOf(const QString &name) const
    {
        for (const auto &record : repository.allAvailableFiles())
            if (record->displayName() == name)
                return record->id();
        ADD_FAILURE() << "no record " << name.toStdString();
        return {};
    }

    // The ids are looked up before the move starts, because the move deletes the records they come
    // from.
    void move(const QStringList &names)
    {
        QList<QUuid> ids;
        for (const QString &name : names)
            ids.append(idOf(name));
        finish(model->moveToTrash(ids));
    }

    // Lets the drop of a move play out, then waits for the rest of the move.
    void finish(QCoro::Task<> move)
    {
        // The task started running when it was created and now waits on the test's clock, which
        // moves only when told to. Waiting for the task before advancing the clock would never
        // end.
        clock.advance(model->trashDropDuration());
        QCoro::waitFor(std::move(move));
    }

    // The leading colons reach the shared helper; without them the name would mean this method.
    QStringList storedNames() const { return ::storedNames(repository); }

    // Sorted by name so that the list can be compared with the store's whatever sort option the
    // model uses.
    QStringList shownNames() const
    {
        QStringList names;
        for (const auto &record : model->files())
            names.append(record->displayName());
        names.sort();
        return names;
    }

    qsizetype hits(const QString &word) { return QCoro::waitFor(index.search(word, 100)).size(); }

    // Declared first because the members below take their paths from it: members are built in the
    // order of declaration, and destroyed in reverse, so the home also outlasts the store and the
    // index in it.
    TempHome home;
    QString folder;
    LibraryContainer library;
    // Mutable so that the const helpers above can query it.
    mutable FileRepository repository;
    Executors executors;
    SearchIndexService index;
};

// A round trip in two moves: one file through the selection, then three by id. Undo takes back the
// second move only, so alpha.txt stays in the Trash to the end.
TEST_F(LibraryViewModelTrashTest, MovedFilesLeaveTheLibraryAndComeBackWithUndo)
{
    scan({"alpha.txt", "bravo.txt", "charlie.txt", "delta.txt"});
    ASSERT_EQ(model->files().size(), 4);

    // Nothing selected: nothing happens.
    model->requestTrashSelected();
    // The request returns nothing to wait for, so a clock without pending timers is the sign that
    // no move began.
    EXPECT_EQ(clock.pendingCount(), 0) << "no drop started";
    EXPECT_FALSE(model->trashToast());

    // Records how many files are dropping at each change: 1 when the drop starts and 0 once it is
    // over.
    QList<qsizetype> trashing;
    QObject::connect(model.get(), &LibraryViewModel::trashingFileIDsChanged,
                     [&] { trashing.append(model->trashingFileIDs().size()); });
    model->select(idOf(QStringLiteral("alpha.txt")));
    model->requestTrashSelected();
    EXPECT_EQ(trashing, QList<qsizetype>{1}) << "the drop plays before the files leave";
    clock.advance(model->trashDropDuration());
    // With no task to wait for, the notice serves as the sign that the move is done.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->trashToast().has_value(); }, 5'000));
    EXPECT_EQ(model->trashToast()->message(), QStringLiteral("Moved \u201Calpha.txt\u201D to Trash"));
    EXPECT_TRUE(model->trashToast()->canUndo);
    EXPECT_EQ(trashing, (QList<qsizetype>{1, 0}));
    EXPECT_EQ(sound.calls, QStringList{"played trash-empty"});
    EXPECT_FALSE(QFileInfo::exists(pathOf(QStringLiteral("alpha.txt"))));
    EXPECT_EQ(read(trashed(QStringLiteral("alpha.txt"))), "alpha.txt");
    EXPECT_EQ(storedNames(), (QStringList{"bravo.txt", "charlie.txt", "delta.txt"}));
    EXPECT_EQ(shownNames(), storedNames());
    EXPECT_EQ(hits(QStringLiteral("alpha")), 0);
    EXPECT_FALSE(model->selectedFileID());
    ASSERT_EQ(model->lastTrashed().size(), 1);
    EXPECT_TRUE(model->canUndoTrash());

    // This move replaces the undo list and doesn't add to it: three entries below, not four.
    move({"bravo.txt", "charlie.txt", "delta.txt"});
    EXPECT_EQ(model->trashToast()->message(), QStringLiteral("Moved 3 items to Trash"));
    EXPECT_TRUE(model->trashToast()->canUndo);
    EXPECT_EQ(model->lastTrashed().size(), 3);
    EXPECT_TRUE(storedNames().isEmpty());

    // The notice may be gone already; the undo list is what counts.
    model->setTrashToast(std::nullopt);
    QCoro::waitFor(model->undoTrash());
    EXPECT_FALSE(model->canUndoTrash());
    EXPECT_FALSE(model->errorMessage());
    for (const QString name : {"bravo.txt", "charlie.txt", "delta.txt"}) {
        EXPECT_EQ(read(pathOf(name)), name.toUtf8());
        EXPECT_FALSE(QFileInfo::exists(trashed(name)));
    }
    // The files are back on disk at this point, but the store, the list and the index learn of
    // them only through the scan.
    waitForScans();
    EXPECT_EQ(storedNames(), (QStringList{"bravo.txt", "charlie.txt", "delta.txt"}));
    EXPECT_EQ(shownNames(), storedNames());
    EXPECT_EQ(hits(QStringLiteral("charlie")), 1);
    // A second undo has nothing to do.
    QCoro::waitFor(model->undoTrash());
    EXPECT_FALSE(model->errorMessage());
}

// Ctrl+Z may come while the files still drop out (the undo list is set as the move begins): the
// files put back are scanned after the move has forgotten their records, and come back into the
// library, the index and the list, whether the undo came during the drop or once it was over.
TEST_F(LibraryViewModelTrashTest, FilesPutBackWhileTheMoveStillRunsComeBack)
{
    scan({"alpha.txt", "bravo.txt", "charlie.txt"});
    for (const bool duringDrop : {true, false}) {
        SCOPED_TRACE(duringDrop ? "undone during the drop" : "undone after it");
        // The ids are looked up anew in each round, because the first round deleted the records
        // and a scan brought the files back.
        QCoro::Task<> moving = model->moveToTrash({idOf(QStringLiteral("alpha.txt")), idOf(QStringLiteral("bravo.txt"))});
        ASSERT_TRUE(model->canUndoTrash());
        // Optional because calling undoTrash() already starts it, and the two rounds start it at
        // different moments.
        std::optional<QCoro::Task<>> undoing;
        if (duringDrop)
            undoing.emplace(model->undoTrash());
        // The move has to finish first: an undo begun during the drop waits for it before its
        // rescan, and the clock stands still until finish() advances it.
        finish(std::move(moving));
        if (!undoing)
            undoing.emplace(model->undoTrash());
        QCoro::waitFor(std::move(*undoing));
        EXPECT_TRUE(QFileInfo::exists(pathOf(QStringLiteral("alpha.txt"))));
        EXPECT_TRUE(QFileInfo::exists(pathOf(QStringLiteral("bravo.txt"))));
        waitForScans();
        EXPECT_EQ(storedNames(), (QStringList{"alpha.txt", "bravo.txt", "charlie.txt"}));
        EXPECT_EQ(shownNames(), storedNames());
        EXPECT_EQ(hits(QStringLiteral("bravo")), 1);
        EXPECT_FALSE(model->errorMessage());
    }
}

// The same with the steps in the order that loses files when the undo's rescan does not wait:
// the move is held in its drop until whatever the undo started has ended, and only then deletes
// its records.
TEST_F(LibraryViewModelTrashTest, FilesPutBackDuringTheDropComeBackWhenTheMoveEndsLast)
{
    scan({"alpha.txt", "bravo.txt", "charlie.txt"});
    QCoro::Task<> moving = model->moveToTrash({idOf(QStringLiteral("alpha.txt")), idOf(QStringLiteral("bravo.txt"))});
    QCoro::Task<> undoing = model->undoTrash();
    // The undo task hasn't been waited for yet: the files return to the disk as soon as it starts,
    // and only its rescan is left for later.
    EXPECT_TRUE(QFileInfo::exists(pathOf(QStringLiteral("alpha.txt"))));
    EXPECT_TRUE(QFileInfo::exists(pathOf(QStringLiteral("bravo.txt"))));
    // The clock stands still: the move stays in its drop while any scan runs to its end.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !model->isIndexing(); }, 20'000));
    // The records of both moved files are still there, as the move deletes them only after its
    // drop.
    EXPECT_EQ(storedNames(), (QStringList{"alpha.txt", "bravo.txt", "charlie.txt"})) << "nothing deleted yet";

    finish(std::move(moving));
    QCoro::waitFor(std::move(undoing));
    waitForScans();
    EXPECT_EQ(storedNames(), (QStringList{"alpha.txt", "bravo.txt", "charlie.txt"}));
    EXPECT_EQ(shownNames(), storedNames());
    EXPECT_EQ(hits(QStringLiteral("alpha")), 1);
    EXPECT_FALSE(model->trashToast()) << "the files are back: nothing to undo";
    EXPECT_FALSE(model->canUndoTrash());
    EXPECT_FALSE(model->errorMessage());
}

TEST_F(LibraryViewModelTrashTest, ChangedAndVanishedFilesAreHandledEachInTheirWay)
{
    scan({"kept.txt", "changed-1.txt", "changed-2.txt", "vanished.txt", "gone.txt", "other.txt"});
    // This move leaves a notice and an undo list behind, so that the failed move below has
    // something it must not disturb.
    move({"kept.txt"});
    const QList<LibraryViewModel::TrashedFile> undoList = model->lastTrashed();
    const std::optional<TrashToast> toast = model->trashToast();
    // The new text has 22 bytes where the indexed one had 13, so the change shows in the size even
    // if the file system's timestamps are coarse.
    write(pathOf(QStringLiteral("changed-1.txt")), "new and longer content");
    write(pathOf(QStringLiteral("changed-2.txt")), "new and longer content");

    // A changed file stays; the notice and the undo list of the last move stay too.
    move({"changed-1.txt"});
    EXPECT_EQ(model->errorMessage(), QStringLiteral("Couldn\u2019t move \u201Cchanged-1.txt\u201D: ") + kChanged);
    EXPECT_EQ(model->trashToast(), toast);
    EXPECT_EQ(model->lastTrashed(), undoList);
    EXPECT_TRUE(QFileInfo::exists(pathOf(QStringLiteral("changed-1.txt"))));
    EXPECT_TRUE(storedNames().contains(QStringLiteral("changed-1.txt")));

    // Cleared so that the next message can only come from the next move.
    model->setErrorMessage(std::nullopt);
    // Several failures share one message, with their number and the reason for the first.
    move({"changed-1.txt", "changed-2.txt"});
    EXPECT_EQ(model->errorMessage(),
              QStringLiteral("Couldn\u2019t move 2 items to Trash. First: \u201Cchanged-1.txt\u201D: ") + kChanged);

    // A vanished file counts as moved but can't be put back.
    model->setErrorMessage(std::nullopt);
    // Only the file goes; its record stays in the store, so move() can still find its id.
    QFile::remove(pathOf(QStringLiteral("vanished.txt")));
    move({"vanished.txt", "other.txt"});
    // The notice counts both files, while the undo list holds just the one that reached the Trash.
    EXPECT_EQ(model->trashToast()->message(), QStringLiteral("Moved 2 items to Trash"));
    EXPECT_TRUE(model->trashToast()->canUndo);
    ASSERT_EQ(model->lastTrashed().size(), 1);
    EXPECT_EQ(model->lastTrashed().first().originalPath, pathOf(QStringLiteral("other.txt")));
    EXPECT_FALSE(storedNames().contains(QStringLiteral("vanished.txt")));
    EXPECT_FALSE(model->errorMessage());

    QFile::remove(pathOf(QStringLiteral("gone.txt")));
    // Nothing reached the Trash this time, so the empty undo list replaces the one with other.txt
    // and the notice offers no undo.
    move({"gone.txt"});
    EXPECT_EQ(model->trashToast()->message(), QStringLiteral("Moved \u201Cgone.txt\u201D to Trash"));
    EXPECT_FALSE(model->trashToast()->canUndo);
    EXPECT_FALSE(model->canUndoTrash());
}

TEST_F(LibraryViewModelTrashTest, UndoNeverOverwritesWhatTookAFilesPlace)
{
    scan({"one.txt", "two.txt", "three.txt"});
    move({"one.txt"});
    // Another file takes the name while the old one is in the Trash; afterwards both contents must
    // still exist, each in its place.
    write(pathOf(QStringLiteral("one.txt")), "newer one");
    QCoro::waitFor(model->undoTrash());
    EXPECT_EQ(model->errorMessage(),
              QStringLiteral("Couldn\u2019t put \u201Cone.txt\u201D back: a file with that name is already there."));
    EXPECT_EQ(read(pathOf(QStringLiteral("one.txt"))), "newer one");
    EXPECT_EQ(read(trashed(QStringLiteral("one.txt"))), "one.txt");
    // The next move needs a record of the new one.txt, so the scan has to be over first.
    waitForScans();

    model->setErrorMessage(std::nullopt);
    move({"one.txt", "two.txt", "three.txt"});
    // Two of the three places are taken and that of two.txt is free: one blocked file must not
    // keep the others from returning.
    write(pathOf(QStringLiteral("one.txt")), "taken");
    write(pathOf(QStringLiteral("three.txt")), "taken");
    QCoro::waitFor(model->undoTrash());
    EXPECT_EQ(model->errorMessage(),
              QStringLiteral("2 files couldn\u2019t be put back. Couldn\u2019t put \u201Cone.txt\u201D back: a file "
                             "with that name is already there."));
    EXPECT_EQ(read(pathOf(QStringLiteral("two.txt"))), "two.txt");
    EXPECT_EQ(read(pathOf(QStringLiteral("three.txt"))), "taken");
    waitForScans();
    // All three names are in the store again, two of them for the files that took the places.
    EXPECT_EQ(storedNames(), (QStringList{"one.txt", "three.txt", "two.txt"}));
}

TEST_F(LibraryViewModelTrashTest, MovedFilesLeaveTheSelection)
{
    scan({"a.txt", "b.txt", "c.txt"});
    model->beginSelectionMode(idOf(QStringLiteral("a.txt")));
    model->toggleSelection(idOf(QStringLiteral("b.txt")));
    model->toggleSelection(idOf(QStringLiteral("c.txt")));
    ASSERT_EQ(model->selectedFileIDs().size(), 3);
    // The primary is the file moved first, so that the model has to choose another from what is
    // left.
    const QUuid primary = *model->selectedFileID();

    QList<QUuid> ids{primary};
    finish(model->moveToTrash(ids));
    // The expected new primary is the first shown file that is still selected. It is worked out
    // from the list because the files were written moments apart and their order by date isn't
    // fixed.
    std::optional<QUuid> firstLeft;
    for (const auto &record : model->files()) {
        if (model->selectedFileIDs().contains(record->id())) {
            firstLeft = record->id();
            break;
        }
    }
    EXPECT_EQ(model->selectedFileIDs().size(), 2);
    ASSERT_TRUE(firstLeft);
    EXPECT_EQ(model->selectedFileID(), firstLeft);
    EXPECT_TRUE(model->isSelectionMode());

    // Moving the rest empties the selection, and that also ends the selection mode.
    finish(model->moveToTrash(model->selectedFileIDs().values()));
    EXPECT_TRUE(model->selectedFileIDs().isEmpty());
    EXPECT_FALSE(model->selectedFileID());
    EXPECT_FALSE(model->isSelectionMode());
}

TEST_F(LibraryViewModelTrashTest, AStoreThatRefusesDeletionsStillLosesEveryMovedFile)
{
    scan({"a.txt", "b.txt", "c.txt", "d.txt"});
    // A connection of its own adds the trigger and closes at the end of the statement. From then
    // on SQLite aborts each delete from the table, although the files themselves can still be
    // moved.
    SqliteDatabase(library.container->path())
        .execute(QStringLiteral(
            "CREATE TRIGGER refuse BEFORE DELETE ON FileRecord BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    move({"a.txt", "b.txt", "c.txt"});
    ASSERT_TRUE(model->errorMessage());
    EXPECT_TRUE(model->errorMessage()->contains(QStringLiteral("disk full"))) << model->errorMessage()->toStdString();
    // The files did reach the Trash, so the notice appears beside the error.
    EXPECT_EQ(model->trashToast()->message(), QStringLiteral("Moved 3 items to Trash"));
    EXPECT_EQ(shownNames(), QStringList{"d.txt"});
    // The deletions are still pending in the container that this repository shares with the model,
    // so the records are hidden here while their rows remain in the file.
    EXPECT_EQ(storedNames(), QStringList{"d.txt"});

    // Once the store takes writes again, the deletions go out with the next save.
    SqliteDatabase(library.container->path()).execute(QStringLiteral("DROP TRIGGER refuse"));
    repository.save();
    // A second container reads the file itself and sees no pending changes: of four rows one is
    // left, so the deletions were really written.
    auto reopened = LibraryContainer::open(home.dataHome());
    EXPECT_EQ(FileRepository(*reopened.container).fileCount(), 1);
}

TEST_F(LibraryViewModelTrashTest, ReducedMotionShortensTheDrop)
{
    // The fixture asks for reduced motion; the model made below has an environment that doesn't,
    // and needs no store to tell its duration.
    EXPECT_EQ(model->trashDropDuration(), std::chrono::milliseconds(150));
    LibraryEnvironment environment;
    environment.reduceMotion = [] { return false; };
    EXPECT_EQ(LibraryViewModel(environment).trashDropDuration(), std::chrono::milliseconds(320));
}

} // namespace
