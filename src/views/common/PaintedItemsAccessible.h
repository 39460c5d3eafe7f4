#pragma once

#include <QAccessibleWidget>
#include <QHash>
#include <QRect>
#include <QString>

// What assistive technologies see of a widget that paints its items itself (a grid of tiles,
// a pile of cards): the widget, with one child element per painted item in reading order,
// followed by the widget's own child widgets. A subclass says how many items there are, what
// each is called and where it is painted; the elements it hands out follow their item by key,
// so a reader that holds one keeps the same item when others come and go before it.
class PaintedItemsAccessible : public QAccessibleWidget
{
public:
    PaintedItemsAccessible(QWidget *widget, QAccessible::Role role, QAccessible::Role itemRole);
    ~PaintedItemsAccessible() override;

    // The painted items.
    virtual int itemCount() const = 0;
    // What names an item for as long as it is shown (an id), so that its element follows it.
    virtual QString itemKey(int index) const = 0;
    virtual QString itemName(int index) const = 0;
    virtual QString itemDescription(int index) const;
    // Where the item is painted, in the widget's coordinates.
    virtual QRect itemRect(int index) const = 0;
    virtual bool itemSelected(int index) const;

    // Tells assistive technologies, when one listens, that the widget's items came, went or
    // moved.
    static void itemsReordered(QWidget *widget);

    QAccessible::Role itemRole() const { return m_itemRole; }
    // The widget that paints the items.
    QWidget *host() const { return widget(); }
    // The item's index now, or -1 when it is gone. Compares every item's key; a subclass that
    // can look its items up faster says so.
    virtual int indexOfKey(const QString &key) const;

    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;

private:
    // Elements of items that are gone are let go once they outnumber the items shown.
    void forgetGoneItems() const;

    QAccessible::Role m_itemRole;
    mutable QHash<QString, QAccessible::Id> m_items;
};
