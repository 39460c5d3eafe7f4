// The library window's shortcuts with real key and mouse events: what reaches the model, what
// stays with text fields, other windows and dialogs, and when a click clears the selection.

#include "views/library/FileKeyboardShortcuts.h"
#include "support/LibraryViewFixture.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// Stands in for the file grid: takes the focus and records the keys that reach it; a release
// on it is a click on the file `fileID` (or, with `marquee`, the end of a marquee over all
// three files), handled as the grid does it.
class FakeGrid : public QWidget
{
public:
    explicit FakeGrid(QWidget *parent = nullptr) : QWidget(parent) { setFocusPolicy(Qt::StrongFocus); }

    QList<int> keys;
    std::function<void()> onRelease;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Modifier keys pressed on their own are of no interest here.
        if (event->key() < Qt::Key_Shift || event->key() > Qt::Key_ScrollLock)
            keys.append(event->key());
    }
    void mouseReleaseEvent(QMouseEvent *) override
    {
        if (onRelease)
            onRelease();
    }
};

// A library window: the grid, a search field and the file list beside them.
class FakeLibraryWindow : public QWidget
{
public:
    FakeLibraryWindow()
    {
        auto *layout = new QHBoxLayout(this);
        grid = new FakeGrid(this);
        search = new QLineEdit(this);
        list = new QTableWidget(5, 2, this);
        empty = new QWidget(this);
        empty->setMinimumSize(80, 80);
        layout->addWidget(grid);
        layout->addWidget(search);
        layout->addWidget(list);
        layout->addWidget(empty);
        resize(900, 300);
    }

    FakeGrid *grid;
    QLineEdit *search;
    QTableWidget *list;
    QWidget *empty;
};

class FileKeyboardShortcutsTest : public LibraryViewFixture
{
protected:
    FileKeyboardShortcutsTest()
    {
        addRoot(QStringLiteral("/home/me/Downloads"),
                {SeedFile(QStringLiteral("a.pdf"), 1'000, 3), SeedFile(QStringLiteral("b.pdf"), 1'000, 2),
                 SeedFile(QStringLiteral("c.pdf"), 1'000, 1)});
        reload();
        a = idOf(QStringLiteral("a.pdf"));
        b = idOf(QStringLiteral("b.pdf"));
        c = idOf(QStringLiteral("c.pdf"));
        FileKeyboardShortcuts::install(*model, *model, *model, &window, clock);
        activate(window);
        window.grid->setFocus();
    }

    static void activate(QWidget &widget)
    {
        widget.show();
        widget.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&widget));
    }

    void selectThree()
    {
        model->select(a);
        model->setSelection({a, b, c});
        ASSERT_EQ(model->selectedFileIDs().size(), 3);
    }

    QUuid a, b, c;
    FakeLibraryWindow window;
};

} // namespace

TEST_F(FileKeyboardShortcutsTest, InstallsOncePerWindow)
{
    FileKeyboardShortcuts *first = window.findChild<FileKeyboardShortcuts *>();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(FileKeyboardShortcuts::install(*model, *model, *model, &window, clock), first);
    EXPECT_EQ(window.findChildren<FileKeyboardShortcuts *>().size(), 1);
}

TEST_F(FileKeyboardShortcutsTest, EscapeLadder)
{
    selectThree();
    QTest::keyClick(window.grid, Qt::Key_Escape);
    EXPECT_EQ(model->selectedFileIDs(), QSet<QUuid>{a});
    EXPECT_EQ(model->selectedFileID(), a);
    QTest::keyClick(window.grid, Qt::Key_Escape);
    EXPECT_TRUE(model->selectedFileIDs().isEmpty());
    EXPECT_TRUE(window.grid->keys.isEmpty());
    // Nothing left to clear: the key goes on to the focused widget.
    QTest::keyClick(window.grid, Qt::Key_Escape);
    EXPECT_EQ(window.grid->keys, QList<int>{Qt::Key_Escape});

    model->beginSelectionMode(a);
    model->click(b, Qt::NoModifier);
    QTest::keyClick(window.grid, Qt::Key_Escape);
    EXPECT_FALSE(model->isSelectionMode());
    EXPECT_EQ(model->selectedFileIDs().size(), 1);
}

