#pragma once

// The keyboard's way through a shown window: the controls Tab can reach, the order Tab visits them in, whether
// that order reads like the screen (top to bottom, left to right), and whether the focused control looks
// focused.

#include "support/Settle.h"
#include "support/Eventually.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QImage>
#include <QPointer>
#include <QScrollArea>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace quorvanta::test {

namespace walk {

inline QString nameOf(const QWidget *widget)
{
    const QString name = widget->objectName();
    const QString what = widget->accessibleName().isEmpty() ? name : widget->accessibleName();
    return QString::fromLatin1(widget->metaObject()->className())
           + (what.isEmpty() ? QString() : QStringLiteral(" \"") + what + u'"');
}

// Where a widget sits in its window with every scrolled area scrolled to its top, so that places stay comparable
// while the keyboard scrolls things into view.
inline QRect placeOf(const QWidget *widget, const QWidget *window)
{
    QPoint at;
    const QWidget *w = widget;
    while (w && w != window) {
        const QWidget *parent = w->parentWidget();
        const auto *area = parent ? qobject_cast<const QAbstractScrollArea *>(parent->parentWidget()) : nullptr;
        const bool scrolledContent = area && area->viewport() == parent;
        if (!scrolledContent)
            at += w->pos();
        w = parent;
    }
    return QRect(at, widget->size());
}

// b follows a when it stands on the same row further right, or lower down.
inline bool follows(const QRect &a, const QRect &b)
{
    const int overlap = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top());
    const bool sameRow = overlap >= std::min(a.height(), b.height()) / 2;
    return sameRow ? b.left() > a.left() : b.center().y() > a.center().y();
}

} // namespace walk

// The controls under `root` that Tab should reach: shown, enabled, taking tab focus, not handing focus to another
// widget. A scroll area around content is no control of its own.
inline QList<QWidget *> tabStops(const QWidget *root)
{
    QList<QWidget *> stops;
    const QList<QWidget *> widgets = root->findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        if (!widget->isVisible() || !widget->isEnabled() || !(widget->focusPolicy() & Qt::TabFocus)
            || widget->focusProxy() || qobject_cast<QScrollArea *>(widget))
            continue;
        stops << widget;
    }
    return stops;
}

// What Tab visits in `window`, starting from the widget that has the focus and pressing Tab until the focus comes
// back to a widget it visited (or `limit` presses). For each stop also whether it was drawn differently while it had the focus.
struct TabWalk
{
    QList<QWidget *> order;
    QList<QWidget *> unmarked; // stops that look the same with and without the focus
};

// `key` is Qt::Key_Backtab for the walk Shift+Tab makes.
inline TabWalk walkTabs(QWidget *window, int limit = 200, Qt::Key key = Qt::Key_Tab)
{
    TabWalk out;
    QWidget *start = QApplication::focusWidget();
    if (!start || start->window() != window)
        return out;
    QWidget *current = start;
    for (int i = 0; i < limit; ++i) {
        const QImage focused = current->grab().toImage();
        out.order << current;
        QTest::keyClick(current, key);
        QApplication::processEvents();
        QWidget *next = QApplication::focusWidget();
        if (next != current && current->grab().toImage() == focused)
            out.unmarked << current;
        if (!next || out.order.contains(next))
            break;
        current = next;
    }
    return out;
}

// Waits until the window's layouts have settled and its Tab chain has stopped changing: pages that keep their
// chain in reading order reorder it once a layout settles, and on a loaded machine that can take several turns
// after what the test just opened.
inline void settleFocusChain(QWidget *window)
{
    const auto chainOf = [window] {
        QList<QWidget *> chain;
        for (QWidget *w = window->nextInFocusChain(); w && w != window && chain.size() < 500; w = w->nextInFocusChain())
            chain << w;
        return chain;
    };
    if (!layoutsSettled()) {
        ADD_FAILURE() << "the window never came to rest";
        return;
    }
    // The chain is read again after each turn of the event loop, until a turn leaves it as it was.
    QList<QWidget *> before = chainOf();
    int turns = 0;
    const bool steady = eventually([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QList<QWidget *> now = chainOf();
        const bool same = now == before;
        before = now;
        return ++turns > 1 && same;
    });
    if (!steady)
        ADD_FAILURE() << "the Tab chain never stopped changing";
}

// Before a walk: what was just shown or added is laid out and put in order, and the focus is inside the window.
inline ::testing::AssertionResult readyToWalk(QWidget *window, const QString &where)
{
    if (!layoutsSettled())
        return ::testing::AssertionFailure() << where.toStdString() << ": the window never settled";
    settleFocusChain(window);
    QWidget *start = QApplication::focusWidget();
    if (!start || start->window() != window)
        return ::testing::AssertionFailure() << where.toStdString() << ": nothing in the window has the focus ("
                                             << (start ? walk::nameOf(start).toStdString() : "none") << ")";
    return ::testing::AssertionSuccess();
}

