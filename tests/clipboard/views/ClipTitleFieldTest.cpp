// Naming a clip in place, and Escape staying inside the panel's text fields.

#include "ClipViewFixture.h"
#include "clipboard/views/ClipTextField.h"
#include "clipboard/views/ClipTitleField.h"
#include "clipboard/views/ClipboardSidebar.h"
#include "support/QtPrinters.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>

namespace {

// Stands for the clipboard panel: it closes on an Escape that reaches it, and a window
// shortcut on Escape must not fire either.
class EscapeWatcher : public QWidget
{
public:
    EscapeWatcher()
    {
        // A shortcut has window context by default, so it fires whichever child of this window has
        // the focus, unless that child claims the key first.
        auto *shortcut = new QShortcut(QKeySequence(Qt::Key_Escape), this);
        QObject::connect(shortcut, &QShortcut::activated, this, [this] { ++shortcutFired; });
        new QVBoxLayout(this);
        resize(300, 200);
    }

    int escapes = 0;
    int shortcutFired = 0;

protected:
    // A key press arrives here only when the focused child ignores it and no shortcut has taken
    // it. The two counters therefore catch different ways for Escape to get out of a field.
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape)
            ++escapes;
        QWidget::keyPressEvent(event);
    }
};

class ClipTitleFieldTest : public ClipViewFixture
{
protected:
    // Puts the clip into the history and returns a copy with the same id, so that a test can later
    // read the saved title through stored().
    Clip seeded(std::optional<QString> title)
    {
        Clip clip = text(QStringLiteral("Body"));
        clip.title = std::move(title);
        history.setClips({clip});
        return clip;
    }
};

} // namespace

TEST_F(ClipTitleFieldTest, ShowsTheTitleOrAnInvitation)
{
    ClipTitleField field(history, seeded(std::nullopt));
    EXPECT_EQ(field.shownTitle(), QStringLiteral("Add a title"));
    EXPECT_TRUE(field.showsPlaceholder());
    EXPECT_EQ(field.titleButton()->toolTip(), QStringLiteral("Name this clip so it’s easy to find"));

    // The same field is given another clip, so this also covers the change from the invitation
    // back to a real title.
    field.setClip(seeded(QStringLiteral("Invoice")));
    EXPECT_EQ(field.shownTitle(), QStringLiteral("Invoice"));
    EXPECT_FALSE(field.showsPlaceholder());
}

TEST_F(ClipTitleFieldTest, ReturnSavesTheTrimmedDraftAndBlanksRemoveTheTitle)
{
    // The draft is trimmed before it is saved, and one that ends up empty removes the title: three
    // spaces store no title at all, not an empty string.
    const struct
    {
        const char *typed;
        std::optional<QString> saved;
    } cases[] = {
        {"  Quarterly report \t", QStringLiteral("Quarterly report")},
        {"   ", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        const Clip clip = seeded(QStringLiteral("Old"));
        EscapeWatcher window;
        // The window is the field's parent and deletes it at the end of each round, so no field
        // outlives its case.
        auto *field = new ClipTitleField(history, clip, &window);
        window.layout()->addWidget(field);
        window.show();
        QTest::mouseClick(field->titleButton(), Qt::LeftButton);
        ASSERT_TRUE(field->isEditing());
        EXPECT_EQ(field->draft(), QStringLiteral("Old"));
        // The draft starts as "Old"; selecting it makes the first typed key replace it instead of
        // adding to it.
        field->textField()->selectAll();
        QTest::keyClicks(field->textField(), QString::fromUtf8(c.typed));
        // An empty string sends no keys, which would leave the selected "Old" in place, so the
        // field is emptied directly.
        if (QString::fromUtf8(c.typed).isEmpty())
            field->textField()->clear();
        QTest::keyClick(field->textField(), Qt::Key_Return);
        EXPECT_FALSE(field->isEditing());
        EXPECT_EQ(stored(clip.id).title, c.saved);
        EXPECT_EQ(field->shownTitle(), c.saved.value_or(QStringLiteral("Add a title")));
    }
}

TEST_F(ClipTitleFieldTest, EscapeLeavesWithoutSavingAndNeverReachesThePanel)
{
    const Clip clip = seeded(QStringLiteral("Kept"));
    EscapeWatcher window;
    auto *field = new ClipTitleField(history, clip, &window);
    window.layout()->addWidget(field);
    auto *plain = new QLineEdit(&window);
    window.layout()->addWidget(plain);
    window.show();
    window.activateWindow();
    // Keyboard focus and window shortcuts work only in the active window; without this wait the
    // zero counts below would prove nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // A field of any other kind lets Escape through to the window's shortcut.
    plain->setFocus();
    // This proves that the shortcut is live. The count is then reset, so a later zero means the
    // title field held Escape back.
    QTest::keyClick(plain, Qt::Key_Escape);
    ASSERT_EQ(window.shortcutFired, 1);
    window.shortcutFired = 0;

    field->startEditing();
    QTest::keyClicks(field->textField(), QStringLiteral(" and changed"));
    QTest::keyClick(field->textField(), Qt::Key_Escape);

    EXPECT_FALSE(field->isEditing());
    EXPECT_EQ(stored(clip.id).title, QStringLiteral("Kept"));
    // Both counts matter: the field must keep Escape from the shortcut and also not pass the key
    // press up to its parent.
    EXPECT_EQ(window.escapes, 0);
    EXPECT_EQ(window.shortcutFired, 0);

    // Editing again starts from the title, not the abandoned draft.
    field->startEditing();
    EXPECT_EQ(field->draft(), QStringLiteral("Kept"));

    // Moving the focus elsewhere neither saves nor leaves editing.
    auto *other = new QLineEdit(&window);
    window.layout()->addWidget(other);
    // The extra character makes the draft differ from the stored title, so a save on losing focus
    // would show in the check below.
    QTest::keyClicks(field->textField(), QStringLiteral("!"));
    other->setFocus();
    EXPECT_TRUE(field->isEditing());
    EXPECT_EQ(stored(clip.id).title, QStringLiteral("Kept"));

    // Another clip ends the editing.
    const Clip next = text(QStringLiteral("Next"));
    // This clip is never put into the history; the field shows the clip it is handed, and text()
    // sets no title, so the invitation returns.
    field->setClip(next);
    EXPECT_FALSE(field->isEditing());
    EXPECT_EQ(field->shownTitle(), QStringLiteral("Add a title"));
}

TEST_F(ClipTitleFieldTest, EscapeInTheNewTagFieldStaysInTheSidebar)
{
    EscapeWatcher window;
    auto *sidebar = new ClipboardSidebar(history, &window);
    window.layout()->addWidget(sidebar);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::mouseClick(sidebar->newTagButton(), Qt::LeftButton);
    ASSERT_TRUE(sidebar->isAddingTag());
    // Escape must close only the new tag field. The counters stay at zero because the sidebar's
    // field keeps the key, just as the title field does.
    QTest::keyClick(sidebar->newTagField(), Qt::Key_Escape);
    EXPECT_FALSE(sidebar->isAddingTag());
    EXPECT_EQ(window.escapes, 0);
    EXPECT_EQ(window.shortcutFired, 0);
}
