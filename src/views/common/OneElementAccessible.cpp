/*
 * Presents a marked widget to assistive technologies as a single element without children. mark()
 * stores the role on the widget and installs a factory, which builds the element when Qt asks for
 * one and finds that role. Name and actions are worked out from the widget's labels and buttons at
 * each call, so they follow what it shows.
 */
#include "views/common/OneElementAccessible.h"

#include <QAbstractButton>
#include <QLabel>
#include <QWidget>

namespace {

constexpr char markProperty[] = "kavvoOneElementRole";

QAccessibleInterface *makeOneElement(const QString &, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return nullptr;
    const QVariant role = widget->property(markProperty);
    // Null for an unmarked widget lets Qt go on to its other factories.
    return role.isValid() ? new OneElementAccessible(widget, QAccessible::Role(role.toInt())) : nullptr;
}

} // namespace

OneElementAccessible::OneElementAccessible(QWidget *widget, QAccessible::Role role) : QAccessibleWidget(widget, role) { }

void OneElementAccessible::mark(QWidget *widget, QAccessible::Role role)
{
    QAccessible::installFactory(&makeOneElement);
    widget->setProperty(markProperty, int(role));
}

QString OneElementAccessible::text(QAccessible::Text t) const
{
    if (t != QAccessible::Name)
        return QAccessibleWidget::text(t);
    if (const QString name = widget()->accessibleName(); !name.isEmpty())
        return name;
    QStringList texts;
    const QList<QLabel *> labels = widget()->findChildren<QLabel *>();
    for (const QLabel *label : labels) {
        // isHidden() tells the label's own state, so a label counts even while its parent is not
        // on screen. Labels "Deleted" and "3 files" give "Deleted, 3 files"; one without text,
        // such as a picture, adds nothing.
        if (!label->isHidden() && !label->text().isEmpty())
            texts.append(label->text());
    }
    return texts.join(QStringLiteral(", "));
}

// The parts are read as the whole: none of them is an element of its own.
int OneElementAccessible::childCount() const
{
    return 0;
}

QAccessibleInterface *OneElementAccessible::child(int) const
{
    return nullptr;
}

int OneElementAccessible::indexOfChild(const QAccessibleInterface *) const
{
    return -1;
}

QAccessibleInterface *OneElementAccessible::childAt(int, int) const
{
    return nullptr;
}

QList<QAbstractButton *> OneElementAccessible::buttons() const
{
    QList<QAbstractButton *> shown;
    const QList<QAbstractButton *> all = widget()->findChildren<QAbstractButton *>();
    for (QAbstractButton *button : all) {
        // A button's text is its action's name, so one without text could not be called.
        if (!button->isHidden() && button->isEnabled() && !button->text().isEmpty())
            shown.append(button);
    }
    return shown;
}

// Replaces the base class's actions, so only the buttons' are offered.
QStringList OneElementAccessible::actionNames() const
{
    QStringList names;
    for (const QAbstractButton *button : buttons())
        names.append(button->text());
    return names;
}

QString OneElementAccessible::localizedActionName(const QString &name) const
{
    return name;
}

QString OneElementAccessible::localizedActionDescription(const QString &name) const
{
    for (const QAbstractButton *button : buttons()) {
        if (button->text() == name)
            return button->toolTip();
    }
    return {};
}

void OneElementAccessible::doAction(const QString &name)
{
    // The buttons are gathered anew, so a name whose button has since been hidden or disabled does
    // nothing. Of two buttons with the same text the first is clicked, and returning at once
    // leaves the buttons alone after a click that may have changed them.
    for (QAbstractButton *button : buttons()) {
        if (button->text() == name) {
            button->click();
            return;
        }
    }
}

QStringList OneElementAccessible::keyBindingsForAction(const QString &) const
{
    return {};
}
