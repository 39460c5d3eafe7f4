// The selection on its own, over a state and a clock of its own.

#include "app/SelectionModel.h"

#include "domain/IndexBatch.h"
#include "domain/IndexedFile.h"
#include "library/catalog/LibraryContainer.h"
#include "store/ModelContainer.h"
#include "support/AnchoredSelectionTable.h"
#include "support/ManualClock.h"
#include "library/catalog/FileRepository.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;

namespace {

// Checks how clicks, modifiers, pruning and selection mode change the selected set, the primary
// file and the range anchor. SelectionModel writes the set and the primary file to a LibraryState,
// where the tests read them, and keeps the anchor itself. Six made-up records serve as the shown
// list; tests shorten that list through setFiles to see what happens to files no longer shown. The
// store is absent until a test creates it. A second fixture replays a shared table of click
// sequences on the same setup.
class SelectionModelTest : public ::testing::Test
{
protected:
    // The callback reads the pointer when it is called, so a test can create or drop the
    // repository after the model is built. Until then it returns null.
    SelectionModelTest() : state(&clock), selection(state, clock, [this] { return repository.get(); })
    {
        for (int i = 1; i <= 6; ++i) {
            FileRecord::Values values;
            values.normalizedPath = QStringLiteral("/home/me/f%1.txt").arg(i);
            values.displayName = QStringLiteral("f%1.txt").arg(i);
            files.append(std::make_shared<FileRecord>(values));
        }
        state.setFiles(files);
    }

    // Numbers count from 1 to match the file names: id(2) is files[1], f2.txt. It reads the
    // fixture's own list, so it also works for files a test has taken off the shown list.
    QUuid id(int n) const { return files[n - 1]->id(); }
    QSet<QUuid> ids(std::initializer_list<int> numbers) const
    {
        QSet<QUuid> set;
        for (int n : numbers)
            set.insert(id(n));
        return set;
    }

