#pragma once

// The windows a screen reader finds under the application: the names of the application's accessible children.

#include <QAccessible>
#include <QApplication>
#include <QStringList>

namespace quorvanta::test {

inline QStringList accessibleWindows()
{
    QStringList names;
    QAccessibleInterface *app = QAccessible::queryAccessibleInterface(qApp);
    for (int i = 0; app && i < app->childCount(); ++i) {
        if (QAccessibleInterface *window = app->child(i))
            names << window->text(QAccessible::Name);
    }
    return names;
}

} // namespace quorvanta::test
