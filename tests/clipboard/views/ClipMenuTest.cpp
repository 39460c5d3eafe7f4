// The context menu of a clip row: what it offers for the clicked clip and the selection, and
// what each entry does.

#include "ClipViewFixture.h"
#include "clipboard/views/ClipMenu.h"
#include "support/QtPrinters.h"
#include "views/design/Surface.h"

#include <QMenu>
#include <QTest>

namespace {

// The callbacks handed to the menu only note what they were given in the lists below. Copying,
// adding to the shelf and notices can thus be checked without a panel, while the other entries
// change the real history and the board.
class ClipMenuTest : public ClipViewFixture
{
protected:
    // Fills a fresh menu for `clip` with `selection` selected.
    std::unique_ptr<QMenu> menuFor(const Clip &clip, const QList<Clip> &selection)
    {
        auto menu = std::make_unique<QMenu>();
        // This local is gone when the filled menu is returned, and entries are triggered after
        // that, so the menu's actions must not keep a reference to it.
        ClipboardViewServices services;
        services.addToShelf = [this](const QList<ShelfItem> &items) { shelved.append(items); };
        ClipMenu::fill(
            *menu, history, services, clip, selection, [this](const Clip &c) { copied.append(c.id); },
            [this](const QString &notice) { notices.append(notice); });
        return menu;
    }

    // Gives the entries in menu order with a separator as "-", so a single list comparison covers
    // wording, order and grouping. A submenu counts as one entry under its title.
    static QStringList titles(const QMenu &menu)
    {
        QStringList list;
        for (const QAction *action : menu.actions())
            // As shown: "&&" is a plain ampersand.
            list.append(action->isSeparator() ? QStringLiteral("-") : QString(action->text()).replace("&&", "&"));
        return list;
    }

    // Finds an action by its object name, which stays the same when the title changes with the
    // targets, as with "Delete" and "Delete 3". It gives null if the menu has no such entry, and
    // the tests trigger the result directly. A temporary menu lives until the end of that whole
    // statement, so the action is still there when it is triggered.
    static QAction *entry(const QMenu &menu, const QString &name) { return menu.findChild<QAction *>(name); }

    // One inner list for each call of `addToShelf`, so a test can tell one call with four items
    // from four calls.
    QList<QList<ShelfItem>> shelved;
    QList<QUuid> copied;
    QStringList notices;
};

} // namespace

TEST_F(ClipMenuTest, TitlesFollowTheTargetsAndTheClickedClip)
{
    Clip a = text(QStringLiteral("a"));
    a.isPinned = true;
    const Clip b = link(QStringLiteral("https://example.org"));
    const Clip c = image(png(Qt::red));
    const Clip outside = files({QStringLiteral("/tmp/x")});
    history.setClips({a, b, c, outside});

    // The targets are the selection if the clicked clip is in it, and otherwise the clicked clip
    // alone. `outside` clicked with three others selected therefore gives plain "Delete" and no
    // merge, while `b` clicked among the three gives "Delete 3".
    const struct
    {
        const char *name;
        Clip clicked;
        QList<Clip> selection;
        QStringList titles;
    } cases[] = {
        {"a row outside the selection acts alone", outside, {a, b, c}, {"Copy", "-", "Pin", "Add to Shelf", "-", "Delete"}},
        {"one of three selected", b, {a, b, c}, {"Copy", "Merge 3 & Copy", "-", "Pin", "Add to Shelf", "-", "Delete 3"}},
        // Pin or Unpin follows the clicked clip, whatever the others are.
        {"a pinned text", a, {a, b, c},
         {"Copy", "Copy as Plain Text", "Merge 3 & Copy", "-", "Unpin", "Add to Shelf", "-", "Delete 3"}},
        {"nothing selected", c, {}, {"Copy", "-", "Pin", "Add to Shelf", "-", "Delete"}},
    };
    for (const auto &tc : cases) {
        SCOPED_TRACE(tc.name);
        EXPECT_EQ(titles(*menuFor(tc.clicked, tc.selection)), tc.titles);
    }

    // A typed "&" reads as itself, not as the mark of a shortcut.
    const ClipTag tag = history.createTag(QStringLiteral("Q&A"), ShelfColor::red);
    // The cases above ran with no tags in the history and showed no "Tags" entry. It appears now
    // that one tag exists.
    const auto menu = menuFor(b, {});
    EXPECT_EQ(titles(*menu), (QStringList{"Copy", "-", "Pin", "Tags", "Add to Shelf", "-", "Delete"}));
    auto *tags = menu->findChild<QMenu *>(QStringLiteral("tagsMenu"));
    ASSERT_NE(tags, nullptr);
    EXPECT_EQ(titles(*tags), QStringList{tag.name});
    // Qt derives the icon text from the action's text by dropping the shortcut marks, so a doubled
    // ampersand comes back as a single one.
    EXPECT_EQ(tags->actions().first()->iconText(), tag.name);
    EXPECT_FALSE(tags->actions().first()->icon().isNull());
    EXPECT_FALSE(tags->actions().first()->isCheckable());
}

