/*
 * Runs an export session against fake services and checks the phases it passes through, the
 * results it leaves and how its size estimates settle. The fixture fills a list with two files and
 * a text, attaches the services and then records every phaseChanged signal as a string, so a test
 * can compare the whole course of an export. FolderServices writes small files into its own
 * temporary folder and throws for the path in failOn, which is how the failure tests pick the item
 * that breaks.
 */
#include <gtest/gtest.h>

#include "platform/core/AtomicFile.h"
#include "shelf/model/ShelfExportError.h"
#include "shelf/model/ShelfExportSession.h"
#include "shelf/model/ShelfItemList.h"
#include "shelf/model/ShelfServices.h"
#include "support/QtPrinters.h"

#include <QCoro/QCoroTask>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Puts the counters into the string for an export, so that a list of phases also shows the
// progress, as in "exporting 1/3".
QString describe(const ShelfExportSession::Phase &phase)
{
    switch (phase.kind) {
    case ShelfExportSession::Phase::Kind::collecting:
        return QStringLiteral("collecting");
    case ShelfExportSession::Phase::Kind::ready:
        return QStringLiteral("ready");
    case ShelfExportSession::Phase::Kind::exporting:
        return QStringLiteral("exporting %1/%2").arg(phase.done).arg(phase.total);
    }
    // Reached only with a kind the switch doesn't name.
    return {};
}

// Services over a temporary folder: a file is "prepared" as a copy of its name with ".out",
// an archive is an empty file, estimates are the file's size; `failOn` makes that file's
// preparation fail.
class FolderServices : public ShelfServices
{
public:
    // This is a coroutine, so the exception below isn't thrown at the caller directly: the task
    // keeps it and rethrows it when awaited.
    QCoro::Task<std::optional<ExportEstimate>> estimate(QString path, ExportPreset,
                                                        std::shared_ptr<std::atomic_bool>) override
    {
        if (path == failOn)
            throw ShelfExportError(ShelfExportError::Kind::unreadable, QFileInfo(path).fileName());
        // The output size is a fixed 7, which can't be mistaken for the 5 bytes of a source file
        // in the totals.
        co_return ExportEstimate{QFileInfo(path).size(), 7, std::nullopt, QStringLiteral("out"), false};
    }
    QCoro::Task<QString> prepare(QString path, ExportPreset, QString folder) override
    {
        if (path == failOn)
            throw ShelfExportError(ShelfExportError::Kind::unreadable, QFileInfo(path).fileName());
        const QString target = folder + QLatin1Char('/') + QFileInfo(path).fileName() + QStringLiteral(".out");
        AtomicFile::write(target, "prepared");
        co_return target;
    }
    QCoro::Task<QString> zip(QStringList paths, QString name, QString folder) override
    {
        // Kept so that a test can see how many files went into the archive.
        zipped = paths;
        const QString target = folder + QLatin1Char('/') + name + QStringLiteral(".zip");
        AtomicFile::write(target, "zip");
        co_return target;
    }
    // Every export in a test gets this same folder, and it is removed together with the services.
    QString makeOutputDirectory() override { return output.path(); }
    QCoro::Task<> copy(QString, QString) override { co_return; }
    QCoro::Task<ExtractedText> extractText(QStringList) override { co_return ExtractedText{}; }

    QTemporaryDir output;
    // Compared with the full path, not the file name.
    QString failOn;
    QStringList zipped;
};

// A session over a list of two files and a text, recording its phases.
class ShelfExportSessionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char *name : {"a.jpg", "b.jpg"}) {
            const QString path = sources.path() + QLatin1Char('/') + QString::fromLatin1(name);
            // Five bytes for each file, which the estimate test finds again in its total.
            AtomicFile::write(path, "12345");
            list.append({ShelfItem::file(path)});
        }
        list.append({ShelfItem::text(QStringLiteral("a note"))});
        session.setServices(&services);
        // Connected after the list is filled, so phases holds only what a test itself sets off.
        // The phase is read from the session while the signal is being delivered.
        QObject::connect(&session, &ShelfExportSession::phaseChanged,
                         [this] { phases.append(describe(session.phase())); });
    }

    QStringList resultNames() const
    {
        QStringList names;
        for (const QUrl &url : session.results())
            names.append(url.fileName());
        return names;
    }

    QTemporaryDir sources;
    FolderServices services;
    ShelfItemList list;
    // Declared after the services and the list, so it is destroyed before both of them.
    ShelfExportSession session{list};
    QStringList phases;
};

} // namespace

