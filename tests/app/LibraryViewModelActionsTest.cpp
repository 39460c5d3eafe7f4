// The actions on the selected files: Quick Look, open, reveal, copy path, copy text, thumbnails.

#include "LibraryViewModelFixture.h"

#include "domain/IndexBatch.h"
#include "library/catalog/LibraryContainer.h"
#include "library/search/SearchIndexService.h"
#include "platform/core/Executors.h"
#include "preview/PreviewCoordinator.h"
#include "store/ModelContainer.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <functional>

namespace {

// Drives a view model through the actions a user takes on selected files and checks what reaches
// the fake desktop services, the clipboard and the model's notices. The first group works on plain
// records handed straight to the model, so a selection and one call are enough. The Copy Text
// group puts an in-memory store and a full-text index on disk behind the model: pictures are
// drawn, recorded as a scan would record them, selected and then recognised. Time comes from the
// manual clock, so a notice expires or a search starts when a test advances it.
const QString kMissing = QStringLiteral("This file is no longer at this location.");

// Paints near-black 72-pixel letters on white, large enough for recognition to read. Empty text
// skips the painter and leaves a plain white picture, which is how blank.png comes to have nothing
// to find.
QImage drawText(const QString &text)
{
    QImage image(1400, 260, QImage::Format_ARGB32);
    image.fill(Qt::white);
    if (!text.isEmpty()) {
        QPainter painter(&image);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(72);
        painter.setFont(font);
        painter.setPen(QColor(20, 20, 20));
        painter.drawText(60, 150, text);
    }
    return image;
}

class LibraryViewModelActionsTest : public LibraryViewModelTest
{
protected:
    // Reduces the preview's addresses to file names, keeping their order, so a test can compare
    // both which files are paged through and in what sequence.
    QStringList previewNames() const
    {
        QStringList names;
        for (const QUrl &url : model->preview().urls())
            names.append(url.fileName());
        return names;
    }
};

TEST_F(LibraryViewModelActionsTest, QuickLookPagesThroughTheShownFilesOrTheSelection)
{
    // Nothing shown and nothing selected: no preview.
    model->previewSelected();
    EXPECT_TRUE(model->preview().urls().isEmpty());

    // The fixture already made f1 to f7, so counting on from 8 gives twenty files and id(n) still
    // matches the number in the name.
    for (int i = 8; i <= 20; ++i)
        files.append(makeFile(QStringLiteral("f%1.txt").arg(i)));
    model->setFiles(files);
    QStringList all;
    for (const auto &file : files)
        all.append(file->displayName());

    // One selected file does not narrow the preview: all twenty are paged through, starting at the
    // selected one. id() counts from 1 and the preview from 0, so the fifth file is index 4.
    model->select(id(5));
    model->previewSelected();
    EXPECT_EQ(previewNames(), all);
    EXPECT_EQ(model->preview().currentIndex(), 4);

    model->select(std::nullopt);
    model->previewSelected();
    EXPECT_EQ(previewNames(), all);
    EXPECT_EQ(model->preview().currentIndex(), 0);

    // Three selected files do narrow the preview. f9 is added before f7, yet the expected list is
    // f2, f7, f9: the pages follow the shown order and not the order of selecting.
    model->select(id(2));
    model->toggleSelection(id(9));
    model->toggleSelection(id(7));
    ASSERT_EQ(model->selectedFileIDs().size(), 3);
    model->previewSelected();
    EXPECT_EQ(previewNames(), (QStringList{"f2.txt", "f7.txt", "f9.txt"}));
    // Which of the three files is the primary one after the toggles is left open here. The preview
    // only has to start at that file's place in the narrowed list, so its id is turned into 0, 1
    // or 2.
    const int primary = model->selectedFileID() == id(2) ? 0 : model->selectedFileID() == id(7) ? 1 : 2;
    EXPECT_EQ(model->preview().currentIndex(), primary);
}

TEST_F(LibraryViewModelActionsTest, OpenGoesOnPastFailuresAndMarksMissingFiles)
{
    model->setFiles(files);
    model->openSelected();
    EXPECT_TRUE(fileActions.calls.isEmpty());

    // Only f1 is set to fail. f2 opens after it without trouble, so the message checked below also
    // shows that a later success does not wipe an earlier failure.
    fileActions.failures.emplace(files[0]->normalizedPath(), FileActionError::missing());
    model->setSelection({id(1), id(2)});
    model->openSelected();
    EXPECT_EQ(fileActions.calls, (QStringList{"open /home/me/f1.txt", "open /home/me/f2.txt"}));
    EXPECT_EQ(model->errorMessage(), kMissing);
    EXPECT_EQ(files[0]->availability(), AvailabilityState::missing);
    EXPECT_EQ(files[1]->availability(), AvailabilityState::available);

    // The last failure's message is the one left.
    fileActions.failures.emplace(files[2]->normalizedPath(), FileActionError::openFailed());
    // f1 is still selected ahead of f3, so keeping the first failure would leave the missing-file
    // message. Expecting f3's message instead fixes the rule that the later failure replaces the
    // earlier.
    model->setSelection({id(1), id(3)});
    model->openSelected();
    EXPECT_EQ(model->errorMessage(), QStringLiteral("Could not open this file."));
}

// A status message is a notice: it goes by itself after its time, a new one gets the full time
// again, and moving to another page takes it away at once.
TEST_F(LibraryViewModelActionsTest, StatusMessagesGoAfterTheirTimeOrOnAnotherPage)
{
    // The real duration is checked once as a constant; the steps below use a shorter one, so their
    // sums stay small.
    EXPECT_EQ(LibraryViewModel::statusMessageDuration, std::chrono::milliseconds(4000));
    model->setStatusMessageDuration(std::chrono::milliseconds(400));
    model->setFiles(files);
    model->select(id(1));
    model->copySelectedPath();
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Path copied."));
    clock.advance(std::chrono::milliseconds(250));
    // The same notice again: its time starts over.
    model->copySelectedPath();
    // 500 ms have now passed since the first notice, more than its 400, so it is still there only
    // because the second copy started the time anew. Counted from that copy it is 250, then 399
    // after the next step, and the last millisecond reaches 400.
    clock.advance(std::chrono::milliseconds(250));
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Path copied."));
    clock.advance(std::chrono::milliseconds(149));
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Path copied."));
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(model->statusMessage());

    // Another page, whichever way the window gets there.
    const QList<std::pair<const char *, std::function<void()>>> pages{
        {"category", [&] { model->selectCategory(FileCategory::images); }},
        {"tool", [&] { model->selectTool(SidebarTool::largeFiles); }},
        {"home", [&] { model->selectCategory(FileCategory::home); }},
        {"search from home", [&] { model->updateSearch(QStringLiteral("report")); }},
        {"download host", [&] { model->selectSource(QStringLiteral("example.com")); }},
    };
    // With an hour to run and a clock that is not advanced, the time limit cannot be what removes
    // the notice in the loop.
    model->setStatusMessageDuration(std::chrono::hours(1));
    // The order of the entries matters: "search from home" needs the home page that the entry
    // before it opens, since a search typed on another page stays there and keeps the notice.
    for (const auto &[name, go] : pages) {
        SCOPED_TRACE(name);
        model->setStatusMessage(QStringLiteral("Path copied."));
        go();
        EXPECT_FALSE(model->statusMessage());
    }
    // Searching on the page the window is on keeps the notice.
    model->selectCategory(FileCategory::all);
    model->setStatusMessage(QStringLiteral("Path copied."));
    model->updateSearch(QStringLiteral("invoice"));
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Path copied."));
}

TEST_F(LibraryViewModelActionsTest, RevealAndCopyPathWorkOnTheSelectionInOrder)
{
    model->setFiles(files);
    // With files shown but none selected, both actions must do nothing at all: no desktop call, no
    // empty text on the clipboard and no notice.
    model->revealSelected();
    model->copySelectedPath();
    EXPECT_TRUE(fileActions.calls.isEmpty());
    EXPECT_TRUE(clipboard.texts.isEmpty());
    EXPECT_FALSE(model->statusMessage());

    model->select(id(4));
    model->copySelectedPath();
    EXPECT_EQ(clipboard.texts, QStringList{"/home/me/f4.txt"});
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Path copied."));

    // The selection is given as 6, 1, 3 on purpose. The paths must come out as 1, 3, 6, the order
    // of the shown files, with one path to a line.
    model->setSelection({id(6), id(1), id(3)});
    model->copySelectedPath();
    EXPECT_EQ(clipboard.texts.last(), QStringLiteral("/home/me/f1.txt\n/home/me/f3.txt\n/home/me/f6.txt"));
    EXPECT_EQ(model->statusMessage(), QStringLiteral("3 paths copied."));

    model->revealSelected();
    // The three files go to the desktop in one reveal call, unlike opening, which makes a call for
    // each file.
    EXPECT_EQ(fileActions.calls, QStringList{"reveal /home/me/f1.txt, /home/me/f3.txt, /home/me/f6.txt"});
    EXPECT_FALSE(model->errorMessage());
    fileActions.failures.emplace(files[0]->normalizedPath(), FileActionError::missing());
    model->revealSelected();
    EXPECT_EQ(model->errorMessage(), kMissing);
}

TEST_F(LibraryViewModelActionsTest, ThumbnailsAreNotAskedForCloudOnlyFiles)
{
    // Atomic because the generator may be called on a thread other than the one that reads the
    // count.
    std::atomic<int> generated = 0;
    LibraryEnvironment environment;
    environment.fileActions = &fileActions;
    environment.clipboard = &clipboard;
    environment.sound = &sound;
    environment.clock = &clock;
    environment.thumbnailGenerator = [&generated](const QString &, const QSize &box) {
        ++generated;
        QImage image(box, QImage::Format_ARGB32);
        image.fill(Qt::red);
        return ThumbnailGenerator::Result{image, {}};
    };
    // The fixture's model was built with a generator that returns an empty result and counts
    // nothing, so a new one is made over this environment.
    model = std::make_unique<TestableLibraryViewModel>(environment);

    EXPECT_TRUE(QCoro::waitFor(model->thumbnail(files[0], QSizeF(64, 64))));
    EXPECT_EQ(generated, 1);
    files[1]->setAvailability(AvailabilityState::cloudOnly);
    EXPECT_FALSE(QCoro::waitFor(model->thumbnail(files[1], QSizeF(64, 64))));
    // The empty answer alone could also come from a generator that failed. The count staying at 1
    // shows that it was not called for the cloud-only file.
    EXPECT_EQ(generated, 1);
}

// Copy Text over a real store, index and text recognition.
class LibraryViewModelCopyTextTest : public LibraryViewModelTest
{
protected:
    // useSearchIndex() replaces the model, so it has to come before attach(); the other way round,
    // the store would be attached to a model that is then thrown away.
    LibraryViewModelCopyTextTest()
        : container(LibraryContainer::inMemory()), repository(*container),
          index(executors.serialQueue(QStringLiteral("full-text index")),
                indexDir.filePath(QStringLiteral("search.sqlite")))
    {
        useSearchIndex(index);
        model->attach(*container);
        model->setSelectedCategory(FileCategory::all);
    }
    // Members of this class are destroyed before the fixture's, and the model is one of the
    // fixture's. Dropping it here keeps it from outliving the store and the index it works on.
    ~LibraryViewModelCopyTextTest() override { model.reset(); }

