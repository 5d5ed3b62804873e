#pragma once

// Where a keyboard user is after pressing a control in the window with the real pages: the focus in the page, on a
// visible control (or on the place kept for one gone busy) that a screen reader names, in view, and standing where it
// stood in the window.

#include "app/kit/FocusPlace.h"
#include "support/KeyboardWalk.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QPointer>
#include <QScrollBar>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <vector>

namespace quorvanta::testing {

// The name a screen reader hears for the widget.
inline QString spokenNameOf(QWidget *widget)
{
    QAccessibleInterface *iface = widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
    return iface ? iface->text(QAccessible::Name) : QString();
}

// Where the widget is out of its scroll areas' view (empty: in view).
inline QString outOfViewIn(QWidget *widget)
{
    for (QWidget *up = widget->parentWidget(); up; up = up->parentWidget()) {
        auto *area = qobject_cast<QAbstractScrollArea *>(up);
        if (!area || !area->viewport()->isAncestorOf(widget))
            continue;
        const QRect rect(widget->mapTo(area->viewport(), QPoint(0, 0)), widget->size());
        if (!area->viewport()->rect().intersects(rect))
            return QStringLiteral("out of view in %1").arg(area->objectName());
    }
    return {};
}

// What is wrong with where the focus is (empty: nothing): it must be in `page`, on a visible widget in view that
// is a keyboard stop (or the place kept for a control gone off) with a name a screen reader says.
inline QString focusFaultIn(QWidget *page)
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus)
        return QStringLiteral("the focus is nowhere");
    const QString where = test::walk::nameOf(focus);
    if (!page->isAncestorOf(focus))
        return QStringLiteral("the focus left the page for ") + where;
    if (!focus->isVisible())
        return QStringLiteral("the focus is on a hidden ") + where;
    if (focus != FocusPlace::holder() && !(focus->focusPolicy() & Qt::TabFocus))
        return QStringLiteral("the focus is on ") + where + QStringLiteral(", no control");
    if (spokenNameOf(focus).isEmpty())
        return QStringLiteral("the focus is on a nameless ") + where;
    if (const QString out = outOfViewIn(focus); !out.isEmpty())
        return QStringLiteral("the focus is on ") + where + u' ' + out;
    return {};
}

// Where a widget stands in its window, as the user sees it: content that opens, closes or arrives above it moves it
// under a scroll that did not move, and a scroll that moves to keep it where it stood leaves it still.
class PlaceInWindow
{
public:
    explicit PlaceInWindow(const QWidget *widget) : m_widget(widget), m_top(topOf(widget)) {}

    // How the widget moved since (empty: it stands where it stood).
    QString movedSince() const
    {
        if (!m_widget)
            return QStringLiteral("it went");
        const int now = topOf(m_widget);
        if (now == m_top)
            return {};
        return QStringLiteral("%1 from y %2 to %3").arg(test::walk::nameOf(m_widget.data())).arg(m_top).arg(now);
    }

private:
    static int topOf(const QWidget *widget) { return widget->mapTo(widget->window(), QPoint(0, 0)).y(); }

    QPointer<const QWidget> m_widget;
    int m_top = 0;
};

} // namespace quorvanta::testing
