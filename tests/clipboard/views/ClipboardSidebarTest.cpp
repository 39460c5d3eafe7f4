// The clipboard sidebar: its rows and counts, choosing a filter, and making, recolouring and
// deleting tags.

#include "ClipViewFixture.h"
#include "clipboard/views/ClipSidebarRow.h"
#include "clipboard/views/ClipTextField.h"
#include "clipboard/views/ClipboardSidebar.h"
#include "support/QtPrinters.h"
#include "views/design/ShelfColors.h"

#include <QAbstractButton>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

namespace {

// Drives a real sidebar over the fixture's history and checks it from outside. Tests put tags and
// clips into the history, build the sidebar on it, then read back rows, headers and the current
// filter, or click and type into its widgets. Choices come out through the filterChanged signal,
// which a spy counts, while tag changes are read back from the history itself. Tags are created
// before the clips that carry them, because a clip refers to a tag by the id the history returns.
class ClipboardSidebarTest : public ClipViewFixture
{
protected:
    // "Title count" per row, in order.
    static QStringList shownRows(const ClipboardSidebar &sidebar)
    {
        QStringList list;
        // The list keeps the order of the sidebar's rows, so comparing it checks placement and
        // absent rows as well as the numbers.
        for (const ClipSidebarRow *row : sidebar.rows())
            list.append(row->title() + QLatin1Char(' ') + QString::number(row->count()));
        return list;
    }

    // Works on its own copy of the clip and returns it. The id is what a source filter is looked
    // up by, the name is what the row shows as its title.
    Clip fromApp(Clip clip, const QString &id, const QString &name)
    {
        clip.sourceBundleID = id;
        clip.sourceName = name;
        return clip;
    }
};

} // namespace

TEST_F(ClipboardSidebarTest, AnEmptyHistoryShowsOnlyTheFixedRowsAndHeaders)
{
    const ClipTag tag = history.createTag(QStringLiteral("Work"), ShelfColor::blue);
    ClipboardSidebar sidebar(history);
    // The tag keeps its row at a count of 0, while a kind without clips has none. The Kinds header
    // stays even so, but there is no Apps header, as no clip names a source.
    EXPECT_EQ(shownRows(sidebar), (QStringList{"All 0", "Pinned 0", "Work 0"}));
    EXPECT_EQ(sidebar.headers(), (QStringList{"Kinds", "Tags"}));
    EXPECT_FALSE(sidebar.isAddingTag());
    // The sidebar is never shown here, so isVisible() would be false for the button. isVisibleTo()
    // asks whether it would appear once its parent does.
    EXPECT_TRUE(sidebar.newTagButton()->isVisibleTo(&sidebar));
    EXPECT_EQ(sidebar.newTagButton()->text(), QStringLiteral("New Tag"));
    EXPECT_TRUE(sidebar.row(ClipFilter::all())->isHighlighted());
    EXPECT_EQ(sidebar.row(ClipFilter::tag(tag.id))->dot(), ShelfColors::systemColor(ShelfColor::blue, false));
}

TEST_F(ClipboardSidebarTest, CountsKindsDetectionsSourcesAndTagsAndHidesEmptyKinds)
{
    const ClipTag tag = history.createTag(QStringLiteral("Keep"), ShelfColor::green);
    Clip twoEmails = fromApp(text(QStringLiteral("a@x.org b@x.org"),
                                  {ClipDetection::email(QStringLiteral("a@x.org")),
                                   ClipDetection::email(QStringLiteral("b@x.org"))}),
                             QStringLiteral("org.gnome.TextEditor"), QStringLiteral("Text Editor"));
    twoEmails.isPinned = true;
    twoEmails.tagIDs = {tag.id};
    const Clip emailAndPhone = fromApp(text(QStringLiteral("c@x.org +1 555 0100"),
                                            {ClipDetection::email(QStringLiteral("c@x.org")),
                                             ClipDetection::phone(QStringLiteral("+15550100"))}),
                                       QStringLiteral("org.mozilla.firefox"), QStringLiteral("Firefox"));
    const Clip code = fromApp(text(QStringLiteral("int main() {}"), {ClipDetection::code()}),
                              QStringLiteral("org.mozilla.firefox"), QStringLiteral("Firefox"));
    const Clip otp = text(QStringLiteral("481 516"), {ClipDetection::oneTimeCode(QStringLiteral("481516"))});
    const Clip site = link(QStringLiteral("https://example.org"));
    // Four of the five are text and one is a link. The first two hold addresses, giving Emails 2
    // although three addresses were detected. The code clip and the one-time code name different
    // detections, and the last two clips have no source, so the app rows add up to 3, not 5.
    history.setClips({twoEmails, emailAndPhone, code, otp, site});

    ClipboardSidebar sidebar(history);
    // No images or files: their rows are absent; a clip with two addresses counts once.
    EXPECT_EQ(shownRows(sidebar), (QStringList{"All 5", "Pinned 1", "Text 4", "Links 1", "Emails 2",
                                               "Phone Numbers 1", "Codes 1", "Code 1", "Firefox 2", "Text Editor 1",
                                               "Keep 1"}));
    EXPECT_EQ(sidebar.headers(), (QStringList{"Kinds", "Apps", "Tags"}));
    EXPECT_EQ(sidebar.row(ClipFilter::detection(ClipDetectionKind::oneTimeCode))->symbol(), QStringLiteral("key"));
    EXPECT_EQ(sidebar.row(ClipFilter::detection(ClipDetectionKind::code))->symbol(),
              QStringLiteral("chevron.left.forwardslash.chevron.right"));

    // Counts follow the history: the last phone number goes, and its row with it.
    history.deleteClips({emailAndPhone.id});
    // row() gives null for a filter that has no row. The event loop doesn't run after the
    // deletion, so the new state must be readable as soon as deleteClips returns. Emails and
    // Firefox each drop from 2 to 1, as the deleted clip counted in both.
    EXPECT_EQ(sidebar.row(ClipFilter::detection(ClipDetectionKind::phone)), nullptr);
    EXPECT_EQ(sidebar.row(ClipFilter::detection(ClipDetectionKind::email))->count(), 1);
    EXPECT_EQ(sidebar.row(ClipFilter::source(QStringLiteral("org.mozilla.firefox")))->count(), 1);
}

