#pragma once

// A row of checkable buttons of which exactly one is the choice, as assistive technology meets it: a group named
// for what is chosen, holding one radio button per choice with the chosen one checked (not a row of check boxes,
// which is how Qt shows a checkable push button).

#include "app/kit/CheckableAccessible.h"

#include <QList>

class QAbstractButton;
class QString;
class QWidget;

namespace quorvanta {

// A button as a screen reader meets a radio button: checked while it is the chosen one, pressed to choose it (a
// click).
class RadioButtonAccessible : public CheckableButtonAccessible
{
public:
    explicit RadioButtonAccessible(QAbstractButton *button) : CheckableButtonAccessible(button, QAccessible::RadioButton) {}
};

namespace RadioGroup {

// `group` holds the buttons (and nothing else a reader should hear as part of the choice); it is named `name`.
void expose(QWidget *group, const QString &name, const QList<QAbstractButton *> &buttons);
// Whether `button` is one of the buttons of an exposed group.
bool isMember(const QObject *button);

// The buttons are one Tab stop, as a group of radio buttons is: Tab reaches the checked one (the first while none
// is), and the arrow keys, Home and End move the focus along the buttons, wrapping at the ends, and press the one
// they reach. A click still focuses any of them.
void oneTabStop(const QList<QAbstractButton *> &buttons);

} // namespace RadioGroup

} // namespace quorvanta