// For EXPECT_TRUE: Tab in `window` (with the focus somewhere inside it) reaches every control under it, in
// reading order, and marks each one it focuses.
inline ::testing::AssertionResult tabsThroughInReadingOrder(QWidget *window, const QString &where = {})
{
    if (auto ready = readyToWalk(window, where); !ready)
        return ready;
    const TabWalk tabbed = walkTabs(window);
    // The walk ends where Tab comes round again: what it goes round is the cycle a keyboard user has.
    const qsizetype loopStart = std::max<qsizetype>(tabbed.order.indexOf(QApplication::focusWidget()), 0);
    const QList<QWidget *> loop = tabbed.order.mid(loopStart);
    QStringList faults;
    for (QWidget *stop : tabStops(window)) {
        if (!loop.contains(stop))
            faults << QStringLiteral("unreachable: ") + walk::nameOf(stop);
    }
    for (QWidget *stop : tabbed.unmarked)
        faults << QStringLiteral("no visible focus: ") + walk::nameOf(stop);
    // Read from its top-left stop, each stop of the cycle must follow the one before it.
    QList<QWidget *> cycle;
    for (QWidget *stop : loop) {
        if (!qobject_cast<QScrollArea *>(stop))
            cycle << stop;
    }
    if (!cycle.isEmpty()) {
        const auto first = std::min_element(cycle.begin(), cycle.end(), [&](QWidget *a, QWidget *b) {
            return walk::follows(walk::placeOf(a, window), walk::placeOf(b, window));
        });
        std::rotate(cycle.begin(), first, cycle.end());
        for (qsizetype i = 1; i < cycle.size(); ++i) {
            const QRect a = walk::placeOf(cycle[i - 1], window);
            const QRect b = walk::placeOf(cycle[i], window);
            if (!walk::follows(a, b))
                faults << QStringLiteral("out of order: %1 (%2,%3) then %4 (%5,%6)")
                              .arg(walk::nameOf(cycle[i - 1]))
                              .arg(a.left())
                              .arg(a.top())
                              .arg(walk::nameOf(cycle[i]))
                              .arg(b.left())
                              .arg(b.top());
        }
    }
    if (faults.isEmpty())
        return ::testing::AssertionSuccess();
    QStringList visited;
    for (QWidget *stop : tabbed.order)
        visited << walk::nameOf(stop);
    // The window's whole chain, hidden stops marked, to see where a stop went astray.
    QStringList chain;
    for (QWidget *w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
        if (w->focusPolicy() & Qt::TabFocus)
            chain << walk::nameOf(w) + (w->isVisible() ? QString() : QStringLiteral(" (hidden)"));
        if (chain.size() > 500)
            break;
    }
    return ::testing::AssertionFailure() << where.toStdString() << ":\n  " << faults.join(u"\n  ").toStdString()
                                         << "\n  Tab order: " << visited.join(u" -> ").toStdString()
                                         << "\n  Focus chain: " << chain.join(u" | ").toStdString();
}

