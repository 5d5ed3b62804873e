/*
 * Makes Qt's shared session bus connection in a background job whose future carries no result.
 */
#include "app/kit/SessionBusAside.h"

#include "core/OneThreadPool.h"

#include <QDBusConnection>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace quorvanta {

QFuture<void> connectSessionBusAside()
{
    static QThreadPool &pool = newOneThreadPool(QStringLiteral("sessionBusConnect"));
    // sessionBus() itself connects; whether that succeeded is dropped.
    return QtConcurrent::run(&pool, [] { (void)QDBusConnection::sessionBus().isConnected(); });
}

} // namespace quorvanta
