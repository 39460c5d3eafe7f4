// The file actions menu: its items for one or several files, images and others, and what each
// item does with the files its host makes the selection.

#include "views/library/FileActionsMenu.h"
#include "app/ShelfControl.h"
#include "support/LibraryViewFixture.h"

#include <QAction>
#include <QMenu>
#include <QTest>

namespace {

// The shelves, recording the files handed to them.
class RecordingShelf : public ShelfControl
{
public:
    // Keeps each call as its own entry, so a test can tell one call with two paths from two calls
    // with one path each.
    void addFiles(const QStringList &paths) override { added.append(paths); }
    void toggleShelves() override { }
    void newShelf() override { }
    void addClipboard() override { }
    QList<QStringList> added;
};

// Rebuilds the fixture's model around a recording shelf and seeds two PDFs and an image. Tests
// create a menu, trigger its actions directly without showing it, then check the fakes and the
// model's selection.
class FileActionsMenuTest : public LibraryViewFixture
{
protected:
    FileActionsMenuTest()
    {
        // The fixture's model, again with shelves.
        LibraryEnvironment environment;
        environment.fileActions = &fileActions;
        environment.clipboard = &clipboard;
        environment.folderChooser = &chooser;
        environment.sound = &sound;
        environment.clock = &clock;
        environment.thumbnailGenerator = [](const QString &, const QSize &) { return ThumbnailGenerator::Result{}; };
        // The constructor body runs after the members are initialised, so `shelf` already exists
        // when its address is taken here.
        environment.shelf = &shelf;
        model = std::make_unique<ViewTestLibraryModel>(environment);
        model->attach(*container);
        // The last number is the file's age in days, so newest first the files run c.png, b.pdf,
        // a.pdf. The order expected of paths below rests on this.
        addRoot(QStringLiteral("/home/me/Downloads"),
                {SeedFile(QStringLiteral("a.pdf"), 1'000, 3), SeedFile(QStringLiteral("b.pdf"), 1'000, 2),
                 SeedFile(QStringLiteral("c.png"), 2'000, 1, FileCategory::images)});
        reload();
        model->selectCategory(FileCategory::all);
    }

    // The items' titles in order, "-" for the divider.
    static QStringList titles(const QMenu &menu)
    {
        QStringList result;
        for (const QAction *action : menu.actions())
            result.append(action->isSeparator() ? QStringLiteral("-") : action->text());
        return result;
    }
    // Gives null when no action has that object name. Callers dereference the result at once, so a
    // renamed action crashes the test instead of failing an expectation.
    static QAction *item(const QMenu &menu, const char *name) { return menu.findChild<QAction *>(QLatin1String(name)); }

    // A prepare step that counts its runs and selects `ids`.
    std::function<void()> preparing(QList<QUuid> ids)
    {
        // `ids` is captured by value because the menu runs this step at trigger time, long after
        // preparing() has returned.
        return [this, ids] {
            ++prepared;
            // The set drops the order of `ids`, so the order in which an action handles the files
            // comes from the model.
            model->setSelection(QSet<QUuid>(ids.cbegin(), ids.cend()));
        };
    }

    RecordingShelf shelf;
    // Adds up over all triggers within one test; each test gets a fresh fixture and starts at 0.
    int prepared = 0;
    QWidget host;
};

} // namespace

TEST_F(FileActionsMenuTest, ItemsForOneOrSeveralFiles)
{
    const QUuid image = idOf(QStringLiteral("c.png"));
    struct Row
    {
        const char *name;
        qint64 count;
        std::optional<QUuid> imageFileID;
        QStringList expected;
    };
    const QStringList single = {QStringLiteral("Open"),           QStringLiteral("Preview"),
                                QStringLiteral("Show in Folder"), QStringLiteral("Copy Path"),
                                QStringLiteral("Add to Shelf"),   QStringLiteral("-"),
                                QStringLiteral("Move to Trash")};
    QStringList singleImage = single;
    // Index 4 is just after "Copy Path" (index 3) and pushes "Add to Shelf" to 5.
    singleImage.insert(4, QStringLiteral("Copy Text"));
    const QStringList two = {QStringLiteral("Open 2 Items"),         QStringLiteral("Preview"),
                             QStringLiteral("Show in Folder"),       QStringLiteral("Copy 2 Paths"),
                             QStringLiteral("Add 2 Items to Shelf"), QStringLiteral("-"),
                             QStringLiteral("Move 2 Items to Trash")};
    // The edge cases: a count of 0 gives the singular titles, and with a count of 2 an image id
    // adds no "Copy Text".
    const Row rows[] = {
        {"one file", 1, std::nullopt, single},         {"one image", 1, image, singleImage},
        {"no files", 0, std::nullopt, single},         {"two files", 2, std::nullopt, two},
        {"two files with an image id", 2, image, two},
    };
    for (const Row &row : rows) {
        QMenu *menu = FileActionsMenu::create(
            *model, *model, model->shelf(), row.count, [] {}, row.imageFileID, &host);
        EXPECT_EQ(titles(*menu), row.expected) << row.name;
        for (const QAction *action : menu->actions()) {
            EXPECT_TRUE(action->isEnabled()) << row.name << " " << qPrintable(action->text());
            EXPECT_TRUE(action->icon().isNull()) << row.name;
            EXPECT_TRUE(action->shortcut().isEmpty()) << row.name;
        }
        EXPECT_TRUE(item(*menu, "moveToTrashAction")->property("destructive").toBool()) << row.name;
        EXPECT_TRUE(menu->testAttribute(Qt::WA_DeleteOnClose));
        // The menu would delete itself on closing, but it is never shown or closed here, so it is
        // deleted by hand before the next row.
        delete menu;
    }
}

TEST_F(FileActionsMenuTest, AddToShelfIsOffWithoutShelves)
{
    // Declared before the menu, so it is destroyed after it and the menu never outlives the model
    // it was given.
    ViewTestLibraryModel withoutShelves(LibraryEnvironment{});
    std::unique_ptr<QMenu> menu(
        FileActionsMenu::create(withoutShelves, withoutShelves, withoutShelves.shelf(), 1, [] {}));
    EXPECT_FALSE(item(*menu, "addToShelfAction")->isEnabled());
    EXPECT_TRUE(item(*menu, "openAction")->isEnabled());
}

TEST_F(FileActionsMenuTest, EachItemPreparesOnceThenActsOnTheSelection)
{
    const QUuid a = idOf(QStringLiteral("a.pdf"));
    const QUuid b = idOf(QStringLiteral("b.pdf"));

    // One menu serves all three triggers below, which shows that the prepare step runs again for
    // every action and not just for the first.
    std::unique_ptr<QMenu> menu(FileActionsMenu::create(*model, *model, model->shelf(), 2, preparing({a, b})));
    item(*menu, "copyPathAction")->trigger();
    EXPECT_EQ(prepared, 1);
    EXPECT_EQ(model->statusMessage(), QStringLiteral("2 paths copied."));

    // Empties the selection, so the files opened next can only come from the prepare step.
    model->select(std::nullopt);
    item(*menu, "openAction")->trigger();
    EXPECT_EQ(prepared, 2);
    // b.pdf is two days old and a.pdf three, so b.pdf opens first although the prepare step was
    // given a.pdf first.
    EXPECT_EQ(fileActions.calls,
              QStringList(
                  {QStringLiteral("open /home/me/Downloads/b.pdf"), QStringLiteral("open /home/me/Downloads/a.pdf")}));

    model->select(std::nullopt);
    fileActions.calls.clear();
    item(*menu, "revealAction")->trigger();
    EXPECT_EQ(prepared, 3);
    // Two files are selected, yet revealing them takes a single call. The assertion stops the test
    // before first() could read an empty list.
    ASSERT_EQ(fileActions.calls.size(), 1);
    EXPECT_TRUE(fileActions.calls.first().startsWith(QStringLiteral("reveal ")));
}

TEST_F(FileActionsMenuTest, MoveToTrashIsLastAndTrashesThePreparedFiles)
{
    const QUuid a = idOf(QStringLiteral("a.pdf"));
    std::unique_ptr<QMenu> menu(FileActionsMenu::create(*model, *model, model->shelf(), 1, preparing({a})));
    EXPECT_EQ(menu->actions().last(), item(*menu, "moveToTrashAction"));
    EXPECT_TRUE(menu->actions().at(menu->actions().size() - 2)->isSeparator());
    item(*menu, "moveToTrashAction")->trigger();
    EXPECT_EQ(prepared, 1);
    // The trash call doesn't have to arrive during trigger(), so the test runs the event loop
    // until it does, for 5 seconds at most.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return fileActions.calls.contains(QStringLiteral("trash /home/me/Downloads/a.pdf")); }, 5000));
    // The file plays its drop before it leaves.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->trashingFileIDs().isEmpty(); }, 5000));
    // The drop is timed by the test clock, which moves only when told to. It is advanced only once
    // the file is listed as trashing; time passed earlier would not count towards the drop, and
    // the toast might never come.
    clock.advance(model->trashDropDuration());
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->trashToast().has_value(); }, 5000));
    EXPECT_EQ(model->trashToast()->message(), QStringLiteral("Moved \u201Ca.pdf\u201D to Trash"));
}

