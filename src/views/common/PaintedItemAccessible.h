#pragma once

#include <QAccessibleInterface>
#include <QString>

class PaintedItemsAccessible;

// One painted item of a PaintedItemsAccessible widget as an element of its own: its name,
// description, place on screen and selected state, read from the widget's element each time,
// so it never goes stale. It is invalid once its item is gone.
class PaintedItemAccessible : public QAccessibleInterface
{
public:
    PaintedItemAccessible(PaintedItemsAccessible *items, QString key);

    const QString &key() const { return m_key; }
    PaintedItemsAccessible *items() const { return m_items; }

    bool isValid() const override;
    QObject *object() const override;
    QWindow *window() const override;
    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text t, const QString &text) override;
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;

private:
    int index() const;

    PaintedItemsAccessible *m_items;
    QString m_key;
};