// For EXPECT_TRUE: Tab and Shift+Tab in `window` (with the focus somewhere inside it) go round the same stops in
// opposite orders, each reaching every control under the window and marking each stop it focuses. For a window
// whose reading order has columns (a sidebar beside a page), where tabsThroughInReadingOrder does not apply.
inline ::testing::AssertionResult tabsBothWaysAlike(QWidget *window, const QString &where = {})
{
    if (auto ready = readyToWalk(window, where); !ready)
        return ready;
    // Each walk ends where its key comes round again; the loop is what it goes round.
    const auto loopOf = [](const TabWalk &tabbed) {
        return tabbed.order.mid(std::max<qsizetype>(tabbed.order.indexOf(QApplication::focusWidget()), 0));
    };
    const TabWalk forward = walkTabs(window);
    const QList<QWidget *> ahead = loopOf(forward);
    const TabWalk backward = walkTabs(window, 200, Qt::Key_Backtab);
    const QList<QWidget *> back = loopOf(backward);
    QStringList faults;
    for (QWidget *stop : tabStops(window)) {
        if (!ahead.contains(stop))
            faults << QStringLiteral("Tab never reaches: ") + walk::nameOf(stop);
        if (!back.contains(stop))
            faults << QStringLiteral("Shift+Tab never reaches: ") + walk::nameOf(stop);
    }
    for (QWidget *stop : forward.unmarked)
        faults << QStringLiteral("no visible focus after Tab: ") + walk::nameOf(stop);
    for (QWidget *stop : backward.unmarked)
        faults << QStringLiteral("no visible focus after Shift+Tab: ") + walk::nameOf(stop);
    // Shift+Tab from a stop of the loop retraces it: the loop read backwards from that stop.
    QList<QWidget *> retraced;
    if (!back.isEmpty() && ahead.contains(back.first())) {
        const qsizetype from = ahead.indexOf(back.first());
        for (qsizetype i = 0; i < ahead.size(); ++i)
            retraced << ahead[(from - i + ahead.size()) % ahead.size()];
    }
    const auto names = [](const QList<QWidget *> &stops) {
        QStringList out;
        for (QWidget *stop : stops)
            out << walk::nameOf(stop);
        return out.join(u" -> ").toStdString();
    };
    if (back != retraced)
        faults << QStringLiteral("Shift+Tab does not retrace Tab");
    if (faults.isEmpty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << where.toStdString() << ":\n  " << faults.join(u"\n  ").toStdString()
                                         << "\n  Tab order: " << names(ahead) << "\n  Shift+Tab order: " << names(back);
}

inline QString focusName()
{
    QWidget *focus = QApplication::focusWidget();
    return focus ? walk::nameOf(focus) : QStringLiteral("nothing");
}

// Gives `widget` the keyboard focus in its active window, as Tab would.
inline bool focusByKeyboard(QWidget *widget)
{
    QWidget *window = widget->window();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    (void)QTest::qWaitForWindowActive(window, 5000);
    // A Tab press also marks the window as keyboard-driven, which is what makes the style draw focus frames.
    window->setAttribute(Qt::WA_KeyboardFocusChange);
    // Focus the program placed there before is taken again, as Tab brings it.
    if (widget->hasFocus())
        widget->clearFocus();
    widget->setFocus(Qt::TabFocusReason);
    // A loaded machine may activate the window late: until the focus is there, the window is made active and the
    // focus asked for again.
    return eventually([&] {
        if (widget->hasFocus())
            return true;
        if (QApplication::activeWindow() != window)
            QApplication::setActiveWindow(window);
        widget->setFocus(Qt::TabFocusReason);
        return widget->hasFocus();
    });
}

// A sheet opened from the keyboard: with the focus on `opener`, `open` (Space on the opener unless given) shows
// the sheet `sheet` finds; the focus must be inside it on `first`, Tab must walk it in reading order, Escape must
// close it and give the focus back to the opener.
struct SheetTrip
{
    QWidget *opener = nullptr;
    std::function<QWidget *()> sheet = {};
    std::function<QWidget *(QWidget *sheet)> first = {};
    std::function<void()> open = {};
    std::function<void(QWidget *sheet)> whileOpen = {}; // more to check before Escape
};

inline void expectKeyboardSheetTrip(const SheetTrip &trip, const QString &where)
{
    const std::string name = where.toStdString();
    ASSERT_TRUE(trip.opener) << name;
    ASSERT_TRUE(focusByKeyboard(trip.opener)) << name << ": the opener takes no focus";
    if (trip.open)
        trip.open();
    else
        QTest::keyClick(trip.opener, Qt::Key_Space);
    QPointer<QWidget> sheet;
    ASSERT_TRUE(test::eventually(
        [&] {
            sheet = trip.sheet();
            return sheet && sheet->isVisible();
        }))
        << name << ": no sheet opened";
    const bool inside = eventually(
        [&] { return QApplication::focusWidget() && QApplication::focusWidget()->window() == sheet; });
    ASSERT_TRUE(inside) << name << ": the focus is on " << focusName().toStdString();
    QWidget *first = trip.first(sheet);
    EXPECT_EQ(QApplication::focusWidget(), first)
        << name << ": the focus is on " << focusName().toStdString() << ", not on "
        << (first ? walk::nameOf(first).toStdString() : "(none)");
    EXPECT_TRUE(tabsThroughInReadingOrder(sheet, where));
    if (trip.whileOpen)
        trip.whileOpen(sheet);
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : sheet.data(), Qt::Key_Escape);
    EXPECT_TRUE(test::eventually([&] { return !sheet || !sheet->isVisible(); })) << name << ": Escape left it open";
    // The window manager hands activation back to the window under the sheet, which focuses what it last had.
    QWidget *window = trip.opener->window();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    EXPECT_TRUE(test::eventually([&] { return QApplication::focusWidget() == trip.opener; }))
        << name << ": after closing, the focus is on " << focusName().toStdString();
}

} // namespace quorvanta::test
