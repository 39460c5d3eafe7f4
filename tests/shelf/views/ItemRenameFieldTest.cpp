/*
 * Renames shelf items through the text field shown on a tile and checks the title each item ends
 * up with. The field opens with the shown title less its extension, and Return stores the text
 * with the file's extension put back. Escape and loss of focus close the field and leave the title
 * alone, and removing the item closes it too. The grid's renamingID() is empty again after each of
 * these endings.
 */
#include "ShelfViewFixture.h"

#include "shelf/views/ItemRenameField.h"

#include "domain/ShownText.h"

TEST(ItemRenameField, DraftDropsTheExtensionOfTheLastComponent)
{
    struct Case
    {
        ShelfItem item;
        QString draft;
    };
    // Only the last dot cuts, so archive.tar.gz keeps archive.tar. A leading dot starts a name
    // rather than an extension, and a dot before the last slash is not looked at, so v1.2/final
    // stays whole.
    const Case cases[] = {
        {ShelfItem::file(QStringLiteral("/p/IMG_1.jpg")), QStringLiteral("IMG_1")},
        {ShelfItem::file(QStringLiteral("/p/archive.tar.gz")), QStringLiteral("archive.tar")},
        {ShelfItem::file(QStringLiteral("/p/README")), QStringLiteral("README")},
        {ShelfItem::file(QStringLiteral("/p/.profile")), QStringLiteral(".profile")},
        {ShelfItem::link(QUrl(QStringLiteral("https://www.example.com/x"))), QStringLiteral("www.example")},
        {ShelfItem::file(QStringLiteral("/p/a.jpg"), QStringLiteral("v1.2/final")), QStringLiteral("v1.2/final")},
        // A note of megabytes opens with no more of its first line than a title shows.
        {ShelfItem::text(QString(3'000'000, u'n')), QString(ShownText::lineLength, u'n')},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item.shownTitle().toStdString());
        EXPECT_EQ(ItemRenameField::draftFor(c.item), c.draft);
    }
}

TEST_F(ShelfViewFixture, RenameOnTheTileKeepsTheFilesExtension)
{
    shelf->add({ShelfItem::file(makeFile(QStringLiteral("IMG_1.jpg"))), ShelfItem::text(QStringLiteral("x"))});
    // Lets posted events, layout among them, run before the tile's rectangle is compared with the
    // field's.
    QCoreApplication::processEvents();
    ItemRenameField *field = grid().renameField();

    grid().beginRename(item(0));
    ASSERT_TRUE(field->isVisible());
    EXPECT_EQ(field->text(), QStringLiteral("IMG_1"));
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Name"));
    EXPECT_TRUE(grid().viewportRect(0).contains(field->geometry()));
    field->setText(QStringLiteral("Holiday"));
    // The extension comes from the file and not from what was typed: Holiday is stored as
    // Holiday.jpg.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_FALSE(field->isVisible());
    EXPECT_EQ(grid().renamingID(), std::nullopt);
    EXPECT_EQ(item(0).title(), QStringLiteral("Holiday.jpg"));

    // The draft is made from the current title, so the second rename starts from Holiday and not
    // from the file's own name.
    grid().beginRename(item(0));
    EXPECT_EQ(field->text(), QStringLiteral("Holiday"));
    // An empty name is no title at all: it drops the given one, and the item shows its file name
    // again.
    field->clear();
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(item(0).title(), QStringLiteral("IMG_1.jpg"));
}

TEST_F(ShelfViewFixture, EscapeOrLosingFocusKeepsTheOldName)
{
    shelf->add({ShelfItem::file(makeFile(QStringLiteral("IMG_1.jpg")))});
    frame->activateWindow();
    QCoreApplication::processEvents();
    ItemRenameField *field = grid().renameField();

    grid().beginRename(item(0));
    field->setText(QStringLiteral("Other"));
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(field->isVisible());
    EXPECT_EQ(item(0).title(), QStringLiteral("IMG_1.jpg"));

    grid().beginRename(item(0));
    field->setText(QStringLiteral("Other"));
    // Sent by hand, so the outcome does not depend on whether the platform really moves the focus.
    QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
    QCoreApplication::sendEvent(field, &out);
    EXPECT_FALSE(field->isVisible());
    EXPECT_EQ(grid().renamingID(), std::nullopt);
    EXPECT_EQ(item(0).title(), QStringLiteral("IMG_1.jpg"));
}

TEST_F(ShelfViewFixture, ARemovedItemTakesItsRenameFieldAlong)
{
    shelf->add({ShelfItem::file(makeFile(QStringLiteral("IMG_1.jpg")))});
    grid().beginRename(item(0));
    // The removal goes through the shelf and not the grid, so the grid has to notice by itself
    // that the item being renamed is gone.
    shelf->remove(item(0));
    EXPECT_EQ(grid().renamingID(), std::nullopt);
    EXPECT_FALSE(grid().renameField()->isVisible());
}
