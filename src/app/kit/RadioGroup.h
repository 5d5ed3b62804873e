#pragma once

// A row of checkable buttons of which exactly one is the choice, as assistive technology meets it: a group named
// for what is chosen, holding one radio button per choice with the chosen one checked (not a row of check boxes,
// which is how Qt shows a checkable push button).

#include <QList>

class QAbstractButton;
class QObject;
class QString;
class QWidget;

namespace quorvanta {

namespace RadioGroup {

// `group` holds the buttons (and nothing else a reader should hear as part of the choice); it is named `name`. The
// kit's button factory (CheckableAccessible) gives the group and its buttons their interfaces.
void expose(QWidget *group, const QString &name, const QList<QAbstractButton *> &buttons);
// `button` as one more choice of the group it stands in (exposed before or after).
void join(QAbstractButton *button);
// Whether `button` is one of the buttons of an exposed group.
bool isMember(const QObject *button);
// Whether `group` was exposed as a group.
bool isGroup(const QObject *group);

// The buttons are one Tab stop, as a group of radio buttons is: Tab reaches the checked one (the first while none
// is), and the arrow keys, Home and End move the focus along the buttons, wrapping at the ends, and press the one
// they reach. A click still focuses any of them.
void oneTabStop(const QList<QAbstractButton *> &buttons);

} // namespace RadioGroup

} // namespace quorvanta