TEST_F(FileActionsMenuTest, AddToShelfHandsTheSelectedFilesToTheShelves)
{
    const QUuid a = idOf(QStringLiteral("a.pdf"));
    const QUuid b = idOf(QStringLiteral("b.pdf"));
    std::unique_ptr<QMenu> menu(FileActionsMenu::create(*model, *model, model->shelf(), 2, preparing({a, b})));
    item(*menu, "addToShelfAction")->trigger();
    EXPECT_EQ(prepared, 1);
    // In the order the files are shown (newest first).
    ASSERT_EQ(shelf.added.size(), 1);
    EXPECT_EQ(shelf.added.first(),
              QStringList({QStringLiteral("/home/me/Downloads/b.pdf"), QStringLiteral("/home/me/Downloads/a.pdf")}));
}

TEST_F(FileActionsMenuTest, CopyTextSelectsTheImageAloneWithoutPreparing)
{
    const QUuid a = idOf(QStringLiteral("a.pdf"));
    const QUuid image = idOf(QStringLiteral("c.png"));
    model->beginSelectionMode(a);
    // In selection mode a plain click toggles, so the image joins a.pdf instead of replacing it.
    model->click(image, Qt::NoModifier);
    ASSERT_EQ(model->selectedFileIDs().size(), 2);

    // The prepare step would select a.pdf, the wrong file for this action. Had it run, both the
    // counter and the final selection would show it.
    std::unique_ptr<QMenu> menu(FileActionsMenu::create(*model, *model, model->shelf(), 1, preparing({a}), image));
    item(*menu, "copyTextAction")->trigger();
    EXPECT_EQ(prepared, 0);
    EXPECT_FALSE(model->isSelectionMode());
    EXPECT_EQ(model->selectedFileIDs(), QSet<QUuid>{image});
    EXPECT_EQ(model->selectedFileID(), image);
}
