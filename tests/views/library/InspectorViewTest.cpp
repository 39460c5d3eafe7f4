// The inspector follows the selection: nothing, several files or the sheet of one file with
// its facts, recognised text, location and actions; thumbnails of files no longer shown are
// dropped.

#include "views/library/InspectorView.h"
#include "views/common/ContentUnavailableView.h"
#include "views/common/DisclosureSection.h"
#include "views/common/FileIconFan.h"
#include "views/library/InspectorIconButton.h"
#include "views/library/InspectorPreview.h"
#include "views/common/LineLimitedLabel.h"
#include "views/library/MultiSelectionSummary.h"

#include "domain/ByteCountFormat.h"
#include "domain/DateText.h"
#include "preview/PreviewCoordinator.h"
#include "support/LibraryViewFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QSemaphore>
#include <QTest>
#include <QToolButton>

#include <atomic>

namespace {

// Thumbnails that are plain colours: red for images, blue for the rest. A file whose name
// starts with "slow" waits for `releaseSlow()` first.
struct Thumbnails
{
    // Starts without permits, so a "slow" request blocks in acquire() until a test or the
    // fixture's destructor releases one.
    QSemaphore slow;
    // Atomic because the count goes up on the threads that make thumbnails while the tests read it
    // on their own.
    std::atomic<int> made = 0;

