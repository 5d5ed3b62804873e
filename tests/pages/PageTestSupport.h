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

} // namespace quorvanta::test
