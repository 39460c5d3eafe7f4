// The duplicates page follows the scan's state, lists the groups and opens one on a click; the
// scan runs off the GUI thread while the page stays responsive.

#include "views/dashboard/DuplicatesView.h"
#include "views/dashboard/DuplicateGroupListModel.h"
#include "views/common/BusyIndicator.h"
#include "views/common/ContentUnavailableView.h"

#include "support/LibraryViewFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// The scan compares file contents, so these tests write real files into a temporary folder and add
// that folder as the root, with seeds of matching name and size. After reload a scan is started
// from the button or by choosing the tool, and waitForScan runs the event loop until the model
// reports its end. State during a scan is checked before that wait.
class DuplicatesViewTest : public LibraryViewFixture
{
protected:
    // A file of `size` bytes, each byte `fill`, in the temporary folder; its seed for the store.
    SeedFile writeFile(const QString &name, qint64 size, char fill)
    {
        QFile file(folder.filePath(name));
        // A failed open is recorded as a test failure, but the function goes on and still returns
        // a seed.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The buffer is at most 1 MiB, so a 48 MiB file is written in 48 passes without being held
        // in memory as a whole.
        const QByteArray chunk(qMin<qint64>(size, 1 << 20), fill);
        // The last write is trimmed to what is left: 1,500,000 bytes are written as 1,048,576 and
        // then 451,424. For a size of zero the buffer is empty too, but the loop doesn't start.
        for (qint64 written = 0; written < size; written += chunk.size())
            file.write(chunk.constData(), qMin<qint64>(chunk.size(), size - written));
        return SeedFile(name, size);
    }

    void showPage(DuplicatesView &page)
    {
        page.resize(640, 420);
        page.show();
        QApplication::processEvents();
    }

