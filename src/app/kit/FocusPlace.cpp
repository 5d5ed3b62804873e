#include "app/kit/FocusPlace.h"

#include <QAccessible>
#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace quorvanta::FocusPlace {

namespace {

// The one place held now: the focus is in one widget at a time.
struct Held
{
    QPointer<QWidget> control;
    QPointer<QWidget> group;
    QString groupName; // the group's own name, given back with the place
};

Held &held()
{
    static Held place;
    return place;
}

// The focus in `widget`'s window is in it: the window's focus, so a sheet open over it changes nothing.
bool focusIn(const QWidget *widget)
{
    const QWidget *focus = widget->window()->focusWidget();
    return focus && (focus == widget || widget->isAncestorOf(focus));
}

bool canTakeFocus(const QWidget *widget)
{
    return widget && widget->isEnabled() && widget->isVisible();
}

void release()
{
    Held &place = held();
    if (place.group)
        place.group->setAccessibleName(place.groupName);
    place = {};
}

void followFocus()
{
    static bool following = false;
    if (following || !qApp)
        return;
    following = true;
    // The user moving on in the window ends the hold; a sheet opening over it does not.
    QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget *, QWidget *now) {
        const QWidget *group = held().group;
        if (group && now && now != group && now->window() == group->window())
            release();
    });
}

void hold(QWidget *control, QWidget *heir)
{
    if (canTakeFocus(heir) && heir->window() == control->window()) {
        heir->setFocus(Qt::OtherFocusReason);
        return;
    }
    QWidget *group = control->parentWidget();
    while (group && !group->isWindow() && !canTakeFocus(group))
        group = group->parentWidget();
    if (!canTakeFocus(group))
        return;
    followFocus();
    release();
    // The group reads as the control it holds the place for.
    QString name;
    if (QAccessibleInterface *spoken = QAccessible::queryAccessibleInterface(control))
        name = spoken->text(QAccessible::Name);
    held() = {control, group, group->accessibleName()};
    if (!name.isEmpty())
        group->setAccessibleName(name);
    group->setFocus(Qt::OtherFocusReason);
}

void giveBack(QWidget *control)
{
    Held &place = held();
    if (place.control != control || !canTakeFocus(control))
        return;
    const bool holding = place.group && place.group->window()->focusWidget() == place.group;
    release();
    if (holding)
        control->setFocus(Qt::OtherFocusReason);
}

// Turns the control on or off with `set`, where `is` says whether it is on now.
void turn(QWidget *control, bool on, QWidget *heir, bool (QWidget::*is)() const, void (QWidget::*set)(bool))
{
    if (!on && (control->*is)() && focusIn(control))
        hold(control, heir);
    (control->*set)(on);
    if (on)
        giveBack(control);
}

} // namespace

void setEnabled(QWidget *control, bool enabled, QWidget *heir)
{
    turn(control, enabled, heir, &QWidget::isEnabled, &QWidget::setEnabled);
}

void setVisible(QWidget *control, bool visible, QWidget *heir)
{
    turn(control, visible, heir, &QWidget::isVisible, &QWidget::setVisible);
}

void focus(QWidget *control)
{
    if (canTakeFocus(control))
        control->setFocus(Qt::OtherFocusReason);
    else
        hold(control, nullptr);
}

QWidget *holder()
{
    const Held &place = held();
    return place.control ? place.group.data() : nullptr;
}

} // namespace quorvanta::FocusPlace
