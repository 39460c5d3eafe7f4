#pragma once

#include <QAccessibleWidget>
#include <QStringList>

class QAbstractButton;

// A widget that assistive technologies read as one element, such as a notice (a capsule that
// says what just happened, perhaps with an "Undo" button) or the launch splash: its name is
// the widget's accessible name when set, otherwise the text of its labels in order; its symbol
// and labels are not read on their own, and each button it shows is one of its actions.
class OneElementAccessible : public QAccessibleWidget
{
public:
    OneElementAccessible(QWidget *widget, QAccessible::Role role);

    // Makes `widget` read as one element of `role` (a notice's is Notification). Call it where
    // the widget is made, before anything asks for its element.
    static void mark(QWidget *widget, QAccessible::Role role = QAccessible::Notification);

    QString text(QAccessible::Text t) const override;
    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;

    QStringList actionNames() const override;
    QString localizedActionName(const QString &name) const override;
    QString localizedActionDescription(const QString &name) const override;
    void doAction(const QString &name) override;
    QStringList keyBindingsForAction(const QString &name) const override;

private:
    // The buttons shown now, in order.
    QList<QAbstractButton *> buttons() const;
};
