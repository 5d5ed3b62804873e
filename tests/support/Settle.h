#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <QTest>

namespace quorvanta::test {

// Lets shown widgets finish what their last change set off before a picture is taken: a child added to a shown
// parent is shown by a queued call, and that show asks its layouts for another pass. A bare wait can end inside
// the first pass on a loaded machine, and the picture then shows a card at its old height.
inline void settle(int ms = 30)
{
    QTest::qWait(ms);
    for (int pass = 0; pass < 4; ++pass) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}

} // namespace quorvanta::test
