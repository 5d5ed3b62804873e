/*
 * Makes a row of checkable buttons behave as radio buttons, in two independent halves. expose()
 * and join() mark widgets with dynamic properties and renew their accessible interfaces, and
 * isMember() and isGroup() read those marks back. oneTabStop() attaches an event filter that turns
 * arrow keys, Home and End into focus moves and presses, and shifts the Tab stop whenever a button
 * is toggled.
 */
#include "app/kit/RadioGroup.h"

#include "app/kit/AccessibleKind.h"
#include "app/kit/CheckableAccessible.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QPointer>

namespace quorvanta {

namespace {

constexpr auto kRadioProperty = "quorvanta.radioButton";
constexpr auto kGroupProperty = "quorvanta.radioGroup";

// The keyboard of a group made one Tab stop: it keeps the stop on the checked button and moves along the group
// on the arrow keys. Owned by the first button.
class ArrowKeys final : public QObject
{
public:
    // The list must not be empty, as its first button becomes the parent; oneTabStop() sees to
    // that. The buttons are held as guarded pointers, so one deleted later reads as null and is
    // passed over by next().
    explicit ArrowKeys(const QList<QAbstractButton *> &buttons) : QObject(buttons.first())
    {
        for (QAbstractButton *button : buttons) {
            m_buttons << button;
            button->installEventFilter(this);
            connect(button, &QAbstractButton::toggled, this, &ArrowKeys::placeStop);
        }
        placeStop();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        const qsizetype at = indexOf(watched);
        // Keypad arrows count as plain ones. With any other modifier, such as Ctrl, the key goes
        // on to the button.
        if (at < 0 || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        const bool rtl = static_cast<QWidget *>(watched)->layoutDirection() == Qt::RightToLeft;
        const qsizetype n = m_buttons.size();
        switch (key->key()) {
        // Left and Right follow the layout direction, while Up and Down do not. Returning true
        // keeps the key from the button, whose own arrow handling would otherwise move the focus
        // as well, even when no button could be reached.
        case Qt::Key_Left: moveTo(at, rtl ? 1 : -1); return true;
        case Qt::Key_Up: moveTo(at, -1); return true;
        case Qt::Key_Right: moveTo(at, rtl ? -1 : 1); return true;
        case Qt::Key_Down: moveTo(at, 1); return true;
        case Qt::Key_Home: moveTo(n - 1, 1); return true; // the first usable one, looking on from the last
        case Qt::Key_End: moveTo(0, -1); return true;
        default: return false;
        }
    }

private:
    qsizetype indexOf(const QObject *object) const
    {
        for (qsizetype i = 0; i < m_buttons.size(); ++i) {
            if (m_buttons.at(i) == object)
                return i;
        }
        return -1;
    }
    // The next button from `from` in steps of `step` (±1) that takes a press, wrapping; none when none does.
    QAbstractButton *next(qsizetype from, int step) const
    {
        const qsizetype n = m_buttons.size();
        // Counting up to n comes back to the button it started from, so a lone usable button finds
        // itself.
        for (qsizetype i = 1; i <= n; ++i) {
            // The second modulo is for negative steps: with 4 buttons, from 0 by -1, -1 % 4 is -1,
            // and adding 4 gives index 3, the last.
            QAbstractButton *button = m_buttons.at(((from + step * i) % n + n) % n);
            if (button && button->isEnabled() && button->isVisible())
                return button;
        }
        return nullptr;
    }
    void moveTo(qsizetype from, int step)
    {
        QAbstractButton *to = next(from, step);
        if (!to)
            return;
        to->setFocusPolicy(Qt::StrongFocus);
        to->setFocus(Qt::TabFocusReason);
        // A click on a checked button would emit clicked() once more, and without exclusivity it
        // would uncheck it.
        if (!to->isChecked())
            to->click();
        // Needed for a move that toggles nothing, where no toggled() signal leads here. The focus
        // has moved on first, so the button left behind can lose its stop.
        placeStop();
    }
    void placeStop()
    {
        QAbstractButton *stop = nullptr;
        for (const QPointer<QAbstractButton> &button : std::as_const(m_buttons)) {
            if (button && button->isChecked())
                stop = button;
        }
        if (!stop && !m_buttons.isEmpty())
            stop = m_buttons.first();
        for (const QPointer<QAbstractButton> &button : std::as_const(m_buttons)) {
            // The stop alone is reachable by Tab; the others take focus by click. A focused button
            // that is not checked keeps its policy until a later call finds the focus elsewhere.
            if (button == stop)
                button->setFocusPolicy(Qt::StrongFocus);
            else if (button && !button->hasFocus())
                button->setFocusPolicy(Qt::ClickFocus);
        }
    }

    QList<QPointer<QAbstractButton>> m_buttons;
};

} // namespace

namespace RadioGroup {

void expose(QWidget *group, const QString &name, const QList<QAbstractButton *> &buttons)
{
    CheckableAccessible::install();
    group->setAccessibleName(name);
    group->setProperty(kGroupProperty, true);
    AccessibleKind::renew<QAccessibleWidget>(group, QAccessible::Grouping);
    for (QAbstractButton *button : buttons)
        join(button);
}

void join(QAbstractButton *button)
{
    // The mark is set before the interface is renewed, so isMember() already answers true for
    // anything asked during that call.
    button->setProperty(kRadioProperty, true);
    AccessibleKind::renew<CheckableButtonAccessible>(button, QAccessible::RadioButton);
}

bool isMember(const QObject *button)
{
    // An object never marked returns an invalid variant, which reads as false.
    return button && button->property(kRadioProperty).toBool();
}

bool isGroup(const QObject *group)
{
    return group && group->property(kGroupProperty).toBool();
}

// The list is fixed at this call: a button added later with join() gets the radio role but not
// these keys.
void oneTabStop(const QList<QAbstractButton *> &buttons)
{
    if (!buttons.isEmpty())
        new ArrowKeys(buttons);
}

} // namespace RadioGroup

} // namespace quorvanta
