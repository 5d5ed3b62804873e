#include "app/kit/CheckableAccessible.h"

#include "app/kit/AccessibleKind.h"
#include "app/kit/RadioGroup.h"
#include "app/kit/SegmentedControl.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace quorvanta {

CheckableButtonAccessible::CheckableButtonAccessible(QAbstractButton *button, QAccessible::Role role)
    : QAccessibleWidget(button, role)
{
}

QAbstractButton *CheckableButtonAccessible::button() const
{
    return static_cast<QAbstractButton *>(widget());
}

QString CheckableButtonAccessible::text(QAccessible::Text t) const
{
    if (t != QAccessible::Name || !button()->accessibleName().isEmpty())
        return QAccessibleWidget::text(t);
    // A segment is read with the count it shows after its text.
    if (const auto *segment = qobject_cast<const SegmentButton *>(button()); segment && !segment->count().isEmpty())
        return segment->text() + QStringLiteral(", ") + segment->count();
    return button()->text();
}

QAccessible::State CheckableButtonAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    s.checkable = true;
    s.checked = button()->isChecked();
    s.pressed = button()->isDown();
    return s;
}

QStringList CheckableButtonAccessible::actionNames() const
{
    const QString click = role() == QAccessible::RadioButton ? pressAction() : toggleAction();
    return QStringList{click} + QAccessibleWidget::actionNames();
}

void CheckableButtonAccessible::doAction(const QString &name)
{
    // The press and the toggle both click: a reader may ask for either.
    if (name == pressAction() || name == toggleAction())
        button()->click(); // nothing while the button is disabled
    else
        QAccessibleWidget::doAction(name);
}

QStringList CheckableButtonAccessible::keyBindingsForAction(const QString &name) const
{
    if (name == pressAction() || name == toggleAction())
        return {QStringLiteral("Space")};
    return QAccessibleWidget::keyBindingsForAction(name);
}

namespace CheckableAccessible {

namespace {

bool hasMenu(const QAbstractButton *button)
{
    if (const auto *push = qobject_cast<const QPushButton *>(button))
        return push->menu();
    if (const auto *tool = qobject_cast<const QToolButton *>(button))
        return tool->menu();
    return false;
}

// `object` as a button the kit gives its interface: a choice of a group, or a checkable button without a menu; not a
// standard check box or radio button (Qt's own interface serves those).
QAbstractButton *takenButton(QObject *object)
{
    auto *button = qobject_cast<QAbstractButton *>(object);
    if (!button || qobject_cast<QCheckBox *>(button) || qobject_cast<QRadioButton *>(button))
        return nullptr;
    if (RadioGroup::isMember(button))
        return button;
    return button->isCheckable() && !hasMenu(button) ? button : nullptr;
}

QAccessible::Role roleOf(const QAbstractButton *button)
{
    return button->autoExclusive() || RadioGroup::isMember(button) ? QAccessible::RadioButton : QAccessible::CheckBox;
}

bool isQtButtonClass(const QString &className)
{
    return className == QLatin1String("QAbstractButton") || className == QLatin1String("QPushButton")
           || className == QLatin1String("QToolButton");
}

QAccessibleInterface *factory(const QString &className, QObject *object)
{
    // Asked once per class of the object's hierarchy, most derived first. A group and its choices are answered at
    // their own class, before any other class of ours could give them another interface; any other checkable
    // button at Qt's button classes, so that a class of ours with an interface of its own answers first.
    if (!object || !object->isWidgetType())
        return nullptr;
    const bool ownClass = className == QLatin1String(object->metaObject()->className());
    if (ownClass && RadioGroup::isGroup(object))
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Grouping);
    const bool asked = RadioGroup::isMember(object) ? ownClass : isQtButtonClass(className);
    QAbstractButton *button = asked ? takenButton(object) : nullptr;
    return button ? new CheckableButtonAccessible(button, roleOf(button)) : nullptr;
}

} // namespace

void install()
{
    QAccessible::installFactory(factory); // a factory installed again is kept once
}

void adopt(QWidget *widget)
{
    QAbstractButton *button = takenButton(widget);
    if (!button)
        return;
    // Another kind of element a class of ours made for its button is kept.
    const QAccessibleInterface *made = QAccessible::queryAccessibleInterface(button);
    const QAccessible::Role role = made ? made->role() : QAccessible::NoRole;
    if (role == QAccessible::CheckBox || role == QAccessible::RadioButton || role == QAccessible::Button)
        AccessibleKind::renew<CheckableButtonAccessible>(button, roleOf(button));
}

} // namespace CheckableAccessible

} // namespace quorvanta
