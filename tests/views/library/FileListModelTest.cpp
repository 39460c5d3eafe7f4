// The list model: a new list for the same place passed on as rows removed, moved, inserted and
// changed, and another place as a reset; thumbnails asked for the rows a view shows, a few at
// a time, and dropped when they arrive for a file that is no longer listed.

#include "views/library/FileListModel.h"
#include "support/LibraryViewFixture.h"
#include "support/QtPrinters.h"
#include "support/RowSignals.h"
#include "views/library/FileGridView.h"
#include "views/library/FileListView.h"
#include "views/library/FileTileDelegate.h"
#include "library/catalog/FileRepository.h"

#include <QAbstractItemModelTester>
#include <QFuture>
#include <QItemSelectionModel>
#include <QPromise>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <QCoro/QCoroFuture>

// The signals seen, readable in a failure (found by argument-dependent lookup).
static void PrintTo(const QStringList &list, std::ostream *out)
{
    *out << '{' << list.join(QStringLiteral(", ")).toStdString() << '}';
}

namespace {

// A thumbnail source that answers only when the test says so.
class HeldThumbnails
{
public:
    // Answers what is still held, and waits until every request has its answer, so that none
    // is left hanging on this source.
    ~HeldThumbnails()
    {
        for (const auto &promise : std::as_const(m_promises)) {
            promise->addResult(std::nullopt);
            promise->finish();
            ++m_answered;
        }
        EXPECT_TRUE(QTest::qWaitFor([this] { return m_delivered == m_answered; }, 10000));
    }

    FileListModel::ThumbnailSource source()
    {
        return [this](std::shared_ptr<FileRecord> record, QSizeF) -> QCoro::Task<std::optional<QImage>> {
            auto promise = std::make_shared<QPromise<std::optional<QImage>>>();
            promise->start();
            m_promises.insert(record->id(), promise);
            asked.append(record->id());
            std::optional<QImage> image = co_await promise->future();
            // The model's request resumes with the answer as this returns.
            ++m_delivered;
            co_return image;
        };
    }

    // Answers the request and waits until the model has it.
    void answer(const QUuid &fileID, std::optional<QImage> image)
    {
        auto promise = m_promises.take(fileID);
        ASSERT_TRUE(promise);
        promise->addResult(image);
        promise->finish();
        ++m_answered;
        ASSERT_TRUE(QTest::qWaitFor([this] { return m_delivered == m_answered; }, 10000));
    }

    QList<QUuid> asked;

private:
    QHash<QUuid, std::shared_ptr<QPromise<std::optional<QImage>>>> m_promises;
    int m_answered = 0;
    int m_delivered = 0;
};

class FileListModelTest : public LibraryViewFixture
{
protected:
    void seed(int count)
    {
        QList<SeedFile> seeds;
        for (int i = 0; i < count; ++i)
            seeds.append(SeedFile(QStringLiteral("file-%1.png").arg(i, 3, 10, QLatin1Char('0')), 1'000 + i, i,
                                  FileCategory::images));
        addRoot(QStringLiteral("/home/me/Pictures"), seeds);
        reload();
        show(repository.allAvailableFiles());
    }

    void show(const FileRepository::Records &records)
    {
        FileRepository::DownloadAgentGroup group;
        for (const auto &record : records)
            group.fileIDs.append(record->id());
        model->showDownloadApp(group);
    }

    static QImage picture() { return QImage(QSize(720, 480), QImage::Format_ARGB32_Premultiplied); }

    // A record per letter, the same one each time it is asked for; an upper-case letter is the
    // lower-case one's record, written since it was last listed.
    FileRepository::Records letters(const QString &names)
    {
        FileRepository::Records records;
        for (const QChar name : names) {
            const QChar letter = name.toLower();
            auto &record = m_letters[letter];
            if (!record) {
                FileRecord::Values values;
                values.displayName = QString(letter) + QStringLiteral(".txt");
                values.normalizedPath = QStringLiteral("/home/me/") + values.displayName;
                values.contentTypeIdentifier = QStringLiteral("public.plain-text");
                values.byteSize = 100;
                record = std::make_shared<FileRecord>(values);
            }
            if (name.isUpper())
                record->setByteSize(record->byteSize() + 1);
            records.append(record);
        }
        return records;
    }

