/*
 * Opens text items in the note popup, edits them and reads back what the shelf then holds. A
 * double click or the grid's open() shows the editor, and editingNoteID() names the item until it
 * closes. Done, hiding the popup and destroying the view all write the text back, except that a
 * blank text removes the item. Copy stands apart: it fills the clipboard and leaves the note open.
 */
#include "ShelfViewFixture.h"

#include "shelf/views/NoteEditor.h"

#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

TEST(NoteEditor, CountsUserPerceivedCharacters)
{
    EXPECT_EQ(NoteEditor::characterCount(QString()), 0);
    EXPECT_EQ(NoteEditor::characterCount(QStringLiteral("abc")), 3);
    // An e and a combining accent are two UTF-16 units but one character to the reader.
    EXPECT_EQ(NoteEditor::characterCount(QStringLiteral("e\u0301")), 1);
    // The thumb and its skin tone are two code points in four UTF-16 units and count as one; the
    // exclamation mark makes two.
    EXPECT_EQ(NoteEditor::characterCount(QStringLiteral("\U0001F44D\U0001F3FD!")), 2);
    EXPECT_EQ(NoteEditor::countText(12), QStringLiteral("12 characters"));
}

TEST_F(ShelfViewFixture, DoubleClickOpensTheNoteAndDoneSavesIt)
{
    shelf->add({ShelfItem::text(QStringLiteral("Buy milk"))});
    QCoreApplication::processEvents();
    NoteEditor *note = grid().noteEditor();

    QTest::mouseDClick(viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(0));
    ASSERT_TRUE(note->isVisible());
    EXPECT_EQ(grid().editingNoteID(), item(0).id);
    EXPECT_EQ(note->text(), QStringLiteral("Buy milk"));
    EXPECT_EQ(note->countLabel()->text(), QStringLiteral("8 characters"));
    // Inserted at the cursor, as typing would be, so the saved text also shows that a note opens
    // with the cursor at its end. The label follows at once: 8 + 9 = 17.
    note->editor()->insertPlainText(QStringLiteral(" and eggs"));
    EXPECT_EQ(note->countLabel()->text(), QStringLiteral("17 characters"));

    note->doneButton()->click();
    EXPECT_FALSE(note->isVisible());
    EXPECT_EQ(grid().editingNoteID(), std::nullopt);
    EXPECT_EQ(item(0).content.text, QStringLiteral("Buy milk and eggs"));
}

TEST_F(ShelfViewFixture, DismissingTheNoteSavesAndCopyKeepsItOpen)
{
    shelf->add({ShelfItem::text(QStringLiteral("draft"))});
    QCoreApplication::processEvents();
    NoteEditor *note = grid().noteEditor();

    grid().open(item(0));
    note->setText(QStringLiteral("edited"));
    // Copy takes the text as it stands in the editor and reports through the shelf's notice.
    note->copyButton()->click();
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("edited"));
    EXPECT_EQ(shelf->notice(), QStringLiteral("Copied"));

    note->setText(QStringLiteral("edited again"));
    note->hide(); // as a click outside the popup closes it
    EXPECT_EQ(item(0).content.text, QStringLiteral("edited again"));
    EXPECT_EQ(grid().editingNoteID(), std::nullopt);
}

TEST_F(ShelfViewFixture, ABlankNoteRemovesTheItemUndoably)
{
    shelf->add({ShelfItem::text(QStringLiteral("keep")), ShelfItem::text(QStringLiteral("old text"))});
    QCoreApplication::processEvents();
    NoteEditor *note = grid().noteEditor();

    grid().open(item(1));
    // Spaces and line breaks alone count as blank, so closing removes the item instead of storing
    // them.
    note->setText(QStringLiteral("  \n "));
    note->doneButton()->click();
    EXPECT_EQ(titles(), QStringList{QStringLiteral("keep")});
    EXPECT_EQ(shelf->notice(), QStringLiteral("Removed"));
    // Undo brings the item back in its old place, with the text from before the edit and not the
    // blank one.
    shelf->undoRemove();
    EXPECT_EQ(item(1).content.text, QStringLiteral("old text"));
}

TEST_F(ShelfViewFixture, ClosingAnUneditedNoteOnAReadyShelfReturnsToCollecting)
{
    shelf->add({ShelfItem::text(QStringLiteral("same"))});
    // Showing results is what makes the shelf ready, the state that closing the note has to undo.
    shelf->showResults({QUrl::fromLocalFile(makeFile(QStringLiteral("out.txt")))});
    ASSERT_EQ(shelf->phase(), ShelfStore::Phase::ready());
    grid().open(item(0));
    // Nothing was typed, yet closing still drops the results and goes back to collecting. Skipping
    // the save of an unchanged text must not skip this step.
    grid().noteEditor()->done();
    EXPECT_EQ(shelf->phase(), ShelfStore::Phase::collecting());
    EXPECT_TRUE(shelf->results().isEmpty());
}

TEST_F(ShelfViewFixture, AViewClosedWithItsNoteOpenKeepsTheText)
{
    shelf->add({ShelfItem::text(QStringLiteral("open"))});
    grid().open(item(0));
    grid().noteEditor()->setText(QStringLiteral("unsaved"));
    // No Done and no hide() comes first, so the text must be saved while the view is being
    // destroyed. The shelf outlives the view and can still be asked.
    view.reset();
    EXPECT_EQ(shelf->items().first().content.text, QStringLiteral("unsaved"));
}
