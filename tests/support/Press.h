#pragma once

// The ways a user presses a button: the mouse, Space, or a screen reader's press action through the accessibility
// bus (which moves no focus to the button).

#include <QAbstractButton>
#include <QAccessible>
#include <QTest>

namespace quorvanta::test {

enum class Press { click, key, pressAction };

inline const char *pressName(Press how)
{
    switch (how) {
    case Press::click:
        return "click";
    case Press::key:
        return "Space";
    case Press::pressAction:
        return "press action";
    }
    return "";
}

inline void press(QAbstractButton *button, Press how)
{
    switch (how) {
    case Press::click:
        QTest::mouseClick(button, Qt::LeftButton);
        break;
    case Press::key:
        QTest::keyClick(button, Qt::Key_Space);
        break;
    case Press::pressAction:
        QAccessible::queryAccessibleInterface(button)->actionInterface()->doAction(
            QAccessibleActionInterface::pressAction());
        break;
    }
}

} // namespace quorvanta::test