TEST_F(ClipboardSidebarTest, AClickChoosesTheFilterOnceAndHighlightsIt)
{
    // One text clip is enough to give the Text kind a row, which the end of this test looks up.
    history.setClips({text(QStringLiteral("one"))});
    ClipboardSidebar sidebar(history);
    sidebar.resize(190, 400);
    sidebar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sidebar));
    QSignalSpy chosen(&sidebar, &ClipboardSidebar::filterChanged);
    QTest::mouseClick(sidebar.row(ClipFilter::pinned()), Qt::LeftButton);
    // The second click lands on the filter already chosen and must not emit again, hence a single
    // signal below.
    QTest::mouseClick(sidebar.row(ClipFilter::pinned()), Qt::LeftButton);
    ASSERT_EQ(chosen.size(), 1);
    // The first index picks the emission, the second its argument, which the spy holds as a
    // QVariant.
    EXPECT_EQ(chosen.at(0).at(0).value<ClipFilter>(), ClipFilter::pinned());
    EXPECT_EQ(sidebar.filter(), ClipFilter::pinned());
    EXPECT_TRUE(sidebar.row(ClipFilter::pinned())->isHighlighted());
    EXPECT_FALSE(sidebar.row(ClipFilter::all())->isHighlighted());

    // Set from outside: highlighted, not emitted.
    sidebar.setFilter(ClipFilter::kind(ClipKind::text));
    EXPECT_TRUE(sidebar.row(ClipFilter::kind(ClipKind::text))->isHighlighted());
    EXPECT_EQ(chosen.size(), 1);
}

TEST_F(ClipboardSidebarTest, ANewTagTakesTheFirstFreeColourAfterGraphite)
{
    // Only the colours matter to the choice, so the tags share a name and get throwaway ids.
    const auto tags = [](std::initializer_list<ShelfColor> colors) {
        QList<ClipTag> list;
        for (const ShelfColor color : colors)
            list.append(ClipTag{QUuid::createUuid(), QStringLiteral("t"), color});
        return list;
    };
    using C = ShelfColor;
    EXPECT_EQ(ClipboardSidebar::newTagColor({}), C::blue);
    // Graphite being in use changes nothing: blue is taken, so purple is next. In the case below
    // red is taken too, but pink comes before it and is free.
    EXPECT_EQ(ClipboardSidebar::newTagColor(tags({C::graphite, C::blue})), C::purple);
    EXPECT_EQ(ClipboardSidebar::newTagColor(tags({C::blue, C::purple, C::red})), C::pink);
    // With all seven colours after graphite in use the choice starts over at blue and doesn't fall
    // back to graphite.
    EXPECT_EQ(ClipboardSidebar::newTagColor(tags({C::blue, C::purple, C::pink, C::red, C::orange, C::yellow, C::green})),
              C::blue);
}

