// The list model's thumbnails: asked for the rows a view shows, a few at a time, and dropped
// when they arrive for a file that is no longer listed.

#include "views/library/FileListModel.h"
#include "support/LibraryViewFixture.h"
#include "views/library/FileGridView.h"
#include "views/library/FileTileDelegate.h"

#include <QFuture>
#include <QPromise>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <QCoro/QCoroFuture>

namespace {

// A thumbnail source that answers only when the test says so.
class HeldThumbnails
{
public:
    // Answers what is still held, so that no request is left hanging.
    ~HeldThumbnails()
    {
        for (const auto &promise : std::as_const(m_promises)) {
            promise->addResult(std::nullopt);
            promise->finish();
        }
        QTest::qWait(5);
    }

    FileListModel::ThumbnailSource source()
    {
        return [this](std::shared_ptr<FileRecord> record, QSizeF) -> QCoro::Task<std::optional<QImage>> {
            auto promise = std::make_shared<QPromise<std::optional<QImage>>>();
            promise->start();
            m_promises.insert(record->id(), promise);
            asked.append(record->id());
            co_return co_await promise->future();
        };
    }

    void answer(const QUuid &fileID, std::optional<QImage> image)
    {
        auto promise = m_promises.take(fileID);
        ASSERT_TRUE(promise);
        promise->addResult(image);
        promise->finish();
        QTest::qWait(1); // let the waiting coroutines resume
    }

    QList<QUuid> asked;

private:
    QHash<QUuid, std::shared_ptr<QPromise<std::optional<QImage>>>> m_promises;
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

    HeldThumbnails held;
};

} // namespace

TEST_F(FileListModelTest, ThumbnailsRunAFewAtATimeAndArriveOnTheirRow)
{
    seed(10);
    FileListModel files(*model);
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

TEST_F(FileListModelTest, LateThumbnailForAFileNoLongerShownIsDropped)
{
    seed(4);
    FileListModel files(*model);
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
    FileGridView grid(*model);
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
    FileGridView grid(*model);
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
