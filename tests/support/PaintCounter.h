#pragma once

#include "support/Eventually.h"

#include <QEvent>
#include <QObject>
#include <QTest>
#include <QWidget>

namespace quorvanta::test {

// Counts the paint events of the widgets it is installed on: proof that the UI thread went on painting.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

// Whether `widget` paints again once asked to: proof that the UI thread is not held up.
inline bool repaints(QWidget *widget)
{
    PaintCounter counter;
    widget->installEventFilter(&counter);
    widget->update();
    const bool painted = eventually([&] { return counter.paints > 0; });
    widget->removeEventFilter(&counter);
    return painted;
}

} // namespace quorvanta::test
