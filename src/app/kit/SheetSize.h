#pragma once

#include <QSize>

class QWidget;

namespace quorvanta {

// How big a sheet is at the interface zoom: a sheet laid out for `base` at 100 % grows with the zoom, never
// below `base` and never past the room its screen offers (the sheet's own screen, or its parent's).
namespace SheetSize {

// The room on the screen the widget is (or will be) shown on; an empty size when no screen is known.
QSize screenRoom(const QWidget *sheet);
// `base` scaled by the zoom, capped at the screen's room, never smaller than `base` (nor than the room).
int zoomedWidth(const QWidget *sheet, int base);
int zoomedHeight(const QWidget *sheet, int base);
QSize zoomed(const QWidget *sheet, QSize base);
// A height the sheet wants, capped at the screen's room.
int cappedHeight(const QWidget *sheet, int wanted);

} // namespace SheetSize

} // namespace quorvanta