    // Stores a record for each file name under the folder, as a finished scan would; returns
    // the records by name.
    QMap<QString, std::shared_ptr<FileRecord>> store(const QStringList &names)
    {
        auto root = std::make_shared<FolderRoot>(QByteArray("bookmark"), QStringLiteral("folder"), folder.path());
        repository.insertRoot(root);
        IndexBatch batch;
        batch.rootID = root->id();
        batch.generation = 1;
        for (const QString &name : names) {
            // Nothing here reads the disk, so a name may be recorded without a file behind it, as
            // the two cloud pictures below are.
            IndexedFile file;
            file.path = folder.filePath(name);
            file.relativePath = name;
            file.displayName = name;
            // Takes what follows the last dot: "cloud-read.png" gives "png" and so counts as an
            // image, while "paper.pdf" becomes a document.
            file.pathExtension = name.section(QLatin1Char('.'), -1);
            file.category = file.pathExtension == u"png" ? FileCategory::images : FileCategory::documents;
            file.modifiedAt = QDateTime::currentDateTimeUtc();
            file.createdAt = file.modifiedAt;
            batch.files.append(file);
        }
        batch.isComplete = true;
        repository.upsert(batch);
        QMap<QString, std::shared_ptr<FileRecord>> byName;
        for (const auto &record : repository.allAvailableFiles())
            byName.insert(record->displayName(), record);
        // The reload comes after the upsert, so that the model's results include the new records
        // before a test selects one.
        QCoro::waitFor(model->reloadResults(true));
        return byName;
    }