TEST_F(ClipMenuTest, EntriesActOnTheTargets)
{
    const Clip a = text(QStringLiteral("alpha"));
    const Clip b = text(QStringLiteral("beta"));
    const Clip c = text(QStringLiteral("gamma"));
    const Clip outside = text(QStringLiteral("delta"));
    history.setClips({a, b, c, outside});
    const ClipTag tag = history.createTag(QStringLiteral("Work"), ShelfColor::red);
    // Takes the clip as the history holds it, adds the tag and sets the list again. Only `a`
    // carries the tag from here on, which is the mixed state the tag steps below start from.
    Clip tagged = stored(a.id);
    tagged.tagIDs = {tag.id};
    history.setClips({tagged, b, c, outside});

    // "Copy" copies the clicked clip only.
    entry(*menuFor(b, {a, b, c}), QStringLiteral("copyAction"))->trigger();
    EXPECT_EQ(copied, QList<QUuid>{b.id});

    entry(*menuFor(b, {a, b, c}), QStringLiteral("mergeAction"))->trigger();
    EXPECT_EQ(board.mimeData()->text(), QStringLiteral("alpha\nbeta\ngamma"));
    EXPECT_EQ(notices.takeLast(), QStringLiteral("Merged and copied"));
    // Merging marks nothing used.
    EXPECT_EQ(history.clips().first().id, a.id);

    entry(*menuFor(b, {a, b, c}), QStringLiteral("plainTextAction"))->trigger();
    EXPECT_EQ(board.mimeData()->text(), QStringLiteral("beta"));
    // Unlike merging, copying as plain text counts as a use, and only of the clicked clip.
    EXPECT_EQ(stored(b.id).useCount, 1);
    EXPECT_EQ(notices.takeLast(), QStringLiteral("Copied as plain text"));

    // A tag only some targets carry goes to all of them; again, it leaves all of them.
    const auto chooseTag = [&] { menuFor(c, {a, b, c})->findChild<QMenu *>("tagsMenu")->actions().first()->trigger(); };
    // `a` has the tag while `b` and `c` lack it, so the first choice adds it to those two. The
    // second finds it on all three and removes it. The clips passed in are the old copies without
    // tags, so the outcome has to rest on what the history holds, not on these arguments.
    chooseTag();
    EXPECT_TRUE(stored(a.id).tagIDs.contains(tag.id) && stored(b.id).tagIDs.contains(tag.id)
                && stored(c.id).tagIDs.contains(tag.id));
    chooseTag();
    EXPECT_TRUE(stored(a.id).tagIDs.isEmpty() && stored(b.id).tagIDs.isEmpty() && stored(c.id).tagIDs.isEmpty());

    entry(*menuFor(a, {a, b, c}), QStringLiteral("pinAction"))->trigger();
    EXPECT_TRUE(stored(a.id).isPinned && stored(b.id).isPinned && stored(c.id).isPinned);
    EXPECT_FALSE(stored(outside.id).isPinned);
    // `takeLast` removed the two notices checked above, so an empty list shows that tagging and
    // pinning give none.
    EXPECT_TRUE(notices.isEmpty());

    entry(*menuFor(b, {a, b, c}), QStringLiteral("deleteAction"))->trigger();
    ASSERT_EQ(history.clips().size(), 1);
    EXPECT_EQ(history.clips().first().id, outside.id);
}

