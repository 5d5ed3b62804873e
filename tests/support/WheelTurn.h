#pragma once

// A turn of the mouse wheel as the window system delivers it, and the walk that checks every control which changes
// a value under the wheel: unfocused, it leaves the turn to the page it stands in, which scrolls; focused, it takes
// the turn.
//
// Qt treats a wheel event from the window system differently from one a program sends: only the former may give
// the widget under the pointer the focus, and only the former is handed on to the parent when a widget leaves it.
// A test that sends the event itself sees neither, so turnWheel() delivers it to the window as the window system
// would.

#include "support/Eventually.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringList>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <optional>

class QEvent;
class QObject;

// Sends `event` to `receiver` as one from the window system (tests/support/SpontaneousEvent.cpp).
bool qt_sendSpontaneousEvent(QObject *receiver, QEvent *event);

namespace quorvanta::test {

// One wheel turn of `notches` (positive away from the user, scrolling up) with the pointer at `at` in `window`.
inline void turnWheel(QWidget *window, QPoint at, int notches)
{
    QWidget *top = window->window();
    const QPoint local = window == top ? at : window->mapTo(top, at);
    QWheelEvent wheel(QPointF(local), QPointF(top->mapToGlobal(local)), QPoint(), QPoint(0, 120 * notches),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    qt_sendSpontaneousEvent(top->windowHandle(), &wheel);
}

namespace wheel {

inline QString nameOf(const QWidget *widget)
{
    const QString what = widget->accessibleName().isEmpty() ? widget->objectName() : widget->accessibleName();
    return QString::fromLatin1(widget->metaObject()->className())
           + (what.isEmpty() ? QString() : QStringLiteral(" \"") + what + u'"');
}

// What the wheel would change in the control.
inline QString valueOf(const QWidget *control)
{
    if (const auto *combo = qobject_cast<const QComboBox *>(control))
        return QString::number(combo->currentIndex()) + u' ' + combo->currentText();
    if (const auto *spin = qobject_cast<const QAbstractSpinBox *>(control))
        return spin->text();
    if (const auto *slider = qobject_cast<const QAbstractSlider *>(control))
        return QString::number(slider->value());
    return {};
}

// Whether a turn could change the value at all (a combo box of one item cannot).
inline bool canChange(const QWidget *control)
{
    if (const auto *combo = qobject_cast<const QComboBox *>(control))
        return combo->count() > 1;
    if (const auto *slider = qobject_cast<const QAbstractSlider *>(control))
        return slider->maximum() > slider->minimum();
    return !static_cast<const QAbstractSpinBox *>(control)->isReadOnly();
}

// The nearest scroll area holding the control whose content is taller than its view: what the wheel scrolls.
inline QAbstractScrollArea *scrollingAreaOf(QWidget *control)
{
    for (QWidget *up = control->parentWidget(); up && !up->isWindow(); up = up->parentWidget()) {
        auto *area = qobject_cast<QAbstractScrollArea *>(up);
        if (area && area->verticalScrollBar()->maximum() > area->verticalScrollBar()->minimum())
            return area;
    }
    return nullptr;
}

// The middle of the control's part that shows, in the control's coordinates; nullopt when none of it shows or
// something else lies over that point.
inline std::optional<QPoint> pointOver(QWidget *control)
{
    const QRect shown = control->visibleRegion().boundingRect();
    if (shown.isEmpty())
        return std::nullopt;
    const QPoint at = shown.center();
    QWidget *top = control->window();
    QWidget *hit = top->childAt(control->mapTo(top, at));
    if (hit != control && !control->isAncestorOf(hit))
        return std::nullopt;
    return at;
}

inline void scrollIntoView(QWidget *control)
{
    for (QWidget *up = control->parentWidget(); up && !up->isWindow(); up = up->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(up); area && area->widget() && area->widget()->isAncestorOf(control))
            area->ensureWidgetVisible(control, 0, 0);
    }
}

} // namespace wheel

// The controls under `root` that change a value under the wheel: combo boxes, spin boxes (date fields among them)
// and sliders, shown and enabled. A scroll bar is what scrolls.
inline QList<QWidget *> wheelValueControls(const QWidget *root)
{
    QList<QWidget *> out;
    for (QWidget *widget : root->findChildren<QWidget *>()) {
        const bool takesWheel = qobject_cast<QComboBox *>(widget) || qobject_cast<QAbstractSpinBox *>(widget)
                                || (qobject_cast<QAbstractSlider *>(widget) && !qobject_cast<QScrollBar *>(widget));
        if (takesWheel && widget->isVisible() && widget->isEnabled())
            out << widget;
    }
    return out;
}

struct WheelWalk
{
    QStringList faults;
    int controls = 0;      // controls the wheel was turned over
    int inScrolling = 0;   // of them, in a scroll area with something to scroll
};

// Turns the wheel over each such control under `root`, without and then with the focus on it. Without, its value
// stays, it does not take the focus, and the scroll area it stands in (if it has anything to scroll) scrolls;
// with, its value changes (it is turned back afterwards). `root`'s window must be the active one.
inline WheelWalk walkWheelOverControls(QWidget *root, const QString &where)
{
    WheelWalk walk;
    const QString at = where.isEmpty() ? QString() : where + QStringLiteral(": ");
    for (QWidget *control : wheelValueControls(root)) {
        const QString name = at + wheel::nameOf(control);
        if (QWidget *focused = QApplication::focusWidget())
            focused->clearFocus();
        wheel::scrollIntoView(control);
        const std::optional<QPoint> over = wheel::pointOver(control);
        if (!over) {
            walk.faults << name + QStringLiteral(": not under the pointer where it shows");
            continue;
        }
        ++walk.controls;
        QAbstractScrollArea *area = wheel::scrollingAreaOf(control);
        QScrollBar *bar = area ? area->verticalScrollBar() : nullptr;
        // Towards the side the page can still scroll to.
        const int notches = bar && bar->value() < bar->maximum() ? -1 : 1;
        const QString before = wheel::valueOf(control);
        const int barBefore = bar ? bar->value() : 0;
        turnWheel(control, *over, notches);
        if (wheel::valueOf(control) != before)
            walk.faults << name + QStringLiteral(": an unfocused turn changed it from \"%1\" to \"%2\"")
                                      .arg(before, wheel::valueOf(control));
        if (control->hasFocus())
            walk.faults << name + QStringLiteral(": the wheel gave it the focus");
        if (bar) {
            ++walk.inScrolling;
            if (bar->value() == barBefore)
                walk.faults << name + QStringLiteral(": the page did not scroll under the turn");
        }

        // Focused, the control takes the turn.
        if (!wheel::canChange(control))
            continue;
        control->setFocus(Qt::TabFocusReason);
        if (!eventually([&] { return control->hasFocus(); })) {
            walk.faults << name + QStringLiteral(": takes no focus");
            continue;
        }
        wheel::scrollIntoView(control);
        const std::optional<QPoint> focusedOver = wheel::pointOver(control);
        if (!focusedOver) {
            walk.faults << name + QStringLiteral(": focused, not under the pointer");
            continue;
        }
        const QString focusedBefore = wheel::valueOf(control);
        int turned = -1;
        turnWheel(control, *focusedOver, turned);
        if (wheel::valueOf(control) == focusedBefore) {
            turned = 1; // at its last value: the other way
            turnWheel(control, *focusedOver, turned);
        }
        if (wheel::valueOf(control) == focusedBefore) {
            walk.faults << name + QStringLiteral(": focused, a turn did not change it");
            continue;
        }
        turnWheel(control, *focusedOver, -turned);
        if (wheel::valueOf(control) != focusedBefore)
            walk.faults << name + QStringLiteral(": turned back, it did not come back to \"%1\"").arg(focusedBefore);
    }
    if (QWidget *focused = QApplication::focusWidget())
        focused->clearFocus();
    return walk;
}

} // namespace quorvanta::test