    ManualClock clock;
    LibraryState state;
    std::unique_ptr<ModelContainer> container;
    std::unique_ptr<FileRepository> repository;
    // Comes after the state, the clock and the repository pointer because it is built on them, and
    // is destroyed before them.
    SelectionModel selection;
    LibraryState::Records files;
};

TEST_F(SelectionModelTest, ClicksSelectToggleAndExtendFromTheAnchor)
{
    QSignalSpy group(&state, &LibraryState::selectionChanged);
    selection.click(id(2), Qt::NoModifier);
    EXPECT_EQ(state.selectedFileIDs(), ids({2}));
    EXPECT_EQ(selection.anchor(), id(2));
    EXPECT_EQ(group.size(), 1);

    // Shift extends over the shown order from the anchor, either way; the anchor stays.
    selection.click(id(5), Qt::ShiftModifier);
    EXPECT_EQ(state.selectedFileIDs(), ids({2, 3, 4, 5}));
    EXPECT_EQ(state.selectedFileID(), id(5));
    // The range runs from the anchor, file 2, and not from file 5 clicked last. It replaces the
    // earlier range, so files 3 to 5 drop out.
    selection.click(id(1), Qt::ShiftModifier);
    EXPECT_EQ(state.selectedFileIDs(), ids({1, 2}));
    EXPECT_EQ(group.size(), 3) << "one group signal per click";

    // Ctrl takes the primary file out: the first selected file shown becomes primary. A file
    // Ctrl adds becomes primary.
    EXPECT_EQ(state.selectedFileID(), id(1));
    selection.click(id(1), Qt::ControlModifier);
    EXPECT_EQ(state.selectedFileIDs(), ids({2}));
    EXPECT_EQ(state.selectedFileID(), id(2));
    selection.click(id(6), Qt::ControlModifier);
    EXPECT_EQ(state.selectedFileIDs(), ids({2, 6}));
    EXPECT_EQ(state.selectedFileID(), id(6));
    EXPECT_EQ(selection.anchor(), id(6));

    // An anchor no longer shown selects the file alone.
    state.setFiles(files.mid(0, 5));
    // The Ctrl click left the anchor on file 6, but the list now ends at file 5, so there is no
    // range to draw.
    selection.click(id(4), Qt::ShiftModifier);
    EXPECT_EQ(state.selectedFileIDs(), ids({4}));
}

// Without an anchor (select all from nothing leaves none), a Shift click ranges from the primary
// file, which it moves; the anchor stays unset, so the next Shift click ranges from the new
// primary file.
TEST_F(SelectionModelTest, WithoutAnAnchorShiftRangesFromThePrimaryFile)
{
    selection.selectAll();
    ASSERT_FALSE(selection.anchor());
    ASSERT_EQ(state.selectedFileID(), id(1));
    selection.click(id(4), Qt::ShiftModifier);
    EXPECT_EQ(state.selectedFileIDs(), ids({1, 2, 3, 4}));
    EXPECT_EQ(state.selectedFileID(), id(4));
    EXPECT_FALSE(selection.anchor());
    // The last click moved the primary file from 1 to 4, so this range covers 4 to 6 and lets 1 to
    // 3 go.
    selection.click(id(6), Qt::ShiftModifier);
    EXPECT_EQ(state.selectedFileIDs(), ids({4, 5, 6}));
}

TEST_F(SelectionModelTest, SelectionModeTogglesOnPlainClicksAndEndsWhenEmpty)
{
    selection.click(id(1), Qt::NoModifier);
    selection.beginSelectionMode(id(3));
    EXPECT_TRUE(state.isSelectionMode());
    EXPECT_EQ(state.selectedFileIDs(), ids({3})) << "entering the mode drops the earlier selection";
    // Outside the mode this click would replace the selection with file 4; inside it, file 4 joins
    // file 3.
    selection.click(id(4), Qt::NoModifier);
    EXPECT_EQ(state.selectedFileIDs(), ids({3, 4}));
    selection.click(id(3), Qt::NoModifier);
    // File 3 has just been toggled off, so this takes out the last selected file, and that also
    // ends the mode.
    selection.click(id(4), Qt::NoModifier);
    EXPECT_TRUE(state.selectedFileIDs().isEmpty());
    EXPECT_FALSE(state.isSelectionMode());
}

TEST_F(SelectionModelTest, AReleaseClearsOnlyWhenNoFileWasClickedSince)
{
    clock.setUptime(50.0);
    selection.click(id(1), Qt::NoModifier);
    // The clock has not moved since the click, so the release carries the click's own time and
    // must leave the selection alone.
    selection.clickEnded(clock.uptime());
    EXPECT_EQ(state.selectedFileID(), id(1)) << "the release of the click itself";

    // Moves well past the click, so that the pointer being over the details pane is the one thing
    // left to keep the selection.
    clock.advance(200ms);
    selection.setPointerInDetails(true);
    selection.clickEnded(clock.uptime());
    EXPECT_EQ(state.selectedFileID(), id(1)) << "over the details pane";
    selection.setPointerInDetails(false);

    // The release time is taken before the click is noted, as when a view handles the click first
    // and the general release handler runs afterwards.
    const double release = clock.uptime();
    selection.noteFileClick();
    selection.clickEnded(release);
    EXPECT_EQ(state.selectedFileID(), id(1)) << "a click a view handled";

    // With the pointer out of the pane and 200 ms since the last noted click, the release counts
    // as one on empty space and clears both the primary file and the set.
    clock.advance(200ms);
    selection.clickEnded(clock.uptime());
    EXPECT_FALSE(state.selectedFileID());
    EXPECT_TRUE(state.selectedFileIDs().isEmpty());
}

// Both ways of pruning: a selection larger than the list, and one smaller than it.
TEST_F(SelectionModelTest, PruningKeepsTheSelectedFilesStillShown)
{
    struct Case
    {
        const char *name;
        QSet<QUuid> selected;
        QUuid primary;
        LibraryState::Records shown;
        QSet<QUuid> kept;
        bool primaryKept;
    };
    // In "larger" four files are selected and file 3 alone is shown. In "smaller" files 2 and 5
    // are selected while 2 to 4 are shown, so 5 goes. In "none shown" the list is files 5 and 6,
    // which leaves nothing selected.
    const Case cases[] = {
        {"larger", ids({1, 2, 3, 4}), id(1), files.mid(2, 1), ids({3}), false},
        {"smaller", ids({2, 5}), id(5), files.mid(1, 3), ids({2}), false},
        {"all shown", ids({2, 3}), id(3), files, ids({2, 3}), true},
        {"none shown", ids({1, 2}), id(1), files.mid(4), {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one state, so each starts again from the full list before it selects and
        // then narrows the list.
        state.setFiles(files);
        selection.setSelection(c.selected);
        state.setSelectedFileID(c.primary);
        state.setFiles(c.shown);
        // Created after the setup, so it counts the signals of the pruning alone: one if the set
        // shrinks, none if it stays the same.
        QSignalSpy changed(&state, &LibraryState::selectedFileIDsChanged);
        selection.pruneSelection();
        EXPECT_EQ(state.selectedFileIDs(), c.kept);
        EXPECT_EQ(changed.size(), c.kept == c.selected ? 0 : 1);
        // A primary file that is pruned must give way to a file still selected, or to none if the
        // set is empty. It may never point outside the kept set.
        if (c.primaryKept)
            EXPECT_EQ(state.selectedFileID(), c.primary);
        else if (c.kept.isEmpty())
            EXPECT_FALSE(state.selectedFileID());
        else
            EXPECT_TRUE(c.kept.contains(*state.selectedFileID()));
    }
}

TEST_F(SelectionModelTest, SelectedFilesComeInShownOrderThenFromTheStore)
{
    container = LibraryContainer::inMemory();
    repository = std::make_unique<FileRepository>(*container);
    auto root = std::make_shared<FolderRoot>(QByteArray("bookmark"), QStringLiteral("me"), QStringLiteral("/home/me"));
    repository->insertRoot(root);
    IndexBatch batch;
    batch.rootID = root->id();
    batch.generation = 1;
    // These records go to the store and never into the state's list, so the model can find them
    // only through the repository.
    for (const char *name : {"stored-a.txt", "stored-b.txt"}) {
        IndexedFile file;
        file.path = QStringLiteral("/home/me/") + QLatin1String(name);
        file.relativePath = file.displayName = QLatin1String(name);
        file.pathExtension = QStringLiteral("txt");
        file.modifiedAt = file.createdAt = QDateTime::currentDateTimeUtc();
        batch.files.append(file);
    }
    batch.isComplete = true;
    repository->upsert(batch);
    const LibraryState::Records stored = repository->allAvailableFiles();
    ASSERT_EQ(stored.size(), 2);

    // The set has no order of its own. Files 4 and 2 must come back as 2 then 4, as shown, with
    // the stored file after them.
    selection.setSelection(ids({4, 2}).unite({stored[0]->id()}));
    const LibraryState::Records chosen = selection.selectedFiles();
    ASSERT_EQ(chosen.size(), 3);
    EXPECT_EQ(chosen[0]->id(), id(2));
    EXPECT_EQ(chosen[1]->id(), id(4));
    EXPECT_EQ(chosen[2]->id(), stored[0]->id());

    // A primary file that is not shown comes from the store.
    selection.select(stored[1]->id());
    ASSERT_TRUE(selection.selectedFile());
    EXPECT_EQ(selection.selectedFile()->displayName(), QStringLiteral("stored-b.txt"));
    // The model asks for the repository again on the next call, gets null and must answer with no
    // file rather than fail.
    repository.reset();
    EXPECT_FALSE(selection.selectedFile()) << "no store";
}

// The click table that every selection with a range anchor runs: the library's, whose plain
// click on the only selected file keeps it.
class SelectionModelTableTest : public SelectionModelTest,
                                public ::testing::WithParamInterface<AnchoredSelectionTable::Case>
{
};

TEST_P(SelectionModelTableTest, LeavesTheSelectionAndAnchorOfTheCase)
{
    using namespace AnchoredSelectionTable;
    const Case &c = GetParam();
    // The table numbers its items from 0 up to itemCount, so the fixture must hold at least that
    // many files or the steps would index past the list.
    ASSERT_GE(files.size(), itemCount);
    LibraryState::Records shown = files.mid(0, itemCount);
    state.setFiles(shown);
    if (c.start == Start::first)
        selection.click(id(1), Qt::NoModifier);
    for (const Step &step : c.steps) {
        switch (step.kind) {
        case Step::Kind::click:
            selection.click(id(step.item + 1), step.modifiers);
            break;
        case Step::Kind::selectAll:
            selection.selectAll();
            break;
        case Step::Kind::unlist:
            // Looks the item up in the full list, because positions in the shrinking list shift
            // after each removal and would no longer match the table's numbers.
            shown.removeOne(files[step.item]);
            state.setFiles(shown);
            break;
        }
    }
    QSet<QUuid> expected;
    for (int position : c.selected)
        expected.insert(id(position + 1));
    EXPECT_EQ(state.selectedFileIDs(), expected);
    // Table positions count from 0 and id() from 1, hence the added 1. A case without an anchor
    // demands that none is set, not merely that it differs.
    EXPECT_EQ(selection.anchor(), c.anchor ? std::optional<QUuid>(id(*c.anchor + 1)) : std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(SelectionModel, SelectionModelTableTest,
                         ::testing::ValuesIn(AnchoredSelectionTable::casesFor(false, true)),
                         AnchoredSelectionTable::nameOf);

} // namespace