TEST_F(ClipMenuTest, AddToShelfTakesTheTargetsInHistoryOrder)
{
    const Clip site = link(QStringLiteral("https://example.org"));
    const Clip picture = image(png(Qt::cyan));
    const QString first = userFile(QStringLiteral("one.txt"));
    const QString second = userFile(QStringLiteral("two.txt"));
    const Clip both = files({first, second});
    history.setClips({site, picture, both});

    // Selected in another order than the history's.
    entry(*menuFor(picture, {both, picture, site}), QStringLiteral("addToShelfAction"))->trigger();
    (void)QTest::qWaitFor([&] { return shelved.size() == 1; });
    ASSERT_EQ(shelved.size(), 1);
    const QList<ShelfItem> &items = shelved.first();
    // Three clips make four items: one for the link, one for the picture and one for each of the
    // two files.
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items.at(0).content.kind, ShelfItem::Content::Kind::link);
    EXPECT_EQ(QFileInfo(items.at(1).filePath()).fileName(), QStringLiteral("Image.png"));
    EXPECT_EQ(items.at(2).filePath(), first);
    EXPECT_EQ(items.at(3).filePath(), second);
    for (const ShelfItem &item : items)
        EXPECT_FALSE(item.customName.has_value());
}

TEST_F(ClipMenuTest, Screenshot)
{
    const Clip a = text(QStringLiteral("alpha"));
    const Clip b = text(QStringLiteral("beta"));
    const Clip c = text(QStringLiteral("gamma"));
    history.setClips({a, b, c});
    history.createTag(QStringLiteral("Work"), ShelfColor::blue);
    history.createTag(QStringLiteral("Receipts"), ShelfColor::green);
    auto *menu = new QMenu;
    // The services and callbacks are left empty because this menu is only drawn; none of its
    // entries is triggered.
    ClipMenu::fill(*menu, history, {}, b, {a, b, c}, {}, {});
    DarkFrame frame(menu, 220, 240);
    frame.show();
    menu->show();
    saveArtifact(frame, QStringLiteral("clipboard-context-menu"));
    // Copy, Copy as Plain Text, Merge 3 & Copy, Pin, Tags, Add to Shelf and Delete 3 make seven,
    // and the two separators bring it to nine.
    EXPECT_EQ(menu->actions().size(), 9);

    auto *tags = menu->findChild<QMenu *>(QStringLiteral("tagsMenu"));
    ASSERT_NE(tags, nullptr);
    // The submenu is captured on its own without being opened, so it is given the frame's colors
    // and its size by hand.
    tags->setPalette(frame.palette());
    tags->adjustSize();
    saveArtifact(*tags, QStringLiteral("clipboard-context-menu-tags"));
    EXPECT_EQ(tags->actions().size(), 2);
}

TEST_F(ClipMenuTest, TheSeparatorsShowOnALightAndADarkMenu)
{
    const Clip a = text(QStringLiteral("alpha"));
    history.setClips({a});
    QMenu light;
    QMenu dark;
    dark.setPalette(Surface::darkPanel(dark.palette()));
    for (QMenu *menu : {&light, &dark}) {
        SCOPED_TRACE(menu == &dark ? "dark" : "light");
        ClipMenu::fill(*menu, history, {}, a, {a}, {}, {});
        menu->popup(QPoint(100, 100));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        const QImage drawn = menu->grab().toImage();
        // The grabbed image is measured in device pixels and the action geometry in logical ones,
        // so each point is multiplied by this ratio. At a ratio of 2, the point (5, 10) is read at
        // (10, 20).
        const qreal ratio = drawn.devicePixelRatio();
        int separators = 0;
        for (QAction *action : menu->actions()) {
            if (!action->isSeparator())
                continue;
            ++separators;
            // The line stands out from the menu's ground beside it.
            const QRect place = menu->actionGeometry(action);
            const int ground = drawn.pixelColor(QPoint(place.left() + 1, place.top()) * ratio).lightness();
            int contrast = 0;
            // Walks down the middle column of the separator and keeps the strongest difference
            // from the ground, on a lightness scale of 0 to 255. The row on which the line is
            // drawn need not be known.
            for (int y = place.top(); y <= place.bottom(); ++y) {
                const int shade = drawn.pixelColor(QPoint(place.center().x(), y) * ratio).lightness();
                contrast = std::max(contrast, std::abs(shade - ground));
            }
            EXPECT_GE(contrast, 25);
        }
        // One text clip and no tags give Copy and Copy as Plain Text, then Pin and Add to Shelf,
        // then Delete, with a separator between the groups. Without this count, a menu with no
        // separators would pass the loop unchecked.
        EXPECT_EQ(separators, 2);
        saveArtifact(*menu, menu == &dark ? QStringLiteral("clipboard-menu-separators-dark")
                                          : QStringLiteral("clipboard-menu-separators-light"));
        menu->close();
    }
}
