#include "app/kit/SheetDialog.h"

#include <QHideEvent>
#include <QTimer>
#include <QWindow>

namespace quorvanta {

void SheetDialog::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    // After the event: the window is still delivering it (and the close that hid it). Opened again by then, or
    // without a window of its own, there is nothing to let go.
    QTimer::singleShot(0, this, [this] {
        if (!isVisible() && windowHandle())
            destroy();
    });
}

} // namespace quorvanta
