#pragma once

// What the page suites share: the accessibility walk of a page.

#include <QAccessible>
#include <QStringList>
#include <QWidget>

#include <functional>

namespace quorvanta::test {

// Buttons a screen reader would meet without a name (their object names).
inline QStringList unnamedButtons(QWidget *root)
{
    QStringList out;
    std::function<void(QAccessibleInterface *, int)> walk = [&](QAccessibleInterface *iface, int depth) {
        if (!iface || depth > 60)
            return;
        const QAccessible::Role role = iface->role();
        if ((role == QAccessible::Button || role == QAccessible::PushButton || role == QAccessible::CheckBox)
            && !iface->state().invisible && iface->text(QAccessible::Name).trimmed().isEmpty())
            out << (iface->object() ? iface->object()->objectName() : QStringLiteral("?"));
        for (int i = 0; i < iface->childCount(); ++i)
            walk(iface->child(i), depth + 1);
    };
    walk(QAccessible::queryAccessibleInterface(root), 0);
    return out;
}

// The choice a screen reader meets around a button of a row of choices: the group holding it and the group's
// children.
struct RadioChoice
{
    QString group;        // the group's name; empty unless the parent is a grouping
    QStringList options;  // the radio buttons' names, in order
    QStringList checked;  // the names of the checked ones
    QStringList others;   // children that are no radio buttons ("role name")
    QAccessibleInterface *option(const QString &name) const
    {
        for (QAccessibleInterface *child : children) {
            if (child->text(QAccessible::Name) == name)
                return child;
        }
        return nullptr;
    }
    QList<QAccessibleInterface *> children;
};

inline RadioChoice radioChoiceAround(QWidget *button)
{
    RadioChoice out;
    QAccessibleInterface *group = QAccessible::queryAccessibleInterface(button)->parent();
    if (!group)
        return out;
    if (group->role() == QAccessible::Grouping)
        out.group = group->text(QAccessible::Name);
    for (int i = 0; i < group->childCount(); ++i) {
        QAccessibleInterface *child = group->child(i);
        const QString name = child->text(QAccessible::Name);
        out.children << child;
        if (child->role() != QAccessible::RadioButton || !child->state().checkable) {
            out.others << QString::number(int(child->role()), 16) + u' ' + name;
            continue;
        }
        out.options << name;
        if (child->state().checked)
            out.checked << name;
    }
    return out;
}

} // namespace quorvanta::test
