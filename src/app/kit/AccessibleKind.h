#pragma once

// How a widget takes a kind of the kit's for assistive technology (a heading, a checkable button, a group of radio
// buttons and its choices) after its interface may already have been made.
//
// Qt makes an object's accessible interface the first time anything asks for it, through the installed factories,
// and keeps it for the object's life. With assistive technology running, that first time is often in the widget's
// constructor (Qt's labels and buttons report their text as it is set), before the widget is marked for the kit or
// made checkable, and even before its own class is constructed (so the factories are asked with a base class's
// name). Installing the factories earlier does not help: they answer for the widget as it is when asked. So a widget
// whose kind the kit decides later is renewed here, the one place an interface is replaced.

#include <QAccessible>

namespace quorvanta::AccessibleKind {

// Lets go of the interface made for `object` unless it already is a `Kind` of role `role`; the next query makes it
// anew through the factories, which know the object as it now is. Nothing is asked of a reader: it finds the new
// interface the next time it looks at the object.
template <typename Kind>
void renew(QObject *object, QAccessible::Role role)
{
    QAccessibleInterface *made = QAccessible::queryAccessibleInterface(object);
    if (!made || (dynamic_cast<Kind *>(made) && made->role() == role))
        return;
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

} // namespace quorvanta::AccessibleKind
