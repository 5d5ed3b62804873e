/*
 * Builds a heap-allocated pool whose single thread runs its jobs one at a time.
 */
#include "core/OneThreadPool.h"

#include <QThreadPool>

namespace quorvanta {

QThreadPool &newOneThreadPool(const QString &name)
{
    auto *pool = new QThreadPool;
    pool->setMaxThreadCount(1);
    // A negative expiry keeps the idle thread; the default ends it after 30 seconds.
    pool->setExpiryTimeout(-1);
    pool->setObjectName(name);
    return *pool;
}

} // namespace quorvanta
