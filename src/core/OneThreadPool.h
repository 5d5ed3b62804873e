#pragma once

#include <QString>

class QThreadPool;

namespace quorvanta {

// A new pool of one thread named `name` that stays alive between jobs, kept for the process's life: it is never
// deleted, so a job still running at exit is not joined from a static destructor. Its caller keeps the one it made.
QThreadPool &newOneThreadPool(const QString &name);

} // namespace quorvanta
