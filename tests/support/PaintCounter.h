#pragma once

#include <QEvent>
#include <QObject>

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

} // namespace quorvanta::test
