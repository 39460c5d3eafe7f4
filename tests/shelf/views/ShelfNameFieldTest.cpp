/*
 * Clicks, types and closes the shelf's name field as a user would and checks what reaches the
 * store. A click sets the renaming flag in the shared ShelfViewState and opens a popover; when
 * that flag ends, by Return, by Escape or from the state itself, the popover goes and the name is
 * written. Colour and pin take another path and are written while the popover stays open. A test
 * calls make() before open(), since open() clicks the field that make() builds.
 */
#include "shelf/views/ShelfNameField.h"
#include "shelf/model/ShelfStore.h"
#include "shelf/views/ShelfViewState.h"

#include "support/Artifacts.h"
#include "support/ManualClock.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

class ShelfNameFieldTest : public ::testing::Test
{
protected:
    // Replaces shelf and field but keeps the same state object, so a test that calls it repeatedly
    // has to end one renaming before the next begins.
    void make(ShelfKind kind = ShelfKind::regular(), const QString &name = QStringLiteral("Desk"))
    {
        shelf = std::make_unique<ShelfStore>(clock, QUuid::createUuid(), name, ShelfColor::graphite, kind, false,
                                             std::nullopt);
        ShelfViewServices services;
        // Counts the calls, so a test can tell one refresh per pin change from none or several.
        services.refreshPinned = [this] { ++refreshes; };
        field = std::make_unique<ShelfNameField>(*shelf, state, services, QApplication::font());
        field->resize(120, 20);
        field->show();
    }

    // Gives the name editor inside the popover, or null if no popover opened, which callers check
    // before typing.
    QLineEdit *open()
    {
        QTest::mouseClick(field.get(), Qt::LeftButton);
        EXPECT_TRUE(state.isRenaming());
        if (!field->popover())
            return nullptr;
        EXPECT_TRUE(field->popover()->isVisible());
        return field->popover()->findChild<QLineEdit *>(QStringLiteral("shelfNameEditor"));
    }

    // Members are destroyed in reverse order, so the field goes before the shelf and the state it
    // was built on.
    ManualClock clock;
    ShelfViewState state;
    std::unique_ptr<ShelfStore> shelf;
    std::unique_ptr<ShelfNameField> field;
    int refreshes = 0;
};

TEST_F(ShelfNameFieldTest, TheNameIsTrimmedCutTo40AndNeverBlank)
{
    struct Case
    {
        QString typed;
        QString stored;
    };
    const QString fifty = QString(50, QLatin1Char('n'));
    // Fifty letters are cut to forty, blanks and the line break around "Trip" are dropped, and
    // blank or empty input keeps the old name "Desk".
    for (const Case &c :
         {Case{fifty, fifty.left(40)}, Case{QStringLiteral("  Trip \n"), QStringLiteral("Trip")},
          Case{QStringLiteral("   "), QStringLiteral("Desk")}, Case{QString(), QStringLiteral("Desk")}}) {
        SCOPED_TRACE(c.typed.toStdString());
        make();
        QLineEdit *editor = open();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->text(), QStringLiteral("Desk"));
        EXPECT_EQ(editor->placeholderText(), QStringLiteral("Shelf name"));
        editor->setText(c.typed);
        QTest::keyClick(editor, Qt::Key_Return);
        EXPECT_FALSE(state.isRenaming());
        EXPECT_EQ(field->popover(), nullptr);
        EXPECT_EQ(shelf->name(), c.stored);
    }
}

TEST_F(ShelfNameFieldTest, ClosingWithoutTypingStoresTheDisplayName)
{
    // A blank name can be stored; the field then displays "Shelf" in its place. Closing the
    // popover turns that fallback into the stored name.
    make(ShelfKind::regular(), QStringLiteral("  "));
    EXPECT_EQ(field->text(), QStringLiteral("Shelf"));
    EXPECT_EQ(field->accessibleName(), QStringLiteral("Shelf: Shelf"));
    ASSERT_NE(open(), nullptr);
    // Escape closes the popover as a click outside does.
    QTest::keyClick(field->popover(), Qt::Key_Escape);
    EXPECT_FALSE(state.isRenaming());
    EXPECT_EQ(shelf->name(), QStringLiteral("Shelf"));
}

TEST_F(ShelfNameFieldTest, SwatchesAndThePinApplyAtOnce)
{
    make();
    ASSERT_NE(open(), nullptr);
    auto *red = field->popover()->findChild<QToolButton *>(QStringLiteral("swatch-red"));
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red->toolTip(), QStringLiteral("Red"));
    // Counts the tool buttons of the whole popover, so adding one of another purpose there changes
    // this number too.
    EXPECT_EQ(field->popover()->findChildren<QToolButton *>().size(), 8);
    red->click();
    EXPECT_EQ(shelf->color(), ShelfColor::red);
    saveArtifact(*field->popover(), QStringLiteral("shelf-name-popover"));
    EXPECT_TRUE(state.isRenaming());
    auto *pin = field->popover()->findChild<QCheckBox *>(QStringLiteral("keepInTray"));
    ASSERT_NE(pin, nullptr);
    EXPECT_EQ(pin->text(), QStringLiteral("Keep in Tray"));
    pin->click();
    EXPECT_TRUE(shelf->isPinned());
    // Pinning and unpinning each ask for one refresh, hence 1 here and 2 after the second click.
    EXPECT_EQ(refreshes, 1);
    pin->click();
    EXPECT_FALSE(shelf->isPinned());
    EXPECT_EQ(refreshes, 2);
}

TEST_F(ShelfNameFieldTest, OnlyTheFieldOnScreenEditsTheSharedState)
{
    make();
    // The other face's field, hidden while this one shows.
    ShelfNameField hidden(*shelf, state, {}, QApplication::font());
    ASSERT_NE(open(), nullptr);
    // Both fields see the renaming flag through the same state, but a second popover would mean
    // two editors writing one name.
    EXPECT_EQ(hidden.popover(), nullptr);
    field->popover()->findChild<QLineEdit *>()->setText(QStringLiteral("Renamed"));
    // The renaming is ended through the state, not through the field, and the typed text must
    // still be stored.
    state.setRenaming(false);
    EXPECT_EQ(field->popover(), nullptr);
    EXPECT_EQ(shelf->name(), QStringLiteral("Renamed"));
    EXPECT_EQ(hidden.text(), QStringLiteral("Renamed"));
}

TEST_F(ShelfNameFieldTest, TheClipboardShelfOffersNoPin)
{
    make(ShelfKind::clipboard());
    ASSERT_NE(open(), nullptr);
    EXPECT_EQ(field->popover()->findChild<QCheckBox *>(QStringLiteral("keepInTray")), nullptr);
}

} // namespace
