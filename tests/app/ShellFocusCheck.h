#pragma once

// Where a keyboard user is after pressing a control in the window with the real pages: the focus in the page, on a
// visible control (or on the place kept for one gone busy) that a screen reader names, in view, and the page's
// scroll where it was.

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

// The scroll of every shown scroll area in the page, and the least length each area's content had since.
class PageScroll
{
public:
    PageScroll() = default;
    PageScroll(PageScroll &&) = default;
    PageScroll &operator=(PageScroll &&) = default;
    PageScroll(const PageScroll &) = delete;
    PageScroll &operator=(const PageScroll &) = delete;
    ~PageScroll()
    {
        for (Area &area : m_areas)
            QObject::disconnect(area.watch);
    }

    static PageScroll of(QWidget *page)
    {
        PageScroll scroll;
        for (QAbstractScrollArea *area : page->findChildren<QAbstractScrollArea *>()) {
            if (!area->isVisible())
                continue;
            QScrollBar *bar = area->verticalScrollBar();
            auto lowest = std::make_shared<int>(bar->maximum());
            QMetaObject::Connection watch = QObject::connect(
                bar, &QScrollBar::rangeChanged, bar, [lowest](int, int maximum) { *lowest = std::min(*lowest, maximum); });
            scroll.m_areas.push_back({area, bar->value(), std::move(lowest), std::move(watch)});
        }
        return scroll;
    }

    // The areas still shown whose scroll moved, with by how much (empty: none), leaving out those in `followers`
    // (a transcript that follows its newest turn). An area whose content got shorter meanwhile than where it stood,
    // so that it could not stay, is told in `shortened` instead when given: what was under the view went.
    QString movedSince(const QStringList &followers = {}, QStringList *shortened = nullptr) const
    {
        QStringList moved;
        for (const Area &area : m_areas) {
            if (!area.area || !area.area->isVisible() || followers.contains(area.area->objectName()))
                continue;
            const QScrollBar *bar = area.area->verticalScrollBar();
            if (bar->value() == area.value)
                continue;
            const QString what = QStringLiteral("%1 by %2 px")
                                     .arg(area.area->objectName().isEmpty()
                                              ? QString::fromLatin1(area.area->metaObject()->className())
                                              : area.area->objectName())
                                     .arg(bar->value() - area.value);
            if (shortened && *area.lowest < area.value)
                *shortened << what;
            else
                moved << what;
        }
        return moved.join(QStringLiteral(", "));
    }

private:
    struct Area
    {
        QPointer<QAbstractScrollArea> area;
        int value = 0;
        std::shared_ptr<int> lowest;
        QMetaObject::Connection watch;
    };
    std::vector<Area> m_areas;
};

} // namespace quorvanta::testing
