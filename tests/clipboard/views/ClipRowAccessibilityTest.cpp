// What a screen reader reads of the clipboard list: each row as one element combining what it
// shows: the title, the source and age, the tags, "Pinned" and the quick-copy shortcut.

#include "ClipboardViewFixture.h"
#include "clipboard/views/ClipListModel.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QListView>
#include <QTest>

namespace {

class ClipRowAccessibilityTest : public ClipboardViewFixture
{
protected:
    QListView *list() { return view().findChild<QListView *>("clipList"); }

    // The rows' names as a reader finds them among the list's children.
    QStringList rowNames()
    {
        QStringList names;
        QAccessibleInterface *element = QAccessible::queryAccessibleInterface(list());
        if (!element)
            return names;
        for (int i = 0; i < element->childCount(); ++i) {
            QAccessibleInterface *child = element->child(i);
            if (child && !child->object())
                names.append(child->text(QAccessible::Name));
        }
        return names;
    }
};

} // namespace

TEST_F(ClipRowAccessibilityTest, EachRowReadsItsTitleMetaTagsPinAndShortcutAsOne)
{
    // Eleven clips: the newest, "k", lists first; the tenth and eleventh rows have no shortcut.
    record({"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k"});
    const ClipTag work = history.createTag("Work", ShelfColor::blue);
    const ClipTag home = history.createTag("Home", ShelfColor::green);
    history.toggleTag(work.id, {clipOf("k").id, clipOf("b").id});
    history.toggleTag(home.id, {clipOf("k").id});
    history.setPinned({clipOf("j").id, clipOf("a").id}, true);
    view().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view()));
    session.begin();

    const QString meta = ClipListModel::metaLine(clipOf("k"), clock.now());
    ASSERT_FALSE(meta.isEmpty());
    const QStringList names = rowNames();
    ASSERT_EQ(names.size(), 11);
    struct Case
    {
        QString text;
        QString name;
    };
    const QList<Case> cases{
        {"k", "k, " + meta + ", Work, Home, Ctrl+1"},
        {"j", "j, " + meta + ", Pinned, Ctrl+2"},
        {"c", "c, " + meta + ", Ctrl+9"},
        {"b", "b, " + meta + ", Work"},
        {"a", "a, " + meta + ", Pinned"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const int row = int(listed().indexOf(c.text));
        ASSERT_GE(row, 0);
        EXPECT_EQ(names[row], c.name);
    }
}

TEST_F(ClipRowAccessibilityTest, ARowsNameFollowsAPinAndARename)
{
    record({"first", "second"});
    view().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view()));
    session.begin();
    const QString meta = ClipListModel::metaLine(clipOf("first"), clock.now());
    ASSERT_EQ(rowNames().size(), 2);
    EXPECT_EQ(rowNames()[1], "first, " + meta + ", Ctrl+2");

    history.setPinned({clipOf("first").id}, true);
    history.setTitle(clipOf("first").id, QString("Renamed"));
    const auto nameOfFirst = [&] { return rowNames().value(int(listed().indexOf("first"))); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return nameOfFirst().startsWith("Renamed, "); }, 5000)) << nameOfFirst().toStdString();
    EXPECT_EQ(nameOfFirst(),
              "Renamed, " + meta + ", Pinned, Ctrl+" + QString::number(listed().indexOf("first") + 1));
}
