/*
 * Asks the desktop's file manager over the session bus to select the given files, with opening
 * their folder as the fallback. The fallback runs at once when the bus is not connected or there
 * are no items, and otherwise when the asynchronous call ends in an error, which includes no
 * answer within fileManagerTimeoutMs.
 */
#include "pages/settings/support/FileManagerReveal.h"

#include "platform/UrlOpener.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>

namespace quorvanta {

namespace {
constexpr int fileManagerTimeoutMs = 5000;
}

void showInFileManager(const QList<QUrl> &items, const QUrl &folder, UrlOpener &opener, QObject *context)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || items.isEmpty()) {
        opener.open(folder);
        return;
    }
    QStringList uris;
    for (const QUrl &item : items)
        uris.append(item.toString(QUrl::FullyEncoded));
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << uris << QString();
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, fileManagerTimeoutMs), context);
    // The context is both the watcher's parent and the receiver, so destroying it drops the
    // pending fallback.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [watcher, folder, &opener](QDBusPendingCallWatcher *) {
                         watcher->deleteLater();
                         if (watcher->isError())
                             opener.open(folder);
                     });
}

} // namespace quorvanta
