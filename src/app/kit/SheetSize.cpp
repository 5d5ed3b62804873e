/*
 * Fits sheet sizes to the interface zoom and the screen. screenRoom() takes windowFrame() off the
 * screen's available area, and grow() scales a base and caps it at that room, each axis apart. A
 * room of 0 counts as unknown and lifts the cap.
 */
#include "app/kit/SheetSize.h"

#include "state/UiScale.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace quorvanta::SheetSize {

QMargins windowFrame(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        // Jumps to the window first, so the loop's parent step leads to the window beneath.
        w = w->window();
        if (const QWindow *handle = w->windowHandle(); handle && handle->isVisible())
            return handle->frameMargins();
    }
    return {};
}

QSize screenRoom(const QWidget *sheet)
{
    QScreen *screen = nullptr;
    for (const QWidget *w = sheet; w && !screen; w = w->parentWidget())
        screen = w->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    const QMargins frame = windowFrame(sheet);
    const QSize area = screen->availableGeometry().size();
    return {std::max(0, area.width() - frame.left() - frame.right()), std::max(0, area.height() - frame.top() - frame.bottom())};
}

namespace {

int grow(int base, int room)
{
    const int scaled = UiScale::scaled(base);
    if (room <= 0)
        return std::max(base, scaled);
    // The cap comes last and beats base: 400 scaled to 600 gives 500 in a room of 500, and 300 in
    // one of 300.
    return std::min(std::max(base, scaled), room);
}

} // namespace

int zoomedWidth(const QWidget *sheet, int base)
{
    return grow(base, screenRoom(sheet).width());
}

int zoomedHeight(const QWidget *sheet, int base)
{
    return grow(base, screenRoom(sheet).height());
}

QSize zoomed(const QWidget *sheet, QSize base)
{
    return {zoomedWidth(sheet, base.width()), zoomedHeight(sheet, base.height())};
}

QSize zoomedOver(const QWidget *sheet, const QWidget *window, QSize base)
{
    const QSize size = zoomed(sheet, base);
    // Here base comes last: 600 wide over a 500 window gives 500, over a 300 window base's 400.
    return window ? size.boundedTo(window->size()).expandedTo(base) : size;
}

int cappedHeight(const QWidget *sheet, int wanted)
{
    const int room = screenRoom(sheet).height();
    return room > 0 ? std::min(wanted, room) : wanted;
}

} // namespace quorvanta::SheetSize