    QString namesOf(const FileListModel &files) const
    {
        QString names;
        for (int row = 0; row < files.rowCount(); ++row)
            names += files.record(row)->displayName().front();
        return names;
    }

    HeldThumbnails held;

private:
    QHash<QChar, std::shared_ptr<FileRecord>> m_letters;
};

} // namespace

TEST_F(FileListModelTest, ANewListForTheSamePlaceIsPassedOnAsWhatChanged)
{
    struct Case
    {
        const char *name;
        QString before;
        QString after;
        QStringList expected;
    };
    const QList<Case> cases = {
        {"appended", "abc", "abcd", {"inserted 3..3"}},
        {"inserted at the top and between", "abc", "xabyc", {"inserted 0..0", "inserted 3..3"}},
        {"removed runs, the lower first", "abcdef", "adf", {"removed 4..4", "removed 1..2"}},
        {"one row moved up", "abcde", "dabce", {"moved 3 to 0"}},
        {"one row moved down", "abcde", "bcdea", {"moved 0 to 5"}},
        {"removed, moved and inserted", "abcdef", "xfbcde", {"removed 0..0", "moved 4 to 0", "inserted 0..0"}},
        {"the first files", "", "ab", {"inserted 0..1"}},
        {"every file gone", "abc", "", {"removed 0..2"}},
        {"written records", "abcd", "aBcDe", {"inserted 4..4", "changed 1..1", "changed 3..3"}},
        {"written and moved", "abcd", "Dabc", {"moved 3 to 0", "changed 0..0"}},
        {"most rows moved", "abcdef", "fedcba", {"reset"}},
        {"nothing in common", "abc", "xyz", {"reset"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        model->setFiles(letters(c.before));
        FileListModel files(*model, *model);
        QAbstractItemModelTester tester(&files, QAbstractItemModelTester::FailureReportingMode::Fatal);
        RowSignals row(files);

        model->setFiles(letters(c.after));
        EXPECT_EQ(row.seen, c.expected);
        EXPECT_EQ(namesOf(files), c.after.toLower());
        for (int index = 0; index < files.rowCount(); ++index)
            EXPECT_EQ(files.rowOf(files.fileID(index)), index);
    }
}

TEST_F(FileListModelTest, AListReplacedWhileAChangeIsPassedOnFollowsIt)
{
    model->setFiles(letters("abcd"));
    FileListModel files(*model, *model);
    QAbstractItemModelTester tester(&files, QAbstractItemModelTester::FailureReportingMode::Fatal);
    RowSignals row(files);
    // A view that answers the removal by changing the list again.
    QObject::connect(
        &files, &QAbstractItemModel::rowsRemoved, &files, [this] { model->setFiles(letters("xbd")); },
        Qt::SingleShotConnection);

    model->setFiles(letters("bcde"));
    EXPECT_EQ(row.seen,
              (QStringList{"removed 0..0", "inserted 3..3", "removed 3..3", "removed 1..1", "inserted 0..0"}));
    EXPECT_EQ(namesOf(files), QStringLiteral("xbd"));
}

TEST_F(FileListModelTest, AChangeOfMoreStepsThanAResetIsWorthIsAReset)
{
    // Every other row goes: one removal each, past the steps a change is passed on with.
    QString before;
    QString after;
    for (int i = 0; i < 2 * FileListModel::maxChangeSteps + 2; ++i) {
        const QChar name(0x4e00 + i); // letters without case
        before += name;
        if (i % 2 == 0)
            after += name;
    }
    model->setFiles(letters(before));
    FileListModel files(*model, *model);
    RowSignals row(files);
    model->setFiles(letters(after));
    EXPECT_EQ(row.seen, QStringList{"reset"});
    EXPECT_EQ(files.rowCount(), after.size());
}

TEST_F(FileListModelTest, AnotherPlaceResetsAndAReloadOfTheSameOneChangesInPlace)
{
    const auto pictures = addRoot(QStringLiteral("/home/me/Pictures"),
                                  {SeedFile(QStringLiteral("a.png"), 1'000, 3, FileCategory::images),
                                   SeedFile(QStringLiteral("b.png"), 1'000, 4, FileCategory::images)});
    addRoot(QStringLiteral("/home/me/Documents"), {SeedFile(QStringLiteral("c.pdf"), 1'000, 5)});
    reload();
    model->selectCategory(FileCategory::all);
    FileListModel files(*model, *model);
    QSignalSpy listed(model.get(), &LibraryViewModel::filesChanged);
    ASSERT_TRUE(QTest::qWaitFor([&] { return files.rowCount() == 3; }, 10000));
    RowSignals row(files);
    QSignalSpy reset(&files, &QAbstractItemModel::modelReset);

    // Another category: a new list, whatever it shares with the last.
    listed.clear();
    model->selectCategory(FileCategory::images);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !listed.isEmpty(); }, 10000));
    EXPECT_EQ(row.seen, QStringList{"reset"});
    EXPECT_EQ(files.rowCount(), 2);

    // The same category reloaded with a new file: passed on in place.
    row.seen.clear();
    addRoot(QStringLiteral("/home/me/Camera"), {SeedFile(QStringLiteral("new.png"), 1'000, 1, FileCategory::images)});
    reload();
    EXPECT_EQ(row.seen, QStringList{"inserted 0..0"});

    // Another root.
    row.seen.clear();
    listed.clear();
    model->selectRoot(*pictures);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !listed.isEmpty(); }, 10000));
    EXPECT_EQ(row.seen, QStringList{"reset"});
    EXPECT_EQ(files.rowCount(), 2);
    EXPECT_EQ(reset.size(), 2);
}

TEST_F(FileListModelTest, ListKeepsItsScrollPositionAndSelectionAcrossAChangeInPlace)
{
    seed(60);
    FileListView list(*model, *model, *model, model->shelf());
    list.resize(600, 300);
    list.show();
    const QUuid chosen = list.files().fileID(30);
    const QUuid leaving = list.files().fileID(50);
    model->select(leaving);
    model->toggleSelection(chosen);
    list.verticalScrollBar()->setValue(20);
    const int scrolled = list.verticalScrollBar()->value();
    const double clickedAt = model->lastFileClickAt();

    // A selected file below the screen goes, and one above the screen moves to the end. The
    // view leaves the view model's selection to the view model: dropping the rows that go is
    // no click.
    auto records = model->files();
    records.removeAt(50);
    records.append(records.takeAt(10));
    model->setFiles(records);

    EXPECT_EQ(list.verticalScrollBar()->value(), scrolled);
    EXPECT_EQ(model->selectedFileIDs(), (QSet<QUuid>{chosen, leaving}));
    EXPECT_EQ(model->lastFileClickAt(), clickedAt);
    const QModelIndexList selected = list.selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(list.files().fileID(selected.first().row()), chosen);
    EXPECT_EQ(list.files().fileID(list.currentIndex().row()), chosen);
    EXPECT_EQ(list.files().rowOf(leaving), -1);
}

TEST_F(FileListModelTest, ThumbnailsRunAFewAtATimeAndArriveOnTheirRow)
{
    seed(10);
    FileListModel files(*model, *model);
    files.setThumbnailSource(held.source());
    QSignalSpy changed(&files, &QAbstractItemModel::dataChanged);

    files.requestThumbnails(0, 9);
    EXPECT_EQ(files.runningThumbnailRequests(), FileListModel::maxThumbnailRequests);
    EXPECT_EQ(files.waitingThumbnailRequests(), 10 - FileListModel::maxThumbnailRequests);
    EXPECT_EQ(held.asked.size(), FileListModel::maxThumbnailRequests);

    const QUuid first = files.fileID(0);
    held.answer(first, picture());
    EXPECT_TRUE(files.index(0).data(FileListModel::thumbnailRole).isValid());
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), 0);
    // Its slot went to the next waiting row.
    EXPECT_EQ(held.asked.size(), FileListModel::maxThumbnailRequests + 1);

    // A file without a picture keeps its icon, and is not asked for again.
    held.answer(files.fileID(1), std::nullopt);
    EXPECT_FALSE(files.index(1).data(FileListModel::thumbnailRole).isValid());
    const qsizetype asked = held.asked.size();
    files.requestThumbnails(0, 1);
    EXPECT_EQ(held.asked.size(), asked);
}

TEST_F(FileListModelTest, ClearingTheCachesDropsKeptThumbnailsAndAsksAgain)
{
    seed(3);
    FileListModel files(*model, *model);
    files.setThumbnailSource(held.source());
    files.requestThumbnails(0, 2);
    for (int row = 0; row < 3; ++row)
        held.answer(files.fileID(row), picture());
    ASSERT_EQ(files.cachedThumbnailCount(), 3);
    QSignalSpy changed(&files, &QAbstractItemModel::dataChanged);

    // Emptying the view model's thumbnails leaves no stale picture on screen: the rows repaint
    // without one, and the rows shown are asked for again.
    auto clearing = model->clearCaches();
    EXPECT_EQ(files.cachedThumbnailCount(), 0);
    EXPECT_FALSE(files.index(0).data(FileListModel::thumbnailRole).isValid());
    EXPECT_FALSE(changed.isEmpty());
    EXPECT_EQ(held.asked.size(), 6);
    held.answer(files.fileID(0), picture());
    EXPECT_TRUE(files.index(0).data(FileListModel::thumbnailRole).isValid());
    QCoro::waitFor(std::move(clearing));
}

TEST_F(FileListModelTest, LateThumbnailForAFileNoLongerShownIsDropped)
{
    seed(4);
    FileListModel files(*model, *model);
    files.setThumbnailSource(held.source());
    files.requestThumbnails(0, 1);
    const QUuid leaving = files.fileID(0);
    const QUuid staying = files.fileID(1);

    // The list changes under the running requests: the first file goes, the second moves up.
    auto records = repository.allAvailableFiles();
    records.erase(
        std::remove_if(records.begin(), records.end(), [&](const auto &record) { return record->id() == leaving; }),
        records.end());
    show(records);
    ASSERT_EQ(files.rowOf(leaving), -1);
    QSignalSpy changed(&files, &QAbstractItemModel::dataChanged);

    held.answer(leaving, picture());
    EXPECT_TRUE(changed.isEmpty());
    EXPECT_EQ(files.cachedThumbnailCount(), 0);
    for (int row = 0; row < files.rowCount(); ++row)
        EXPECT_FALSE(files.index(row).data(FileListModel::thumbnailRole).isValid()) << row;

    held.answer(staying, picture());
    const int row = files.rowOf(staying);
    EXPECT_TRUE(files.index(row).data(FileListModel::thumbnailRole).isValid());
}

TEST_F(FileListModelTest, GridAsksOnlyForTheTilesOnScreen)
{
    seed(60);
    FileGridView grid(*model, *model, *model, model->shelf());
    grid.files().setThumbnailSource(held.source());
    grid.resize(700, 300);
    grid.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !held.asked.isEmpty(); }, 10000));

    const auto rowsOnScreen = [&grid] {
        return grid.rowsIn(grid.viewport()->rect().translated(0, grid.verticalScrollBar()->value()));
    };
    const QList<int> top = rowsOnScreen();
    for (const QUuid &id : held.asked)
        EXPECT_TRUE(top.contains(grid.files().rowOf(id)));

    // Jump to the end: the tiles passed over are never asked for.
    grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum());
    const QList<int> bottom = rowsOnScreen();
    for (const QUuid &id : QList<QUuid>(held.asked))
        held.answer(id, picture());
    ASSERT_TRUE(QTest::qWaitFor([&] { return bottom.contains(grid.files().rowOf(held.asked.last())); }, 10000));
    for (const QUuid &id : held.asked) {
        const int row = grid.files().rowOf(id);
        EXPECT_TRUE(top.contains(row) || bottom.contains(row)) << row;
    }
}

