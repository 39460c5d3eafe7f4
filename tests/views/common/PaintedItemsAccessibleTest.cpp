// The elements of painted items: one per item after none of the widget's own children, each
// following its item by key, invalid once the item is gone and let go once gone items pile up;
// and a widget read as one element.

#include "views/common/OneElementAccessible.h"
#include "views/common/PaintedItemsAccessible.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// A strip of named squares, 20 points each, left to right.
class Strip : public QWidget
{
public:
    // A name is also the item's key, so the names have to differ. Their order sets where the
    // squares lie.
    QStringList names;
    // Holds names and not positions, so a selection stays with its item when the list changes.
    QSet<QString> selected;
};

// Answers from the strip's current names at each call and keeps no copy, so a test changes the
// items just by assigning new names. The spoken name is the key in upper case, which lets the
// checks tell the two apart.
class StripAccessible : public PaintedItemsAccessible
{
public:
    explicit StripAccessible(Strip *strip) : PaintedItemsAccessible(strip, QAccessible::List, QAccessible::ListItem) { }

    int itemCount() const override { return int(strip()->names.size()); }
    QString itemKey(int index) const override { return strip()->names.at(index); }
    QString itemName(int index) const override { return strip()->names.at(index).toUpper(); }
    QString itemDescription(int index) const override { return QStringLiteral("square %1").arg(index + 1); }
    // In the strip's own coordinates: item 2 starts at x = 40. The checks compare the elements'
    // rectangles in screen coordinates.
    QRect itemRect(int index) const override { return QRect(20 * index, 0, 20, 20); }
    bool itemSelected(int index) const override { return strip()->selected.contains(strip()->names.at(index)); }

private:
    // The cast holds because the constructor accepts nothing but a Strip.
    Strip *strip() const { return static_cast<Strip *>(widget()); }
};

// Strip has no Q_OBJECT, so its class name would read as QWidget, and the type is tested on the
// object itself. Null for any other object lets Qt go on to its other factories, as it must for
// the button.
QAccessibleInterface *makeStrip(const QString &, QObject *object)
{
    auto *strip = dynamic_cast<Strip *>(object);
    return strip ? new StripAccessible(strip) : nullptr;
}

class PaintedItemsAccessibleTest : public ::testing::Test
{
protected:
    PaintedItemsAccessibleTest()
    {
        // Installed before the strip is shown or asked for its interface, because Qt keeps the
        // first interface it makes for an object.
        QAccessible::installFactory(&makeStrip);
        strip.names = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
        strip.resize(200, 40);
        button = new QPushButton(QStringLiteral("More"), &strip);
        // Clear of the squares, which end at x = 60 and y = 20, so that a point hits either an
        // item or the button.
        button->move(100, 20);
        strip.show();
    }
    // Factories are shared by the whole program, so this one is taken out again after each test.
    ~PaintedItemsAccessibleTest() override { QAccessible::removeFactory(&makeStrip); }

    QAccessibleInterface *element() { return QAccessible::queryAccessibleInterface(&strip); }

    Strip strip;
    QPushButton *button = nullptr;
};

} // namespace

TEST_F(PaintedItemsAccessibleTest, ItemsComeFirstThenTheWidgetsOwnChildren)
{
    QAccessibleInterface *list = element();
    ASSERT_NE(list, nullptr);
    // Three painted items and the button.
    ASSERT_EQ(list->childCount(), 4);
    struct Case
    {
        int index;
        QString name;
        QString description;
        QAccessible::Role role;
    };
    const QList<Case> cases{
        {0, QStringLiteral("A"), QStringLiteral("square 1"), QAccessible::ListItem},
        {1, QStringLiteral("B"), QStringLiteral("square 2"), QAccessible::ListItem},
        {2, QStringLiteral("C"), QStringLiteral("square 3"), QAccessible::ListItem},
        {3, QStringLiteral("More"), QString(), QAccessible::Button},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.index);
        QAccessibleInterface *child = list->child(c.index);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->text(QAccessible::Name), c.name);
        EXPECT_EQ(child->text(QAccessible::Description), c.description);
        EXPECT_EQ(child->role(), c.role);
        EXPECT_EQ(child->parent(), list);
        EXPECT_EQ(list->indexOfChild(child), c.index);
        // Asking again gives the same element.
        EXPECT_EQ(list->child(c.index), child);
    }
    // One past the last child and one before the first both give null.
    EXPECT_EQ(list->child(4), nullptr);
    EXPECT_EQ(list->child(-1), nullptr);

    // A point finds the item painted there, else the child widget there, else nothing.
    const QPoint onB = strip.mapToGlobal(QPoint(30, 10));
    // x = 30 falls in the second square, which covers 20 to 39.
    EXPECT_EQ(list->childAt(onB.x(), onB.y()), list->child(1));
    const QPoint onButton = button->mapToGlobal(QPoint(2, 2));
    EXPECT_EQ(list->childAt(onButton.x(), onButton.y()), list->child(3));
    // Right of the last square and above the button's top edge, so neither is hit.
    const QPoint empty = strip.mapToGlobal(QPoint(190, 5));
    EXPECT_EQ(list->childAt(empty.x(), empty.y()), nullptr);
    EXPECT_EQ(list->child(2)->rect(), QRect(strip.mapToGlobal(QPoint(40, 0)), QSize(20, 20)));
}

