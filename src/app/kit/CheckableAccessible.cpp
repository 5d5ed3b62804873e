#include "app/kit/CheckableAccessible.h"

#include "app/kit/RadioGroup.h"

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
    if (t == QAccessible::Name && button()->accessibleName().isEmpty())
        return button()->text();
    return QAccessibleWidget::text(t);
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

// `object` as a button the kit gives its interface: a checkable button without a menu, not a standard check box or
// radio button (Qt's own interface serves those).
QAbstractButton *takenButton(QObject *object)
{
    auto *button = qobject_cast<QAbstractButton *>(object);
    if (!button || !button->isCheckable() || hasMenu(button) || qobject_cast<QCheckBox *>(button)
        || qobject_cast<QRadioButton *>(button))
        return nullptr;
    return button;
}

// The kit's interface for such a button; none for anything else.
CheckableButtonAccessible *interfaceFor(QObject *object)
{
    QAbstractButton *button = takenButton(object);
    if (!button)
        return nullptr;
    const bool radio = button->autoExclusive() || RadioGroup::isMember(button);
    return new CheckableButtonAccessible(button, radio ? QAccessible::RadioButton : QAccessible::CheckBox);
}

QAccessibleInterface *factory(const QString &className, QObject *object)
{
    // Asked once per class of the object's hierarchy, most derived first: a class of ours with an interface of its
    // own answers before Qt's classes are reached.
    if (className != QLatin1String("QAbstractButton") && className != QLatin1String("QPushButton")
        && className != QLatin1String("QToolButton"))
        return nullptr;
    return interfaceFor(object);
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
    QAccessibleInterface *made = QAccessible::queryAccessibleInterface(button);
    // Ours already (a radio group's and a segment's too), or another kind of element a class of ours made.
    if (!made || dynamic_cast<CheckableButtonAccessible *>(made)
        || (made->role() != QAccessible::CheckBox && made->role() != QAccessible::RadioButton
            && made->role() != QAccessible::Button))
        return;
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    QAccessible::registerAccessibleInterface(interfaceFor(button));
}

} // namespace CheckableAccessible

} // namespace quorvanta