    // Runs the event loop until the scan has ended.
    void waitForScan()
    {
        // The limit of 60 seconds turns a scan that never ends into a failure instead of a hanging
        // test.
        QElapsedTimer waited;
        waited.start();
        // Events are processed instead of sleeping, so that work queued for the GUI thread can run
        // while the test waits.
        while (model->isScanningDuplicates() && waited.elapsed() < 60'000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        // A fatal check in a helper leaves only the helper; the calling test carries on with its
        // own checks.
        ASSERT_FALSE(model->isScanningDuplicates());
        // One more pass lets the page take in anything still queued when the scan ended.
        QApplication::processEvents();
    }

    // The page's states are told apart by the object name of the widget it currently shows.
    static QString contentName(const DuplicatesView &page) { return page.currentContent()->objectName(); }

    // Each test gets its own fixture object and so its own folder, which is removed with its
    // contents when the object is destroyed.
    QTemporaryDir folder;
};

// The two files are equal in size but not in content, so equal size alone must not make them a
// group.
TEST_F(DuplicatesViewTest, AScanThatFindsNothingLeavesTheEmptyStateAndAnEnabledButton)
{
    addRoot(folder.path(),
            {writeFile(QStringLiteral("a.bin"), 1000, 'a'), writeFile(QStringLiteral("b.bin"), 1000, 'b')});
    reload();
    DuplicatesView page(model->dashboard(), *model);
    showPage(page);
    EXPECT_EQ(contentName(page), QStringLiteral("duplicatesEmpty"));

    // The checks that follow run before the event loop is entered again, so they see the page as
    // the click itself left it.
    page.scanButton()->click();
    // The first scan: the spinner in a disabled button, and the scanning state.
    EXPECT_TRUE(model->isScanningDuplicates());
    EXPECT_FALSE(page.scanButton()->isEnabled());
    // The text is cleared while the spinner stands in its place, and it returns when the scan
    // ends.
    EXPECT_TRUE(page.scanButton()->text().isEmpty());
    EXPECT_TRUE(page.scanButton()->findChild<BusyIndicator *>()->isVisible());
    EXPECT_EQ(contentName(page), QStringLiteral("duplicatesScanning"));
    EXPECT_EQ(page.findChild<ContentUnavailableView *>(QStringLiteral("duplicatesScanning"))->title(),
              QStringLiteral("Scanning for duplicates\u2026"));
    EXPECT_TRUE(
        page.findChild<ContentUnavailableView *>(QStringLiteral("duplicatesScanning"))->description().isEmpty());
    saveArtifact(page, QStringLiteral("duplicates-scanning"));

    waitForScan();
    EXPECT_TRUE(page.scanButton()->isEnabled());
    EXPECT_EQ(page.scanButton()->text(), QStringLiteral("Scan"));
    EXPECT_FALSE(page.scanButton()->findChild<BusyIndicator *>()->isVisible());
    auto *empty = page.findChild<ContentUnavailableView *>(QStringLiteral("duplicatesEmpty"));
    EXPECT_EQ(contentName(page), QStringLiteral("duplicatesEmpty"));
    EXPECT_EQ(empty->title(), QStringLiteral("No exact duplicates found"));
    EXPECT_EQ(empty->description(),
              QStringLiteral("Run a scan after indexing. Hard links and zero-byte files are excluded."));
    saveArtifact(page, QStringLiteral("duplicates-none"));
}

TEST_F(DuplicatesViewTest, ListsTheGroupsLargestFirstAndKeepsThemDuringTheNextScan)
{
    // All five files are equal in size, so content alone separates the pair from the three. The
    // pair is seeded first, yet the group of three has to be listed first.
    addRoot(folder.path(),
            {writeFile(QStringLiteral("pair-1.bin"), 1'000'000, 'p'),
             writeFile(QStringLiteral("pair-2.bin"), 1'000'000, 'p'),
             writeFile(QStringLiteral("three-1.bin"), 1'000'000, 't'),
             writeFile(QStringLiteral("three-2.bin"), 1'000'000, 't'),
             writeFile(QStringLiteral("three-3.bin"), 1'000'000, 't')});
    reload();
    DuplicatesView page(model->dashboard(), *model);
    showPage(page);
    page.scanButton()->click();
    waitForScan();
    saveArtifact(page, QStringLiteral("duplicates-groups"));

    EXPECT_EQ(contentName(page), QStringLiteral("duplicateGroupList"));
    // The same model pointer is used after the second scan, so the page has to update its list
    // model in place and not swap it for a new one.
    QAbstractItemModel *rows = page.groupList()->model();
    ASSERT_EQ(rows->rowCount(), 2);
    EXPECT_EQ(rows->index(0, 0).data().toString(), QStringLiteral("3 copies \u00B7 1 MB each"));
    // One copy is kept, so three copies of 1 MB could free 2 MB, and the pair could free 1 MB.
    EXPECT_EQ(rows->index(0, 0).data(DuplicateGroupListModel::detailRole).toString(),
              QStringLiteral("Up to 2 MB reclaimable (logical)"));
    EXPECT_EQ(rows->index(1, 0).data().toString(), QStringLiteral("2 copies \u00B7 1 MB each"));
    EXPECT_EQ(rows->index(1, 0).data(DuplicateGroupListModel::detailRole).toString(),
              QStringLiteral("Up to 1 MB reclaimable (logical)"));
    // The accessible text joins the title and the detail line, so a screen reader gets both from
    // one row.
    EXPECT_EQ(rows->index(1, 0).data(Qt::AccessibleTextRole).toString(),
              QStringLiteral("2 copies \u00B7 1 MB each, Up to 1 MB reclaimable (logical)"));

    // A second scan keeps the old groups listed behind a disabled, spinning button.
    page.scanButton()->click();
    EXPECT_TRUE(model->isScanningDuplicates());
    EXPECT_FALSE(page.scanButton()->isEnabled());
    EXPECT_EQ(contentName(page), QStringLiteral("duplicateGroupList"));
    EXPECT_EQ(rows->rowCount(), 2);
    waitForScan();
    EXPECT_TRUE(page.scanButton()->isEnabled());
    // Scanning the same files again must replace the groups; had they been appended, there would
    // be four rows.
    EXPECT_EQ(rows->rowCount(), 2);
}

TEST_F(DuplicatesViewTest, ClickingAnywhereOnARowListsTheGroupsFiles)
{
    // The third file has the size of the copies but other content, so it must be missing from the
    // list that the click opens.
    addRoot(folder.path(),
            {writeFile(QStringLiteral("copy-1.bin"), 4000, 'c'), writeFile(QStringLiteral("copy-2.bin"), 4000, 'c'),
             writeFile(QStringLiteral("single.bin"), 4000, 's')});
    reload();
    // Choosing the tool starts a scan: the page opens on it.
    model->selectTool(SidebarTool::duplicates);
    // The scan is already running when the page is built, so the constructor has to read the
    // current state; it can't rely on a later change signal alone.
    DuplicatesView page(model->dashboard(), *model);
    EXPECT_TRUE(model->isScanningDuplicates());
    EXPECT_EQ(contentName(page), QStringLiteral("duplicatesScanning"));
    EXPECT_FALSE(page.scanButton()->isEnabled());
    showPage(page);
    waitForScan();
    ASSERT_EQ(page.groupList()->model()->rowCount(), 1);

    // The space between the texts and the chevron belongs to the row too.
    const QRect row = page.groupList()->visualRect(page.groupList()->model()->index(0, 0));
    // visualRect gives viewport coordinates, and the viewport is the widget that receives the
    // mouse, so the click is sent there and not to the list itself. The point is three quarters of
    // the way across, at the row's middle height.
    QTest::mouseClick(page.groupList()->viewport(), Qt::LeftButton, {},
                      QPoint(row.left() + row.width() * 3 / 4, row.center().y()));
    QApplication::processEvents();

    // Opening a group leaves the tool and lists the group's files under all files, with none of
    // them selected.
    EXPECT_FALSE(model->selectedTool().has_value());
    EXPECT_EQ(model->selectedCategory(), FileCategory::all);
    QStringList names;
    for (const auto &file : model->files())
        names.append(file->displayName());
    // Sorting the names keeps the check independent of the order in which the results are listed.
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("copy-1.bin"), QStringLiteral("copy-2.bin")}));
    EXPECT_TRUE(model->selectedFileIDs().isEmpty());
}