// Elements are fetched first and the names changed afterwards, so the same two pointers show one
// item gone and one moved.
TEST_F(PaintedItemsAccessibleTest, AnElementFollowsItsItemAndIsInvalidOnceItIsGone)
{
    QAccessibleInterface *list = element();
    QAccessibleInterface *a = list->child(0);
    QAccessibleInterface *c = list->child(2);
    strip.selected = {QStringLiteral("c")};
    EXPECT_TRUE(c->state().selected);
    EXPECT_FALSE(a->state().selected);

    // Without a, the item c goes from index 2 to 1. Its element has to report the new index and a
    // rectangle starting at x = 20 in place of 40.
    strip.names = {QStringLiteral("b"), QStringLiteral("c")};
    // The element of a is still held and asked questions: it answers as invalid and with an empty
    // name, not with the item now at index 0.
    EXPECT_FALSE(a->isValid());
    EXPECT_EQ(a->text(QAccessible::Name), QString());
    EXPECT_TRUE(a->state().invalid);
    EXPECT_TRUE(c->isValid());
    EXPECT_EQ(c->text(QAccessible::Name), QStringLiteral("C"));
    EXPECT_EQ(list->indexOfChild(c), 1);
    EXPECT_EQ(list->indexOfChild(a), -1);
    EXPECT_EQ(c->rect(), QRect(strip.mapToGlobal(QPoint(20, 0)), QSize(20, 20)));
}

TEST_F(PaintedItemsAccessibleTest, ElementsOfGoneItemsAreLetGoWhenTheyOutnumberTheItems)
{
    QAccessibleInterface *list = element();
    for (int i = 0; i < 3; ++i)
        list->child(i);
    // Ids are kept in place of pointers because the elements are about to be deleted. Looking up
    // an id then gives null, where a kept pointer would dangle.
    const QAccessible::Id a = QAccessible::uniqueId(list->child(0));
    const QAccessible::Id b = QAccessible::uniqueId(list->child(1));
    strip.names = {QStringLiteral("c"), QStringLiteral("d")};
    list->child(1); // a new item's element: the gone ones go
    EXPECT_EQ(QAccessible::accessibleInterface(a), nullptr);
    EXPECT_EQ(QAccessible::accessibleInterface(b), nullptr);
    // c had an element before the change and is found at its new index, while a and b have lost
    // theirs.
    EXPECT_EQ(list->child(0)->text(QAccessible::Name), QStringLiteral("C"));
    EXPECT_EQ(list->child(1)->text(QAccessible::Name), QStringLiteral("D"));
}

TEST(OneElementAccessibility, AMarkedWidgetIsReadAsOneElementWithItsButtonsAsActions)
{
    QWidget notice;
    // Marked while still empty, so the labels and the button have to be found when the element is
    // asked, not at this point.
    OneElementAccessible::mark(&notice);
    auto *layout = new QVBoxLayout(&notice);
    auto *symbol = new QLabel(&notice);
    // A label with only a picture has no text to add to the name.
    symbol->setPixmap(QPixmap(8, 8));
    layout->addWidget(symbol);
    layout->addWidget(new QLabel(QStringLiteral("Moved 2 items"), &notice));
    auto *hidden = new QLabel(QStringLiteral("not shown"), &notice);
    // Hidden explicitly, so showing the parent does not bring it up and its text must stay out of
    // the name.
    hidden->hide();
    auto *undo = new QPushButton(QStringLiteral("Undo"), &notice);
    undo->setToolTip(QStringLiteral("Put back"));
    layout->addWidget(undo);
    int undone = 0;
    QObject::connect(undo, &QPushButton::clicked, [&] { ++undone; });
    notice.show();

    QAccessibleInterface *element = QAccessible::queryAccessibleInterface(&notice);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->role(), QAccessible::Notification);
    // Without a name of its own, its shown labels' texts.
    EXPECT_EQ(element->text(QAccessible::Name), QStringLiteral("Moved 2 items"));
    // The labels and the button are child widgets, yet none is offered as a child element.
    EXPECT_EQ(element->childCount(), 0);
    QAccessibleActionInterface *actions = element->actionInterface();
    ASSERT_NE(actions, nullptr);
    EXPECT_EQ(actions->actionNames(), QStringList{QStringLiteral("Undo")});
    EXPECT_EQ(actions->localizedActionDescription(QStringLiteral("Undo")), QStringLiteral("Put back"));
    actions->doAction(QStringLiteral("Undo"));
    // Checked straight after the call with no events processed, so the click has to happen within
    // doAction().
    EXPECT_EQ(undone, 1);
    // A name that matches no button does nothing.
    actions->doAction(QStringLiteral("Nothing"));
    EXPECT_EQ(undone, 1);

    // A name set on the widget itself takes the place of the labels' texts.
    notice.setAccessibleName(QStringLiteral("Moved 3 items"));
    EXPECT_EQ(element->text(QAccessible::Name), QStringLiteral("Moved 3 items"));
    undo->hide();
    // The same action interface is asked again, so the list has to follow which buttons are shown.
    EXPECT_TRUE(actions->actionNames().isEmpty());
}
