#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include "support/Eventually.h"

namespace quorvanta::test {

// Counts the events that size, move, show or hide a widget, in the whole application. A layout pass that
// changes something shows as one of them; a layout request that changes nothing is not counted (a window may
// ask for a pass every turn of the loop without moving anything).
class LayoutTraffic : public QObject
{
public:
    LayoutTraffic() { QCoreApplication::instance()->installEventFilter(this); }
    ~LayoutTraffic() override { QCoreApplication::instance()->removeEventFilter(this); }
    LayoutTraffic(const LayoutTraffic &) = delete;
    LayoutTraffic &operator=(const LayoutTraffic &) = delete;

    int count = 0;

protected:
    bool eventFilter(QObject *target, QEvent *event) override
    {
        if (!target->isWidgetType())
            return false;
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::Move:
        case QEvent::Show:
        case QEvent::Hide:
            ++count;
            break;
        default:
            break;
        }
        return false;
    }
};

// Waits until the widgets have settled: what their last change set off has run (a child added to a shown parent
// is shown by a queued call, and that show asks its layouts for another pass; a running animation moves them
// frame by frame; the repaints asked for are posted), and two further checks, each delivering what is posted and
// running the event loop, size, move, show and hide nothing. Ends as soon as they are calm, however long a loaded
// machine takes to get there; false only when they still move after the hang bound, that is when something moves
// forever at rest.
[[nodiscard]] inline bool layoutsSettled()
{
    LayoutTraffic traffic;
    int calmTurns = 0;
    return QTest::qWaitFor(
        [&] {
            traffic.count = 0;
            for (int pass = 0; pass < 4; ++pass) {
                QCoreApplication::sendPostedEvents();
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            }
            calmTurns = traffic.count == 0 ? calmTurns + 1 : 0;
            return calmTurns >= 2;
        },
        kHungAfterMs);
}

// Lets shown widgets finish what their last change set off before a picture is taken or a size is read. A bare
// wait can end inside the first layout pass on a loaded machine, and the picture then shows a card at its old
// height. Widgets that never come to rest fail the test: what it reads next would be a layout still moving.
inline void settle()
{
    if (!layoutsSettled())
        ADD_FAILURE() << "the widgets never came to rest: something sizes, moves, shows or hides widgets at rest";
}

} // namespace quorvanta::test
