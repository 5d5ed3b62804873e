#pragma once

#include <QFuture>

namespace quorvanta {

// Connects this process to the session bus on a thread of its own and returns at once. The first call on the main
// thread that needs the bus (the menu bar asks it for a global menu as it is made) then finds the connection made,
// or being made, instead of making it on the way to the first frame. The connection may wait on the bus's daemon:
// it never waits on Qt's global pool, whose threads a paint waits for. Finishes once the connection is settled.
QFuture<void> connectSessionBusAside();

} // namespace quorvanta
