#include "app/kit/RadioGroup.h"

#include <QAbstractButton>
#include <QAccessible>

namespace quorvanta {

namespace {

constexpr auto kRadioProperty = "quorvanta.radioButton";
constexpr auto kGroupProperty = "quorvanta.radioGroup";

QAccessibleInterface *radioFactory(const QString &className, QObject *object)
{
    // Asked once per class of the object's hierarchy, most derived first: answer at the object's own class.
    if (!object || !object->isWidgetType() || className != QLatin1String(object->metaObject()->className()))
        return nullptr;
    if (object->property(kRadioProperty).toBool()) {
        if (auto *button = qobject_cast<QAbstractButton *>(object))
            return new RadioButtonAccessible(button);
    }
    if (object->property(kGroupProperty).toBool())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Grouping);
    return nullptr;
}

// An interface made before the widget was marked (assistive technology makes one as a widget is made) is
// replaced, so that every later query finds the marked one.
void replaceMade(QObject *object, QAccessible::Role role)
{
    QAccessibleInterface *made = QAccessible::queryAccessibleInterface(object);
    if (made && made->role() == role)
        return;
    if (made)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    QAccessibleInterface *fresh = radioFactory(QLatin1String(object->metaObject()->className()), object);
    if (fresh)
        QAccessible::registerAccessibleInterface(fresh);
}

} // namespace

RadioButtonAccessible::RadioButtonAccessible(QAbstractButton *button) : QAccessibleWidget(button, QAccessible::RadioButton) {}

QAbstractButton *RadioButtonAccessible::button() const
{
    return static_cast<QAbstractButton *>(widget());
}

QString RadioButtonAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Name && button()->accessibleName().isEmpty())
        return button()->text();
    return QAccessibleWidget::text(t);
}

QAccessible::State RadioButtonAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    s.checkable = true;
    s.checked = button()->isChecked();
    return s;
}

QStringList RadioButtonAccessible::actionNames() const
{
    return QStringList{pressAction()} + QAccessibleWidget::actionNames();
}

void RadioButtonAccessible::doAction(const QString &name)
{
    if (name == pressAction())
        button()->click();
    else
        QAccessibleWidget::doAction(name);
}

namespace RadioGroup {

void expose(QWidget *group, const QString &name, const QList<QAbstractButton *> &buttons)
{
    QAccessible::installFactory(radioFactory); // a factory installed again is kept once
    group->setAccessibleName(name);
    group->setProperty(kGroupProperty, true);
    replaceMade(group, QAccessible::Grouping);
    for (QAbstractButton *button : buttons) {
        button->setProperty(kRadioProperty, true);
        replaceMade(button, QAccessible::RadioButton);
    }
}

} // namespace RadioGroup

} // namespace quorvanta