TEST_F(ShelfExportSessionTest, AnExportCountsEachItemAndEndsReady)
{
    QCoro::waitFor(session.exportItems());
    // One step is reported before the first item and one after each item. The text counts as well,
    // hence a total of 3.
    EXPECT_EQ(phases, QStringList({"exporting 0/3", "exporting 1/3", "exporting 2/3", "exporting 3/3", "ready"}));
    // The text becomes a file named after its content. It lacks the ".out" suffix because it
    // doesn't pass through prepare().
    EXPECT_EQ(resultNames(), QStringList({"a.jpg.out", "b.jpg.out", "a note.txt"}));
    EXPECT_FALSE(session.errorMessage());

    // An edit of the items takes the results away; a second leave changes nothing.
    phases.clear();
    session.leaveReady();
    // phaseChanged must not be emitted again when the session is already collecting, or phases
    // would hold two entries.
    session.leaveReady();
    EXPECT_EQ(phases, QStringList({"collecting"}));
    EXPECT_TRUE(session.results().isEmpty());
}

TEST_F(ShelfExportSessionTest, ZippedResultsAreOneArchive)
{
    session.setZipResults(true);
    QCoro::waitFor(session.exportItems());
    ASSERT_EQ(session.results().size(), 1);
    EXPECT_TRUE(session.results().first().fileName().endsWith(QStringLiteral(".zip")));
    // All three exported files go into the archive, the one made from the text included.
    EXPECT_EQ(services.zipped.size(), 3);
    EXPECT_TRUE(session.isReady());
}

TEST_F(ShelfExportSessionTest, AFailureGoesBackToCollectingWithItsMessage)
{
    services.failOn = list.items().at(1).filePath();
    QCoro::waitFor(session.exportItems());
    // The first file is done at 1/3 when the second one throws. The export stops there, and the
    // text is never reached.
    EXPECT_EQ(phases, QStringList({"exporting 0/3", "exporting 1/3", "collecting"}));
    EXPECT_EQ(session.errorMessage(),
              ShelfExportError(ShelfExportError::Kind::unreadable, QStringLiteral("b.jpg")).message());
    EXPECT_TRUE(session.results().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(services.output.path() + QStringLiteral("/a.jpg.out"))) << "what was written stays";
}

TEST_F(ShelfExportSessionTest, WithoutServicesNothingIsExported)
{
    // Without services the export fails with a message, but it doesn't leave the collecting phase.
    ShelfExportSession bare(list);
    QCoro::waitFor(bare.exportItems());
    EXPECT_EQ(bare.phase(), ShelfExportSession::Phase::collecting());
    EXPECT_TRUE(bare.errorMessage());

    ShelfItemList empty;
    ShelfExportSession nothing(empty);
    nothing.setServices(&services);
    QCoro::waitFor(nothing.exportItems());
    EXPECT_FALSE(nothing.errorMessage()) << "an empty shelf exports nothing and fails nothing";
}

TEST_F(ShelfExportSessionTest, ShownResultsAndReturnToEditing)
{
    // An empty list of results is ignored, so the session doesn't become ready with nothing to
    // show.
    session.showResults({});
    EXPECT_TRUE(phases.isEmpty());
    session.showResults({QUrl::fromLocalFile(QStringLiteral("/out/x.zip"))});
    EXPECT_EQ(resultNames(), QStringList({"x.zip"}));
    session.returnToEditing();
    EXPECT_EQ(phases, QStringList({"ready", "collecting"}));
    EXPECT_TRUE(session.results().isEmpty());
}

TEST_F(ShelfExportSessionTest, EstimatesSettleWithFailuresAndFollowTheItems)
{
    services.failOn = list.items().at(1).filePath();
    // The spy has to exist before the refresh starts, or it could miss the signal.
    QSignalSpy settled(&session, &ShelfExportSession::failedEstimatesChanged);
    session.refreshEstimates();
    EXPECT_FALSE(session.estimatesSettled());
    ASSERT_TRUE(settled.wait());
    // The signal tells of the failure only. Other estimates may still be running, so this waits
    // until none is left.
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.estimatesSettled(); }));
    // Settled means that no estimate is pending, complete that none failed. Here the first file
    // succeeded and the second failed, so the totals below cover one file: 5 bytes in, 7 out.
    EXPECT_FALSE(session.estimatesComplete());
    EXPECT_EQ(session.totalOriginalBytes(), 5);
    EXPECT_EQ(session.totalOutputBytes(), 7);
    EXPECT_EQ(session.failedEstimates(), QSet<QUuid>{list.items().at(1).id});

    const QUuid first = list.items().at(0).id;
    // Forgetting the two files empties both sets, so the text had no entry in either.
    session.forgetEstimates({first, list.items().at(1).id});
    EXPECT_TRUE(session.estimates().isEmpty());
    EXPECT_TRUE(session.failedEstimates().isEmpty());

    // A new preset starts over.
    session.setPreset(ExportPreset::original());
    // Nobody calls refreshEstimates() here: the change of preset has to start the new estimates by
    // itself.
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.estimates().contains(first); }));
    session.clearEstimates();
    EXPECT_TRUE(session.estimates().isEmpty());
}
