/*
 * Gives a tool button that pops up a menu an accessible interface of its own, through Qt's
 * accessibility factories. expose() sets a property on the button, and factory() answers just for
 * objects carrying it, so other tool buttons keep Qt's interface. The menu must be set on the
 * button before expose(), since the filter that picks the first item is installed on the menu
 * found then. A reader's ShowMenu reaches open(), which shows the menu and returns while it is
 * still up.
 */
#include "app/kit/MenuButtonAccessible.h"

#include "app/kit/AccessibleKind.h"

#include <QAccessibleWidget>
#include <QEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QToolButton>

namespace quorvanta::MenuButtonAccessible {

namespace {

constexpr char kMenuButtonProperty[] = "quorvanta.menuButton";
constexpr char kFirstItemProperty[] = "quorvanta.firstItemOnShow";

// Null when nothing can be chosen (an empty menu, or one with just separators and hidden or
// disabled items); setActiveAction() then leaves no item current.
QAction *firstItem(const QMenu *menu)
{
    for (QAction *action : menu->actions()) {
        if (action->isVisible() && action->isEnabled() && !action->isSeparator())
            return action;
    }
    return nullptr;
}

// A menu shown while no pointer button is held was opened from the keyboard or by a reader: it starts on its first
// item (a pointer's click leaves it without one, as menus do).
class FirstItemOnShow final : public QObject
{
public:
    explicit FirstItemOnShow(QMenu *menu) : QObject(menu) { menu->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && QGuiApplication::mouseButtons() == Qt::NoButton) {
            auto *menu = static_cast<QMenu *>(watched);
            if (!menu->activeAction())
                menu->setActiveAction(firstItem(menu));
        }
        return false;
    }
};

class MenuButtonInterface final : public QAccessibleWidget
{
public:
    explicit MenuButtonInterface(QToolButton *button) : QAccessibleWidget(button, QAccessible::ButtonMenu) {}

    QToolButton *button() const { return static_cast<QToolButton *>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        const QString own = QAccessibleWidget::text(t);
        return own.isEmpty() && t == QAccessible::Name ? button()->text() : own;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.hasPopup = true;
        s.expandable = true;
        s.expanded = button()->menu() && button()->menu()->isVisible();
        s.pressed = button()->isDown();
        return s;
    }
    int childCount() const override { return button()->menu() ? 1 : 0; }
    QAccessibleInterface *child(int index) const override
    {
        return index == 0 && button()->menu() ? QAccessible::queryAccessibleInterface(button()->menu()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child && button()->menu() && child->object() == button()->menu() ? 0 : -1;
    }
    QStringList actionNames() const override
    {
        QStringList names;
        if (button()->isEnabled() && button()->menu())
            names << showMenuAction();
        return names + QAccessibleWidget::actionNames(); // the focus action, while the button takes the focus
    }
    void doAction(const QString &name) override
    {
        // ShowMenu is answered here and not passed on; a disabled button ignores it, matching
        // actionNames(), which then does not offer it.
        if (name == showMenuAction()) {
            if (button()->isEnabled())
                open(button());
            return;
        }
        QAccessibleWidget::doAction(name);
    }
    QStringList keyBindingsForAction(const QString &name) const override
    {
        if (name == showMenuAction())
            return {QStringLiteral("Space")};
        return QAccessibleWidget::keyBindingsForAction(name);
    }
};

QAccessibleInterface *factory(const QString &className, QObject *object)
{
    // Qt asks again with the names of the base classes up the object's hierarchy; the comparison
    // with the object's own class name answers just the first of these calls.
    if (!object || !object->isWidgetType() || className != QLatin1String(object->metaObject()->className())
        || !object->property(kMenuButtonProperty).toBool())
        return nullptr;
    auto *button = qobject_cast<QToolButton *>(object);
    return button ? new MenuButtonInterface(button) : nullptr;
}

} // namespace

void expose(QToolButton *button)
{
    QAccessible::installFactory(factory); // a factory installed again is kept once
    button->setProperty(kMenuButtonProperty, true);
    // The property on the menu keeps a second expose() from adding another filter.
    if (QMenu *menu = button->menu(); menu && !menu->property(kFirstItemProperty).toBool()) {
        menu->setProperty(kFirstItemProperty, true);
        new FirstItemOnShow(menu);
    }
    AccessibleKind::renew<MenuButtonInterface>(button, QAccessible::ButtonMenu);
}

void open(QToolButton *button)
{
    QMenu *menu = button->menu();
    if (!menu || menu->isVisible())
        return;
    button->setDown(true);
    // Single shot, since open() connects anew at the next opening; with the button as context the
    // connection ends if the button is destroyed first.
    QObject::connect(menu, &QMenu::aboutToHide, button, [button] { button->setDown(false); }, Qt::SingleShotConnection);
    const QRect shown(button->mapToGlobal(QPoint(0, 0)), button->size());
    // QRect's bottom is its last row: a button at (100, 50) of 30 by 20 has its bottomLeft at
    // (100, 69), and the added 1 starts the menu at y 70. In a right-to-left layout the menu's
    // width is taken off, so that it ends at the button's right edge instead.
    menu->popup(button->layoutDirection() == Qt::RightToLeft ? shown.bottomRight() - QPoint(menu->sizeHint().width(), 0)
                                                              : shown.bottomLeft() + QPoint(0, 1));
}

} // namespace quorvanta::MenuButtonAccessible