TEST_F(DuplicatesViewTest, TheWindowKeepsHandlingEventsWhileTheScanRuns)
{
    // Enough data that hashing takes a while on the scanner's thread.
    constexpr qint64 size = 48 << 20;
    addRoot(folder.path(),
            {writeFile(QStringLiteral("large-1.bin"), size, 'x'), writeFile(QStringLiteral("large-2.bin"), size, 'x'),
             writeFile(QStringLiteral("large-3.bin"), size, 'x')});
    reload();
    DuplicatesView page(model->dashboard(), *model);
    showPage(page);

    int ticksWhileScanning = 0;
    int repaintsWhileScanning = 0;
    QTimer ticker;
    ticker.setInterval(1);
    // The counters are captured by reference and declared before the timer, so they outlive it.
    // Ticks outside a scan are ignored and can't make the test pass.
    QObject::connect(&ticker, &QTimer::timeout, &page, [&] {
        if (!model->isScanningDuplicates())
            return;
        ++ticksWhileScanning;
        // repaint paints at once, whereas update would only queue a request that could be merged
        // with others.
        page.repaint(); // painting happens on the GUI thread, between the scan's results
        ++repaintsWhileScanning;
    });
    ticker.start();

    // Had the scan run inside the click, it would be over by the time click returned and the next
    // check would fail.
    page.scanButton()->click();
    // The click returned with the scan still under way.
    EXPECT_TRUE(model->isScanningDuplicates());
    waitForScan();
    ticker.stop();

    // The number of ticks depends on the machine, so one is enough. The equal counts show that
    // each counted tick also finished its repaint.
    EXPECT_GT(ticksWhileScanning, 0);
    EXPECT_EQ(repaintsWhileScanning, ticksWhileScanning);
    // The scan must still give the right result under this load: one group with the three files.
    EXPECT_EQ(model->duplicateGroups().size(), 1);
    EXPECT_EQ(model->duplicateGroups().first().fileIDs.size(), 3);
}

} // namespace