    ThumbnailGenerator::Result make(const QString &path, const QSize &box)
    {
        // The last part of the path is the file name: "/home/me/Downloads/slow-photo.jpg" gives
        // "slow-photo.jpg", so a folder called "slow" would not block.
        if (path.section(QLatin1Char('/'), -1).startsWith(QStringLiteral("slow")))
            slow.acquire();
        // boundedTo() takes the smaller width and the smaller height separately: a box of 268 by
        // 180 gives 40 by 20, and a box of 30 by 100 gives 30 by 20.
        QImage image(box.boundedTo(QSize(40, 20)), QImage::Format_ARGB32);
        // The ending alone picks the colour, so photo.jpg and slow-photo.jpg are both red and
        // cannot be told apart by their pictures.
        image.fill(path.endsWith(QStringLiteral(".jpg")) ? Qt::red : Qt::blue);
        // Counted once the picture is drawn but before it is returned, so a test that sees the
        // count rise must still let the event loop deliver the result.
        ++made;
        return {image, {}};
    }
};

// Makes the two recognition setters callable from tests, so that a recognition can be played
// through without running one.
class InspectorTestModel : public ViewTestLibraryModel
{
public:
    using LibraryViewModel::setOcrBusy;
    using LibraryViewModel::setOcrPreviewText;
    using ViewTestLibraryModel::ViewTestLibraryModel;
};

class InspectorViewTest : public LibraryViewFixture
{
protected:
    // Puts an InspectorTestModel in the place of the fixture's model, wired to the recording fakes
    // and to the coloured thumbnails. The model is attached to the container before the files are
    // added and reloaded.
    InspectorViewTest()
    {
        LibraryEnvironment environment;
        environment.fileActions = &fileActions;
        environment.clipboard = &clipboard;
        environment.folderChooser = &chooser;
        environment.sound = &sound;
        environment.clock = &clock;
        environment.reduceMotion = [] { return true; };
        // Refers to the fixture's own member, so requests made by the model end up in the counter
        // and the semaphore the tests look at.
        environment.thumbnailGenerator = [this](const QString &path, const QSize &box) {
            return thumbnails.make(path, box);
        };
        model = std::make_unique<InspectorTestModel>(environment);
        model->attach(*container);
        // Each file has a part to play: report.pdf has a source and a size that needs rounding,
        // photo.jpg is the ordinary image, slow-photo.jpg holds up its thumbnail by its name, and
        // notes.txt has an empty source.
        addRoot(QStringLiteral("/home/me/Downloads"),
                {SeedFile(QStringLiteral("report.pdf"), 1'234'567, 3, FileCategory::documents, false,
                          QStringLiteral("example.com")),
                 SeedFile(QStringLiteral("photo.jpg"), 2'000, 5, FileCategory::images),
                 SeedFile(QStringLiteral("slow-photo.jpg"), 3'000, 6, FileCategory::images),
                 SeedFile(QStringLiteral("notes.txt"), 500, 7, FileCategory::documents, false, QString())});
        reload();
        model->selectCategory(FileCategory::all);
        settle();
    }

    // Frees requests still waiting in acquire(). A test that fails before its own release would
    // otherwise leave a thread blocked for good. A hundred permits are far more than the tests can
    // have waiting.
    ~InspectorViewTest() override { thumbnails.slow.release(100); }

    // The cast holds because the constructor puts this type into the model; a test that swaps in
    // another model must not call it.
    InspectorTestModel &testModel() { return static_cast<InspectorTestModel &>(*model); }

    static void settle()
    {
        // Handling one event can post another, so one pass may not be enough. This does not wait
        // for work on other threads; waitUntil() is for that.
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }

    // Runs the event loop until `done` holds, for a while at most.
    template <typename Condition>
    static bool waitUntil(Condition done)
    {
        QElapsedTimer waited;
        waited.start();
        // The condition is looked at before the time, so one that already holds returns without
        // running any events.
        while (!done() && waited.elapsed() < 10'000)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        // Asked once more, so a condition met in the very last pass still counts. It is evaluated
        // many times and must have no side effects.
        return done();
    }

    void show(InspectorView &inspector)
    {
        // A fixed size, given before showing, keeps the screenshots alike and lets button widths
        // be compared between two files.
        inspector.resize(300, 640);
        inspector.show();
        settle();
    }

    void selectByName(const QString &name)
    {
        model->select(idOf(name));
        settle();
    }

    // Hands out the shared record itself, so a test can change it in place. It is null for a name
    // that was not seeded, and callers use the result without checking.
    std::shared_ptr<FileRecord> record(const QString &name) const
    {
        for (const auto &file : repository.allAvailableFiles())
            if (file->displayName() == name)
                return file;
        return nullptr;
    }

    // The shown value of the fact row, or none when the row is hidden.
    static std::optional<QString> fact(const InspectorView &inspector, const QString &label)
    {
        // The label is part of the row's object name: "Kind" looks for "factKind". A mistyped
        // label therefore reads as a hidden row, which matters where a test expects none.
        auto *row = inspector.findChild<QWidget *>(QStringLiteral("fact") + label);
        // isHidden() is about the row's own state. isVisible() would also be false when a parent
        // is not on screen.
        if (!row || row->isHidden())
            return std::nullopt;
        return row->findChild<QLabel *>(QStringLiteral("factValue"))->text();
    }

    static QStringList iconButtons(const InspectorView &inspector)
    {
        QList<InspectorIconButton *> buttons;
        for (InspectorIconButton *button : inspector.findChildren<InspectorIconButton *>())
            if (!button->isHidden())
                buttons.append(button);
        // findChildren() returns children in the order of the object tree, so they are sorted from
        // left to right. Their x() values compare only because the buttons share a parent, and
        // only after the layout has run.
        std::sort(buttons.begin(), buttons.end(), [](QWidget *a, QWidget *b) { return a->x() < b->x(); });
        QStringList labels;
        for (InspectorIconButton *button : buttons)
            labels.append(button->toolTip());
        return labels;
    }

    Thumbnails thumbnails;
};

TEST_F(InspectorViewTest, ShowsNoSelectionTheSheetOrTheSummary)
{
    InspectorView inspector(model->selection(), model->results(), *model, *model);
    show(inspector);
    // The pages are told apart by object name, which makes these names part of what the tests rely
    // on.
    EXPECT_EQ(inspector.currentPage()->objectName(), QStringLiteral("inspectorEmpty"));
    auto *empty = inspector.findChild<ContentUnavailableView *>(QStringLiteral("inspectorEmpty"));
    EXPECT_EQ(empty->title(), QStringLiteral("No Selection"));
    EXPECT_EQ(empty->description(), QStringLiteral("Select a file to see details."));
    saveArtifact(inspector, QStringLiteral("inspector-empty"));

    selectByName(QStringLiteral("report.pdf"));
    EXPECT_EQ(inspector.currentPage()->objectName(), QStringLiteral("inspectorSheet"));
    EXPECT_EQ(inspector.findChild<LineLimitedLabel *>(QStringLiteral("inspectorName"))->fullText(),
              QStringLiteral("report.pdf"));

    // Two ids, whatever the primary one: the summary.
    model->setSelection({idOf(QStringLiteral("report.pdf")), idOf(QStringLiteral("notes.txt"))});
    settle();
    EXPECT_EQ(inspector.currentPage()->objectName(), QStringLiteral("multiSelectionSummary"));

    // One id whose record is gone: no selection.
    model->select(QUuid::createUuid());
    settle();
    EXPECT_EQ(inspector.currentPage()->objectName(), QStringLiteral("inspectorEmpty"));
}

TEST_F(InspectorViewTest, FactsShowWhenTheirConditionHolds)
{
    InspectorView inspector(model->selection(), model->results(), *model, *model);
    show(inspector);
    selectByName(QStringLiteral("report.pdf"));
    saveArtifact(inspector, QStringLiteral("inspector-document"));

    const auto file = record(QStringLiteral("report.pdf"));
    EXPECT_EQ(fact(inspector, QStringLiteral("Kind")), file->kindLabel());
    // 1'234'567 bytes are 1.23 decimal megabytes, shown with one digit after the point.
    EXPECT_EQ(fact(inspector, QStringLiteral("Size")), QStringLiteral("1.2 MB"));
    // The expected text comes from the same formatter the app uses, so the check does not depend
    // on the time zone of the machine.
    EXPECT_EQ(fact(inspector, QStringLiteral("Created")), DateText::mediumDateShortTime(file->createdAt()));
    EXPECT_EQ(fact(inspector, QStringLiteral("Modified")), DateText::mediumDateShortTime(file->modifiedAt()));
    EXPECT_EQ(fact(inspector, QStringLiteral("Source")), QStringLiteral("example.com"));
    EXPECT_EQ(fact(inspector, QStringLiteral("Status")), std::nullopt);

    // An empty source has no row; a file that is not available says why.
    const struct
    {
        AvailabilityState state;
        // No value means that the row is hidden, not that it is empty.
        std::optional<QString> status;
    } cases[] = {{AvailabilityState::available, std::nullopt},
                 {AvailabilityState::unavailable, QStringLiteral("Unavailable")},
                 {AvailabilityState::missing, QStringLiteral("Missing")},
                 {AvailabilityState::cloudOnly, std::nullopt}};
    const auto notes = record(QStringLiteral("notes.txt"));
    selectByName(QStringLiteral("notes.txt"));
    EXPECT_EQ(fact(inspector, QStringLiteral("Source")), std::nullopt);
    for (const auto &row : cases) {
        notes->setAvailability(row.state);
        // Selecting the file that is already shown need not fill the sheet again, so the selection
        // is cleared first and the changed state is read afresh.
        model->select(std::nullopt);
        model->select(notes->id());
        settle();
        EXPECT_EQ(fact(inspector, QStringLiteral("Status")), row.status) << qPrintable(notes->availabilityRaw());
        // The static function gives an empty string for the states whose row is hidden.
        EXPECT_EQ(InspectorView::statusText(row.state), row.status.value_or(QString()));
    }
}

TEST_F(InspectorViewTest, CopyTextOnlyForImagesAndBusyWhileRecognitionRuns)
{
    InspectorView inspector(model->selection(), model->results(), *model, *model);
    show(inspector);
    selectByName(QStringLiteral("notes.txt"));
    EXPECT_EQ(
        iconButtons(inspector),
        (QStringList{QStringLiteral("Preview (Space)"), QStringLiteral("Show in Folder"),
                     QStringLiteral("Copy Path (Ctrl+Alt+C)"), QStringLiteral("Move to Trash (Ctrl+Backspace)")}));
    // Kept for comparison: here four buttons share the width of the pane, and for the image below
    // five do, so each of them must become narrower.
    const int narrowWidth = inspector.findChild<InspectorIconButton *>(QStringLiteral("inspectorPreview"))->width();

    selectByName(QStringLiteral("photo.jpg"));
    EXPECT_EQ(iconButtons(inspector),
              (QStringList{QStringLiteral("Preview (Space)"), QStringLiteral("Show in Folder"),
                           QStringLiteral("Copy Path (Ctrl+Alt+C)"), QStringLiteral("Copy Text"),
                           QStringLiteral("Move to Trash (Ctrl+Backspace)")}));
    EXPECT_LT(inspector.findChild<InspectorIconButton *>(QStringLiteral("inspectorPreview"))->width(), narrowWidth);

    auto *copyText = inspector.findChild<InspectorIconButton *>(QStringLiteral("inspectorCopyText"));
    EXPECT_EQ(copyText->accessibleName(), QStringLiteral("Copy Text"));
    EXPECT_TRUE(copyText->isEnabled());
    // The checks follow without settle(), so the button has to react within the call itself.
    testModel().setOcrBusy(true);
    EXPECT_TRUE(copyText->isBusy());
    EXPECT_FALSE(copyText->isEnabled());
    // isVisible() holds only when the whole chain of parents is shown, so this relies on show()
    // having run.
    EXPECT_TRUE(copyText->findChild<QWidget *>(QStringLiteral("busyIndicator"))->isVisible());
    saveArtifact(inspector, QStringLiteral("inspector-image-recognising"));
    testModel().setOcrBusy(false);
    EXPECT_TRUE(copyText->isEnabled());
    EXPECT_FALSE(copyText->findChild<QWidget *>(QStringLiteral("busyIndicator"))->isVisible());
}

TEST_F(InspectorViewTest, RecognisedTextComesFromTheRecognitionElseFromTheRecord)
{
    InspectorView inspector(model->selection(), model->results(), *model, *model);
    show(inspector);
    auto *section = inspector.findChild<DisclosureSection *>(QStringLiteral("recognizedTextSection"));
    auto *text = inspector.findChild<QLabel *>(QStringLiteral("recognizedText"));

    selectByName(QStringLiteral("photo.jpg"));
    // Neither a recognition nor the record has any text yet, so the section stays away altogether.
    EXPECT_TRUE(section->isHidden());

    // The running recognition's text shows at once, in a closed section.
    testModel().setOcrPreviewText(QStringLiteral("Total 42.00"));
    settle();
    EXPECT_FALSE(section->isHidden());
    EXPECT_FALSE(section->isExpanded());
    EXPECT_EQ(text->text(), QStringLiteral("Total 42.00"));
    EXPECT_EQ(section->header()->text(), QStringLiteral("Recognized text"));

    // Back from another file, the text stored in the record.
    record(QStringLiteral("photo.jpg"))->setOcrText(QStringLiteral("Stored receipt"));
    repository.save();
    // Leaving the file is what drops "Total 42.00". When photo.jpg is selected again no
    // recognition text stands in the way, and the stored one is used.
    selectByName(QStringLiteral("notes.txt"));
    EXPECT_TRUE(section->isHidden());
    selectByName(QStringLiteral("photo.jpg"));
    EXPECT_FALSE(section->isHidden());
    EXPECT_EQ(text->text(), QStringLiteral("Stored receipt"));

    // A recognition's text wins over the record's, even an empty one.
    testModel().setOcrPreviewText(QString());
    settle();
    // An empty text set by a recognition counts as a result, not as a missing one. The record
    // still holds "Stored receipt", yet the section hides.
    EXPECT_TRUE(section->isHidden());
}

TEST_F(InspectorViewTest, TheLocationSectionKeepsItsStateFromFileToFile)
{
    InspectorView inspector(model->selection(), model->results(), *model, *model);
    show(inspector);
    auto *location = inspector.findChild<DisclosureSection *>(QStringLiteral("locationSection"));
    auto *path = inspector.findChild<QLabel *>(QStringLiteral("inspectorPath"));
    selectByName(QStringLiteral("report.pdf"));
    EXPECT_FALSE(location->isExpanded());
    // The label exists while the section is closed, so its visibility is checked and not whether
    // it can be found.
    EXPECT_FALSE(path->isVisible());

    QTest::mouseClick(location->header(), Qt::LeftButton);
    EXPECT_TRUE(location->isExpanded());
    EXPECT_TRUE(path->isVisible());
    EXPECT_EQ(path->text(), QStringLiteral("/home/me/Downloads/report.pdf"));

    selectByName(QStringLiteral("notes.txt"));
    // The open state belongs to the inspector and not to the file, so the next file finds the
    // section open with its own path in it.
    EXPECT_TRUE(inspector.pathExpanded());
    EXPECT_TRUE(location->isExpanded());
    EXPECT_EQ(path->text(), QStringLiteral("/home/me/Downloads/notes.txt"));
    saveArtifact(inspector, QStringLiteral("inspector-location-open"));
}

TEST_F(InspectorViewTest, ThePreviewFillsForImagesFitsOtherwiseAndDropsLateThumbnails)
{
    // Visual files fill the box edge to edge; others fit inside a 12-pixel margin.
    const QRectF box(0, 0, 268, 180);
    // Filling takes the larger scale: 268/40 is 6.7 and 180/20 is 9, so the image becomes 360 by
    // 180. It is centred at (268 - 360) / 2 = -46 and runs past both sides.
    EXPECT_EQ(InspectorPreview::imageRect(QSizeF(40, 20), box, true), QRectF(-46, 0, 360, 180));
    // Fitting takes the smaller scale inside the margin, which leaves 244 by 156: 244/40 is 6.1
    // and 156/20 is 7.8, so the image becomes 244 by 122. Its top is 12 + (156 - 122) / 2 = 29.
    EXPECT_EQ(InspectorPreview::imageRect(QSizeF(40, 20), box, false), QRectF(12, 29, 244, 122));

    InspectorView inspector(model->selection(), model->results(), *model, *model);
    show(inspector);
    selectByName(QStringLiteral("photo.jpg"));
    ASSERT_TRUE(waitUntil([&] { return inspector.preview()->image().has_value(); }));
    EXPECT_TRUE(inspector.preview()->isVisual());
    EXPECT_EQ(inspector.preview()->image()->pixelColor(0, 0), QColor(Qt::red));
    saveArtifact(inspector, QStringLiteral("inspector-image"));

    // The slow file's thumbnail is still being made when another file is shown; the old
    // picture stays until the new one arrives, and the slow one never replaces it.
    selectByName(QStringLiteral("slow-photo.jpg"));
    // The slow file's own picture would be red as well, but it is still held at the semaphore, so
    // this is the picture of photo.jpg.
    EXPECT_EQ(inspector.preview()->image()->pixelColor(0, 0), QColor(Qt::red));
    selectByName(QStringLiteral("report.pdf"));
    // The image is read without asking whether there is one, which works because the old picture
    // is kept until the new one replaces it.
    ASSERT_TRUE(waitUntil([&] { return inspector.preview()->image()->pixelColor(0, 0) == QColor(Qt::blue); }));
    EXPECT_FALSE(inspector.preview()->isVisual());
    // Read before the release. Read afterwards, it might already include the slow thumbnail, and
    // the wait below would run out.
    const int madeBefore = thumbnails.made;
    thumbnails.slow.release();
    ASSERT_TRUE(waitUntil([&] { return thumbnails.made > madeBefore; }));
    // The count rises before the result reaches the inspector, so the event loop runs a little
    // longer to give a late red picture its chance to appear.
    settle();
    EXPECT_EQ(inspector.preview()->image()->pixelColor(0, 0), QColor(Qt::blue));

    // Selecting the shown file again asks for nothing.
    const int made = thumbnails.made;
    model->select(idOf(QStringLiteral("report.pdf")));
    settle();
    EXPECT_EQ(thumbnails.made, made);
}

TEST_F(InspectorViewTest, TheActionsWorkOnTheShownFile)
{
    InspectorView inspector(model->selection(), model->results(), *model, *model);
    show(inspector);
    selectByName(QStringLiteral("photo.jpg"));
    const QString path = QStringLiteral("/home/me/Downloads/photo.jpg");
    // The names must exist, as the button is not checked before the click. The click is followed
    // by settle(), so its effects can be checked on the next line.
    const auto click = [&](const QString &name) {
        QTest::mouseClick(inspector.findChild<QPushButton *>(name), Qt::LeftButton);
        settle();
    };

    click(QStringLiteral("inspectorOpen"));
    click(QStringLiteral("inspectorShowInFolder"));
    EXPECT_EQ(fileActions.calls, (QStringList{QStringLiteral("open ") + path, QStringLiteral("reveal ") + path}));
    click(QStringLiteral("inspectorCopyPath"));
    EXPECT_EQ(clipboard.texts, QStringList{path});
    click(QStringLiteral("inspectorPreview"));
    // The preview may hold other files besides this one, so the test asks that the file is among
    // them and that the current index points at it.
    EXPECT_TRUE(model->preview().urls().contains(QUrl::fromLocalFile(path)));
    EXPECT_EQ(model->preview().urls().value(model->preview().currentIndex()), QUrl::fromLocalFile(path));
    model->preview().close();

    // Copy Text with text stored in the record copies it and shows it at once.
    record(QStringLiteral("photo.jpg"))->setOcrText(QStringLiteral("Invoice 7"));
    click(QStringLiteral("inspectorCopyText"));
    // The text is the second entry, after the path copied above, and it may arrive later than the
    // click.
    ASSERT_TRUE(waitUntil([&] { return clipboard.texts.size() == 2; }));
    EXPECT_EQ(clipboard.texts.last(), QStringLiteral("Invoice 7"));
    EXPECT_EQ(inspector.findChild<QLabel *>(QStringLiteral("recognizedText"))->text(), QStringLiteral("Invoice 7"));

    click(QStringLiteral("inspectorMoveToTrash"));
    // The files play their drop before they leave.
    ASSERT_TRUE(waitUntil([&] { return !model->trashingFileIDs().isEmpty(); }));
    // The clock is the fixture's, so the drop ends when the test says so. It is moved only after
    // the drop has begun, since time advanced earlier would not count towards it.
    clock.advance(model->trashDropDuration());
    ASSERT_TRUE(waitUntil([&] { return model->trashToast().has_value(); }));
    EXPECT_EQ(fileActions.calls.last(), QStringLiteral("trash ") + path);
}

TEST_F(InspectorViewTest, CloudOnlyFilesShowTheirIcon)
{
    record(QStringLiteral("notes.txt"))->setAvailability(AvailabilityState::cloudOnly);
    repository.save();
    InspectorView inspector(model->selection(), model->results(), *model, *model);
    show(inspector);
    selectByName(QStringLiteral("notes.txt"));
    settle();
    // The generator would have given this file a blue picture, so having none means that no
    // thumbnail was shown for it.
    EXPECT_FALSE(inspector.preview()->image().has_value());
    EXPECT_EQ(fact(inspector, QStringLiteral("Status")), std::nullopt);
}

TEST_F(InspectorViewTest, ThePointerOverThePaneIsToldToTheModel)
{
    auto inspector = std::make_unique<InspectorView>(model->selection(), model->results(), *model, *model);
    show(*inspector);
    // The events are built by hand so that the test does not depend on where the real pointer is.
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QApplication::sendEvent(inspector.get(), &enter);
    EXPECT_TRUE(model->pointerInDetails());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(inspector.get(), &leave);
    EXPECT_FALSE(model->pointerInDetails());

    QApplication::sendEvent(inspector.get(), &enter);
    // No leave event is sent this time. Hiding the pane must clear the flag by itself, or the
    // model would go on believing that the pointer is over it.
    inspector->hide();
    EXPECT_FALSE(model->pointerInDetails());
}

TEST_F(InspectorViewTest, TheSummaryCountsTotalsAndFansTheSelectedFiles)
{
    InspectorView inspector(model->selection(), model->results(), *model, *model);
    show(inspector);
    const QUuid report = idOf(QStringLiteral("report.pdf"));
    const QUuid photo = idOf(QStringLiteral("photo.jpg"));
    const QUuid notes = idOf(QStringLiteral("notes.txt"));
    const QUuid slow = idOf(QStringLiteral("slow-photo.jpg"));
    auto *summary = inspector.findChild<MultiSelectionSummary *>();
    auto *count = summary->findChild<QLabel *>(QStringLiteral("selectionCount"));
    auto *total = summary->findChild<QLabel *>(QStringLiteral("selectionTotalSize"));

    // Two files: the first turned −7° and moved 14 to the left, drawn over the second.
    model->setSelection({report, notes});
    settle();
    EXPECT_EQ(count->text(), QStringLiteral("2 items"));
    EXPECT_EQ(total->text(), ByteCountFormat::string(1'234'567 + 500));
    // The order of the files is taken from the model, not from the call above, and the placements
    // below are compared with that order.
    const LibraryViewModel::Records selected = model->selectedFiles();
    ASSERT_EQ(selected.size(), 2);
    // The list runs from back to front: the second file comes first, straight and in the middle,
    // and the first file comes last and so lies on top.
    EXPECT_EQ(summary->iconFan()->placements(),
              (QList<FileIconFan::Placement>{{selected[1]->id(), 1, 0, 0}, {selected[0]->id(), 0, -7, -14}}));
    saveArtifact(inspector, QStringLiteral("inspector-two-files"));

    // Four files and an id that resolves to nothing: three icons, the count and total of the four.
    model->setSelection({report, photo, notes, slow, QUuid::createUuid()});
    settle();
    EXPECT_EQ(count->text(), QStringLiteral("4 items"));
    // 1'234'567 + 2'000 + 500 + 3'000 bytes make 1'240'067, which is still 1.2 MB.
    EXPECT_EQ(total->text(), QStringLiteral("1.2 MB"));
    const QList<FileIconFan::Placement> fan = summary->iconFan()->placements();
    ASSERT_EQ(fan.size(), 3);
    // With three icons the one at the back leans the other way, 7° and 14 to the right, while the
    // first file stays at the front as the last entry.
    EXPECT_EQ(fan[0].degrees, 7);
    EXPECT_EQ(fan[0].offset, 14);
    EXPECT_EQ(fan[2].index, 0);
    saveArtifact(inspector, QStringLiteral("inspector-summary"));
    // The summary draws type icons only: no thumbnail was asked for.
    EXPECT_EQ(thumbnails.made, 0);
}

TEST_F(InspectorViewTest, TheSummarysButtonsActOnTheWholeSelection)
{
    InspectorView inspector(model->selection(), model->results(), *model, *model);
    show(inspector);
    model->setSelection({idOf(QStringLiteral("report.pdf")), idOf(QStringLiteral("notes.txt"))});
    settle();
    QStringList paths;
    // The paths are collected in the model's order and before any action runs, as the last action
    // takes the files away.
    for (const auto &file : model->selectedFiles())
        paths.append(file->normalizedPath());
    auto *summary = inspector.findChild<MultiSelectionSummary *>();
    QStringList titles;
    for (QPushButton *button : summary->findChildren<QPushButton *>())
        titles.append(button->text());
    EXPECT_EQ(titles,
              (QStringList{QStringLiteral("Open"), QStringLiteral("Preview"), QStringLiteral("Show in Folder"),
                           QStringLiteral("Copy Paths"), QStringLiteral("Move to Trash")}));
    const auto click = [&](const QString &name) {
        QTest::mouseClick(summary->findChild<QPushButton *>(name), Qt::LeftButton);
        settle();
    };

    click(QStringLiteral("summaryOpen"));
    // Opening makes one call for each file, while showing in the folder below makes a single call
    // with both paths.
    EXPECT_EQ(fileActions.calls, (QStringList{QStringLiteral("open ") + paths[0], QStringLiteral("open ") + paths[1]}));
    click(QStringLiteral("summaryShowInFolder"));
    EXPECT_EQ(fileActions.calls.last(), QStringLiteral("reveal ") + paths.join(QStringLiteral(", ")));
    click(QStringLiteral("summaryCopyPaths"));
    EXPECT_EQ(clipboard.texts, QStringList{paths.join(QLatin1Char('\n'))});
    EXPECT_EQ(model->statusMessage(), QStringLiteral("2 paths copied."));
    click(QStringLiteral("summaryPreview"));
    // The preview holds exactly the selected files here, in the same order as the paths.
    EXPECT_EQ(model->preview().urls(), (QList<QUrl>{QUrl::fromLocalFile(paths[0]), QUrl::fromLocalFile(paths[1])}));
    model->preview().close();
    click(QStringLiteral("summaryMoveToTrash"));
    // The files play their drop before they leave.
    ASSERT_TRUE(waitUntil([&] { return !model->trashingFileIDs().isEmpty(); }));
    clock.advance(model->trashDropDuration());
    ASSERT_TRUE(waitUntil([&] { return model->trashToast().has_value(); }));
    // Looks for each path anywhere among the calls, so the order in which the files go to the
    // trash is left open.
    EXPECT_TRUE(fileActions.calls.contains(QStringLiteral("trash ") + paths[0]));
    EXPECT_TRUE(fileActions.calls.contains(QStringLiteral("trash ") + paths[1]));
}

} // namespace
