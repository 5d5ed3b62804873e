/*
 * Gives assistive technology an interface of its own for combo boxes, in place of Qt's. install()
 * registers factory() with Qt, which calls it when an object's interface is first needed, and the
 * ComboAccessible it returns reads the combo box live at each question, so it holds no state to
 * keep in step.
 */
#include "app/kit/TitledComboAccessible.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLineEdit>

namespace quorvanta::TitledComboAccessible {

namespace {

class ComboAccessible final : public QAccessibleWidget
{
public:
    explicit ComboAccessible(QWidget *widget) : QAccessibleWidget(widget, QAccessible::ComboBox) {}

    // The cast relies on factory(), which makes this interface only for the class name QComboBox.
    QComboBox *combo() const { return static_cast<QComboBox *>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name: {
            // Without a title the name and the value are the same entry text.
            const QString title = combo()->accessibleName();
            return title.isEmpty() ? value() : title;
        }
        case QAccessible::Value: return value();
        default: return QAccessibleWidget::text(t);
        }
    }
    // childCount(), child() and indexOfChild() must agree: the list view is the one child, at
    // index 0, and -1 answers for anything else.
    int childCount() const override { return combo()->view() ? 1 : 0; }
    QAccessibleInterface *child(int index) const override
    {
        return index == 0 && combo()->view() ? QAccessible::queryAccessibleInterface(combo()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child && combo()->view() && child->object() == combo()->view() ? 0 : -1;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.expanded = combo()->view() && combo()->view()->isVisible();
        s.editable = combo()->isEditable();
        return s;
    }
    // The focus action too, as Tab gives the focus: a screen reader's grab of the focus takes it there.
    QStringList actionNames() const override
    {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString &name) override
    {
        if (name == showMenuAction() || name == pressAction()) {
            // Both actions toggle: with the list open, the same action closes it.
            if (combo()->view() && combo()->view()->isVisible())
                combo()->hidePopup();
            else
                combo()->showPopup();
        } else {
            QAccessibleWidget::doAction(name);
        }
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QString value() const
    {
        // An editable box may hold typed text that matches no entry, so its line edit is asked
        // first.
        return combo()->isEditable() && combo()->lineEdit() ? combo()->lineEdit()->text() : combo()->currentText();
    }
};

QAccessibleInterface *factory(const QString &className, QObject *object)
{
    // Qt asks with the object's own class name and then with those of its base classes, so a
    // subclass of QComboBox arrives here too unless another factory answered for it.
    if (className == QLatin1String("QComboBox") && object && object->isWidgetType())
        return new ComboAccessible(static_cast<QWidget *>(object));
    // Null lets Qt go on to its other factories.
    return nullptr;
}

} // namespace

void install()
{
    QAccessible::installFactory(factory); // a factory installed again is kept once
}

} // namespace quorvanta::TitledComboAccessible