    void copyText() { QCoro::waitFor(model->copyTextFromSelectedImage()); }

    QTemporaryDir folder;
    // Declared ahead of the index, which takes its path from here while being constructed.
    // Destruction runs in reverse, so the index is gone before its executors and its folder.
    QTemporaryDir indexDir;
    std::unique_ptr<ModelContainer> container;
    mutable FileRepository repository;
    Executors executors;
    SearchIndexService index;
};

TEST_F(LibraryViewModelCopyTextTest, RecognisedTextIsCopiedStoredAndMadeFindable)
{
    ASSERT_TRUE(drawText(QStringLiteral("Invoice Kavvo 4711")).save(folder.filePath(QStringLiteral("scan.png"))));
    const auto records = store({QStringLiteral("scan.png"), QStringLiteral("other.txt")});
    const auto scan = records.value(QStringLiteral("scan.png"));
    ASSERT_TRUE(scan);
    // Neither file name contains the word, so the hit found later can come only from the
    // recognised text.
    EXPECT_TRUE(QCoro::waitFor(index.search(QStringLiteral("invoice"))).isEmpty());

    // Records the flag at each change signal. The expected true, false also rules out a repeated
    // signal or a flag that stays set.
    std::vector<bool> busy;
    QObject::connect(model.get(), &LibraryViewModel::ocrBusyChanged, [&] { busy.push_back(model->ocrBusy()); });
    model->select(scan->id());
    // Kept as a task and not awaited at once: it starts running on the call, and the selection can
    // be changed before it has finished.
    auto task = model->copyTextFromSelectedImage();
    // The selection moves on while the text is recognised; the text still goes to the scan.
    model->select(records.value(QStringLiteral("other.txt"))->id());
    QCoro::waitFor(std::move(task));

    ASSERT_EQ(model->statusMessage(), QStringLiteral("Text copied."))
        << model->errorMessage().value_or("").toStdString();
    EXPECT_EQ(busy, (std::vector<bool>{true, false}));
    const QString text = repository.file(scan->id())->ocrText().value_or(QString());
    EXPECT_TRUE(text.contains(QStringLiteral("Invoice"))) << text.toStdString();
    EXPECT_EQ(clipboard.texts, QStringList{text});
    EXPECT_EQ(model->ocrPreviewText(), text);
    // The text has to be saved by the action itself and not left as a pending change in the
    // context.
    EXPECT_FALSE(container->mainContext().hasChanges());

    const auto hits = QCoro::waitFor(index.search(QStringLiteral("invoice")));
    ASSERT_EQ(hits.size(), 1);
    EXPECT_EQ(hits.first().fileID, scan->id());
    model->updateSearch(QStringLiteral("invoice"));
    // The search waits for its debounce on the manual clock, so without this step it would not
    // start. The wait that follows covers the query, which finishes in its own time.
    clock.advance(std::chrono::milliseconds(LibraryViewModel::searchDebounceMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->files().size() == 1; }, 5'000));
    EXPECT_EQ(model->files().first()->id(), scan->id());

    // Stored text is copied again at once, without recognising.
    QFile::remove(folder.filePath(QStringLiteral("scan.png")));
    // The first run left the same notice, so it is cleared to make the next check prove a new one.
    // The picture is already deleted, so a fresh recognition could not open it.
    model->setStatusMessage(std::nullopt);
    model->select(scan->id());
    copyText();
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Text copied."));
    EXPECT_EQ(clipboard.texts, (QStringList{text, text}));
    EXPECT_FALSE(model->errorMessage());
}

TEST_F(LibraryViewModelCopyTextTest, FilesWithoutTextGiveTheirNotices)
{
    ASSERT_TRUE(drawText(QString()).save(folder.filePath(QStringLiteral("blank.png"))));
    ASSERT_TRUE(drawText(QStringLiteral("Kept")).save(folder.filePath(QStringLiteral("gone.png"))));
    QFile pdf(folder.filePath(QStringLiteral("paper.pdf")));
    ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
    // One header line is not a usable document, but the expected notice is about the kind of file
    // and not about failing to open it.
    pdf.write("%PDF-1.4\n");
    pdf.close();
    const auto records = store({QStringLiteral("blank.png"), QStringLiteral("gone.png"), QStringLiteral("paper.pdf"),
                                QStringLiteral("cloud.png"), QStringLiteral("cloud-read.png")});
    // Removed only after it was recorded, so the record still counts as available and the loss
    // shows up when the picture is opened.
    QFile::remove(folder.filePath(QStringLiteral("gone.png")));
    records.value(QStringLiteral("cloud.png"))->setAvailability(AvailabilityState::cloudOnly);
    records.value(QStringLiteral("cloud-read.png"))->setAvailability(AvailabilityState::cloudOnly);
    records.value(QStringLiteral("cloud-read.png"))->setOcrText(QStringLiteral("stored words"));

    // An unset value means that the model must have nothing there, so each case also checks that
    // the other kind of message stays away.
    struct Case
    {
        QString name;
        std::optional<QString> status;
        std::optional<QString> error;
        std::optional<QString> preview;
    };
    const Case cases[] = {
        {QStringLiteral("paper.pdf"), QStringLiteral("OCR works on image files."), {}, QStringLiteral("earlier")},
        {QStringLiteral("blank.png"), QStringLiteral("No text found in this image."), {}, {}},
        {QStringLiteral("gone.png"), {}, QStringLiteral("Couldn\u2019t open this image."), QStringLiteral("earlier")},
        {QStringLiteral("cloud.png"),
         QStringLiteral("This file isn\u2019t on this computer, so its text can\u2019t be copied."),
         {},
         QStringLiteral("earlier")},
        {QStringLiteral("cloud-read.png"), QStringLiteral("Text copied."), {}, QStringLiteral("stored words")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        model->select(records.value(c.name)->id());
        model->setStatusMessage(std::nullopt);
        model->setErrorMessage(std::nullopt);
        // A marker for what the action does to an older preview. It survives where no recognition
        // took place, is emptied for the blank picture and is replaced by the stored words.
        model->setOcrPreviewText(QStringLiteral("earlier"));
        copyText();
        EXPECT_EQ(model->statusMessage(), c.status);
        EXPECT_EQ(model->errorMessage(), c.error);
        EXPECT_EQ(model->ocrPreviewText(), c.preview);
        EXPECT_FALSE(model->ocrBusy());
    }
    // Checked once after all five cases: a single entry means that the four files without text
    // left the clipboard alone.
    EXPECT_EQ(clipboard.texts, QStringList{"stored words"});
}

} // namespace
