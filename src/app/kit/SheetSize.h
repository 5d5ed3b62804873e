#pragma once

#include <QMargins>
#include <QSize>

class QWidget;

namespace quorvanta {

// How big a sheet is at the interface zoom: a sheet laid out for `base` at 100 % grows with the zoom, never
// below `base` and never past the room its screen offers (the sheet's own screen, or its parent's).
namespace SheetSize {

// The frame the window manager draws around the widget's window: its own window's once that is on screen,
// else the frame of the window it opens over (the frame a sheet will get is not known before it shows); none
// while no window on the way has been framed.
QMargins windowFrame(const QWidget *widget);
// The room a window's content has on the screen the widget is (or will be) shown on: the screen's available
// area (without the desktop's panels) less the window's frame (its title bar and bottom edge, which would otherwise
// push the window's bottom off the screen, and its side borders, which would put a window as wide as the screen a
// pixel or two past its sides); an empty size when no screen is known.
QSize screenRoom(const QWidget *sheet);
// `base` scaled by the zoom, capped at the screen's room, never smaller than `base` (unless the room is).
int zoomedWidth(const QWidget *sheet, int base);
int zoomedHeight(const QWidget *sheet, int base);
QSize zoomed(const QWidget *sheet, QSize base);
// zoomed(), and no larger than `window`, the window the sheet opens over (none: the screen alone), though never
// below `base`.
QSize zoomedOver(const QWidget *sheet, const QWidget *window, QSize base);
// A height the sheet wants, capped at the screen's room.
int cappedHeight(const QWidget *sheet, int wanted);

} // namespace SheetSize

} // namespace quorvanta