TEST_F(ClipboardSidebarTest, ReturnMakesATrimmedTagAndFiltersToItBlanksMakeNothing)
{
    ClipboardSidebar sidebar(history);
    sidebar.resize(190, 400);
    sidebar.show();
    QSignalSpy chosen(&sidebar, &ClipboardSidebar::filterChanged);

    QTest::mouseClick(sidebar.newTagButton(), Qt::LeftButton);
    // Three spaces trim to nothing, so Return just closes the field: no tag and no change of
    // filter.
    QTest::keyClicks(sidebar.newTagField(), QStringLiteral("   "));
    QTest::keyClick(sidebar.newTagField(), Qt::Key_Return);
    EXPECT_FALSE(sidebar.isAddingTag());
    EXPECT_TRUE(history.tags().isEmpty());
    EXPECT_TRUE(chosen.isEmpty());

    // Opening again gives an empty field.
    QTest::mouseClick(sidebar.newTagButton(), Qt::LeftButton);
    EXPECT_TRUE(sidebar.newTagField()->text().isEmpty());
    QTest::keyClicks(sidebar.newTagField(), QStringLiteral("  Receipts "));
    QTest::keyClick(sidebar.newTagField(), Qt::Key_Return);
    ASSERT_EQ(history.tags().size(), 1);
    // The history picks the id, so the made tag is read back to know which filter to expect.
    const ClipTag made = history.tags().first();
    EXPECT_EQ(made.name, QStringLiteral("Receipts"));
    EXPECT_EQ(made.color, ShelfColor::blue);
    EXPECT_FALSE(sidebar.isAddingTag());
    // The spy has been counting since before the blank attempt, so this one signal belongs to the
    // second attempt alone.
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.at(0).at(0).value<ClipFilter>(), ClipFilter::tag(made.id));
    EXPECT_TRUE(sidebar.row(ClipFilter::tag(made.id))->isHighlighted());
}

TEST_F(ClipboardSidebarTest, TheTagMenuRecoloursAndDeletingTheActiveTagGoesBackToAll)
{
    const ClipTag first = history.createTag(QStringLiteral("First"), ShelfColor::blue);
    const ClipTag second = history.createTag(QStringLiteral("Second"), ShelfColor::pink);
    ClipboardSidebar sidebar(history);
    QSignalSpy chosen(&sidebar, &ClipboardSidebar::filterChanged);

    // The menu is never opened; its actions are found by object name or position and triggered
    // directly.
    QMenu menu;
    sidebar.fillTagMenu(menu, first);
    auto *colors = menu.findChild<QMenu *>(QStringLiteral("colorMenu"));
    ASSERT_NE(colors, nullptr);
    QStringList names;
    QString checked;
    for (QAction *action : colors->actions()) {
        names.append(action->text());
        if (action->isChecked())
            checked = action->text();
    }
    EXPECT_EQ(names, (QStringList{"Graphite", "Blue", "Purple", "Pink", "Red", "Orange", "Yellow", "Green"}));
    EXPECT_EQ(checked, QStringLiteral("Blue"));
    // Index 7 is Green, the last of the names checked above.
    colors->actions().at(7)->trigger();
    EXPECT_EQ(history.tags().first().color, ShelfColor::green);
    EXPECT_EQ(sidebar.row(ClipFilter::tag(first.id))->dot(), ShelfColors::systemColor(ShelfColor::green, false));

    // Deleting another tag than the active one keeps the filter.
    sidebar.setFilter(ClipFilter::tag(first.id));
    sidebar.deleteTag(second.id);
    EXPECT_TRUE(chosen.isEmpty());
    EXPECT_EQ(sidebar.filter(), ClipFilter::tag(first.id));

    QMenu firstMenu;
    // The tag is read again from the history because the local copy still holds the old colour,
    // blue. It is the only one left.
    sidebar.fillTagMenu(firstMenu, history.tags().first());
    firstMenu.findChild<QAction *>(QStringLiteral("deleteTagAction"))->trigger();
    EXPECT_TRUE(history.tags().isEmpty());
    // Unlike setFilter, falling back to All is announced, so listeners learn that the filter they
    // knew is gone.
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.at(0).at(0).value<ClipFilter>(), ClipFilter::all());
    EXPECT_TRUE(sidebar.row(ClipFilter::all())->isHighlighted());
}

TEST_F(ClipboardSidebarTest, Screenshot)
{
    const ClipTag work = history.createTag(QStringLiteral("Work"), ShelfColor::blue);
    const ClipTag home = history.createTag(QStringLiteral("Home"), ShelfColor::orange);
    history.createTag(QStringLiteral("Receipts"), ShelfColor::green);
    Clip a = text(QStringLiteral("hello@example.org"), {ClipDetection::email(QStringLiteral("hello@example.org"))});
    a.tagIDs = {work.id};
    a.sourceBundleID = QStringLiteral("org.gnome.TextEditor");
    a.sourceName = QStringLiteral("Text Editor");
    Clip b = link(QStringLiteral("https://example.org"));
    b.tagIDs = {work.id, home.id};
    b.isPinned = true;
    // Together the clips fill each section for the picture: text, link and file kinds, two
    // detections, one app, a pinned clip, and tags with counts 2, 1 and 0.
    history.setClips({a, b, text(QStringLiteral("#FF9500"), {ClipDetection::color(QStringLiteral("#FF9500"))}),
                      files({QStringLiteral("/tmp/a.txt")})});
    auto *sidebar = new ClipboardSidebar(history);
    sidebar->setFilter(ClipFilter::tag(work.id));
    DarkFrame frame(sidebar, 190, 520);
    frame.show();
    // The picture is taken only once the window is on screen. It is saved, not compared; the
    // highlighted row is what this test checks.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    saveArtifact(frame, QStringLiteral("clipboard-sidebar"));
    EXPECT_TRUE(sidebar->row(ClipFilter::tag(work.id))->isHighlighted());
}