// The grid keeps each thumbnail fitted to its tile; what it paints must still be the picture
// of the file the tile shows now, at the tile's size now.
TEST_F(FileListModelTest, GridPaintsThePictureOfTheFileItShowsNowAtItsSize)
{
    seed(2);
    FileGridView grid(*model, *model, *model, model->shelf());
    grid.files().setThumbnailSource(held.source());
    grid.resize(700, 500);
    grid.show();
    FileListModel &files = grid.files();
    const auto solid = [](QColor colour) {
        QImage image(QSize(720, 480), QImage::Format_RGB32);
        image.fill(colour);
        return image;
    };
    const auto shown = [&](QPoint offset = {}) {
        const QRect well = FileTileDelegate::wellRect(grid.visualRect(files.index(0)));
        return grid.viewport()->grab().toImage().pixelColor(well.center() + offset);
    };
    const auto answerFirstRow = [&](QColor colour) {
        files.requestThumbnails(0, 0);
        held.answer(files.fileID(0), solid(colour));
    };
    const QUuid first = files.fileID(0);
    answerFirstRow(Qt::red);
    EXPECT_EQ(shown(), QColor(Qt::red));

    // A narrower window: the picture covers the new, narrower well to its edges.
    const int wideWell = FileTileDelegate::wellRect(grid.visualRect(files.index(0))).width();
    grid.resize(520, 500);
    const int narrowWell = FileTileDelegate::wellRect(grid.visualRect(files.index(0))).width();
    ASSERT_NE(narrowWell, wideWell);
    EXPECT_EQ(shown(QPoint(narrowWell / 2 - 3, 0)), QColor(Qt::red));
    EXPECT_EQ(shown(QPoint(-narrowWell / 2 + 3, 0)), QColor(Qt::red));

    // The file changes on disk: its old picture is not shown, and its new one is.
    model->files()[0]->setByteSize(model->files()[0]->byteSize() + 1);
    EXPECT_NE(shown(), QColor(Qt::red));
    answerFirstRow(Qt::blue);
    EXPECT_EQ(shown(), QColor(Qt::blue));

    // The tile shows another file: it never borrows the picture the first file had.
    auto records = repository.allAvailableFiles();
    records.erase(
        std::remove_if(records.begin(), records.end(), [&](const auto &record) { return record->id() == first; }),
        records.end());
    show(records);
    ASSERT_NE(files.fileID(0), first);
    EXPECT_NE(shown(), QColor(Qt::blue));
    answerFirstRow(Qt::green);
    EXPECT_EQ(shown(), QColor(Qt::green));
}

TEST_F(FileListModelTest, GridKeepsItsScrollPositionAndGrowsWithRowsAddedInPlace)
{
    seed(60);
    FileGridView grid(*model, *model, *model, model->shelf());
    grid.resize(700, 300);
    grid.show();
    grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum() / 2);
    const int scrolled = grid.verticalScrollBar()->value();
    const int maximum = grid.verticalScrollBar()->maximum();
    QSignalSpy reset(&grid.files(), &QAbstractItemModel::modelReset);

    model->setFiles(model->files() + letters("abcdefghijklmnopqrstuvwxyz"));

    EXPECT_TRUE(reset.isEmpty());
    EXPECT_EQ(grid.verticalScrollBar()->value(), scrolled);
    EXPECT_GT(grid.verticalScrollBar()->maximum(), maximum);
}