TEST_F(FileKeyboardShortcutsTest, KeysReachTheModelUnlessATextFieldIsEditing)
{
    model->select(b);
    QTest::keyClick(window.grid, Qt::Key_Return);
    EXPECT_EQ(fileActions.calls, QStringList{QStringLiteral("open /home/me/Downloads/b.pdf")});
    QTest::keyClick(window.grid, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(fileActions.calls.size(), 2);
    // A plain Down is the grid's own.
    QTest::keyClick(window.grid, Qt::Key_Down);
    EXPECT_EQ(window.grid->keys, QList<int>{Qt::Key_Down});

    fileActions.calls.clear();
    window.search->setText(QStringLiteral("invoice"));
    window.search->setFocus();
    window.search->deselect();
    QTest::keyClick(window.search, Qt::Key_Return);
    QTest::keyClick(window.search, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(window.search->selectedText(), QStringLiteral("invoice"));
    QTest::keyClick(window.search, Qt::Key_Backspace, Qt::ControlModifier);
    QTest::keyClick(window.search, Qt::Key_Escape);
    EXPECT_TRUE(fileActions.calls.isEmpty());
    EXPECT_EQ(model->selectedFileIDs(), QSet<QUuid>{b});
}

TEST_F(FileKeyboardShortcutsTest, MoveToTrashByKeyAndUndo)
{
    model->select(b);
    QTest::keyClick(window.grid, Qt::Key_Backspace, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return fileActions.calls.contains(QStringLiteral("trash /home/me/Downloads/b.pdf")); }, 5000));
    // The file plays its drop before it leaves.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->trashingFileIDs().isEmpty(); }, 5000));
    clock.advance(model->trashDropDuration());
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->trashToast().has_value(); }, 5000));
    EXPECT_TRUE(window.grid->keys.isEmpty());

    QTest::keyClick(window.grid, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return fileActions.calls.contains(QStringLiteral("put back /trash/b.pdf to /home/me/Downloads/b.pdf")); },
        5000));
    // Nothing more to undo: the key goes on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->lastTrashed().isEmpty(); }, 5000));
    QTest::keyClick(window.grid, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(window.grid->keys, QList<int>{Qt::Key_Z});
}

TEST_F(FileKeyboardShortcutsTest, OtherWindowsAndDialogsKeepTheirKeys)
{
    model->select(b);

    // A panel of the app (a shelf, the clipboard history) has the focus.
    FakeGrid panel;
    panel.setWindowFlag(Qt::Tool);
    activate(panel);
    panel.setFocus();
    QTest::keyClick(&panel, Qt::Key_Backspace, Qt::ControlModifier);
    QTest::keyClick(&panel, Qt::Key_Return);
    EXPECT_EQ(panel.keys, QList<int>({Qt::Key_Backspace, Qt::Key_Return}));
    panel.close();

    // A dialog of the library window is open.
    activate(window);
    QDialog dialog(&window);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    QTest::keyClick(&dialog, Qt::Key_Return);
    QTest::keyClick(&dialog, Qt::Key_Backspace, Qt::ControlModifier);
    dialog.close();

    clock.advance(FileKeyboardShortcuts::mouseUpDelay);
    EXPECT_TRUE(fileActions.calls.isEmpty());
    EXPECT_EQ(model->selectedFileIDs(), QSet<QUuid>{b});
}

TEST_F(FileKeyboardShortcutsTest, TwoLibraryWindowsEachActOnTheirOwnKeys)
{
    FakeLibraryWindow second;
    FileKeyboardShortcuts::install(*model, *model, *model, &second, clock);
    activate(second);
    second.grid->setFocus();
    selectThree();
    // One Escape, handled once: the selection falls to the primary file, not to nothing.
    QTest::keyClick(second.grid, Qt::Key_Escape);
    EXPECT_EQ(model->selectedFileIDs(), QSet<QUuid>{a});
}

TEST_F(FileKeyboardShortcutsTest, ClickOnEmptySpaceClearsTheSelectionAfterTheDelay)
{
    EXPECT_EQ(FileKeyboardShortcuts::mouseUpDelay, 50ms);
    model->select(b);
    clock.advance(1s);
    QTest::mouseClick(window.empty, Qt::LeftButton);
    // Not at once: a click on a file records itself first.
    clock.advance(49ms);
    EXPECT_EQ(model->selectedFileIDs(), QSet<QUuid>{b});
    clock.advance(1ms);
    EXPECT_TRUE(model->selectedFileIDs().isEmpty());
}

TEST_F(FileKeyboardShortcutsTest, ClicksOnFilesTheListAndPanelsKeepTheSelection)
{
    // A click on a file: the grid handles it at release.
    window.grid->onRelease = [this] { model->click(c, Qt::NoModifier); };
    model->select(b);
    clock.advance(1s);
    QTest::mouseClick(window.grid, Qt::LeftButton);
    // A marquee's release sets its final selection.
    window.grid->onRelease = [this] { model->setSelection({a, b}); };
    clock.advance(1s);
    QTest::mouseClick(window.grid, Qt::LeftButton);
    // A row of the file list.
    clock.advance(1s);
    QTest::mouseClick(window.list->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    // A shelf panel.
    FakeGrid panel;
    panel.setWindowFlag(Qt::Tool);
    panel.resize(100, 100);
    activate(panel);
    clock.advance(1s);
    QTest::mouseClick(&panel, Qt::LeftButton);

    clock.advance(200ms);
    EXPECT_EQ(model->selectedFileIDs(), QSet<QUuid>({a, b}));
}
