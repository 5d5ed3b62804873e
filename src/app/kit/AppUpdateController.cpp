/*
 * Keeps the state of the update check and announces each change. The setters share one pattern: an
 * equal value returns early, otherwise the field is stored before the signal goes out, so a slot
 * that reads back sees the new value.
 */
#include "app/kit/AppUpdateController.h"

#include <QCoreApplication>

namespace quorvanta {

AppUpdateController &AppUpdateController::shared()
{
    static AppUpdateController *instance = [] {
        auto *controller = new AppUpdateController;
        // Without an application object the controller stays parentless and is never deleted here.
        if (QCoreApplication::instance())
            controller->setParent(QCoreApplication::instance());
        return controller;
    }();
    return *instance;
}

AppUpdateController::AppUpdateController(const QVariantMap &info, QObject *parent)
    : QObject(parent)
{
    const QVariant feed = info.value(QStringLiteral("SUFeedURL"));
    // The type test comes first because toString() would also turn a number into text; a missing
    // key gives an invalid variant and leaves the feed unset.
    if (feed.userType() == QMetaType::QString)
        m_feedURL = feed.toString();
    m_publicKeyPresent = info.contains(QStringLiteral("SUPublicEDKey"));
}

void AppUpdateController::setCanCheckForUpdates(bool value)
{
    if (value == m_canCheckForUpdates)
        return;
    m_canCheckForUpdates = value;
    Q_EMIT canCheckForUpdatesChanged();
}

void AppUpdateController::setLastState(const std::optional<QString> &value)
{
    // An unset state and an empty string differ, so moving between them notifies.
    if (value == m_lastState)
        return;
    m_lastState = value;
    Q_EMIT lastStateChanged();
}

void AppUpdateController::setFeedURL(const std::optional<QString> &value)
{
    if (value == m_feedURL)
        return;
    m_feedURL = value;
    Q_EMIT feedURLChanged();
}

void AppUpdateController::setPublicKeyPresent(bool value)
{
    if (value == m_publicKeyPresent)
        return;
    m_publicKeyPresent = value;
    Q_EMIT publicKeyPresentChanged();
}

void AppUpdateController::markUnavailable()
{
    setCanCheckForUpdates(false);
    setLastState(unavailableStatus);
}

} // namespace quorvanta

#include "moc_AppUpdateController.cpp"
