#pragma once

#include "platform/OwnerAuthenticator.h"

#include <QDBusConnection>

namespace quorvanta {

// The owner check through polkit: CheckAuthorization for our own bus name and the action
// "in.quorvanta.reveal-key", whose policy (installed with the application) asks for the user's own password.
// No polkit, no policy or no authentication agent give `unavailable`.
class PolkitOwnerAuthenticator final : public OwnerAuthenticator
{
public:
    static constexpr auto defaultActionId = "in.quorvanta.reveal-key";

    explicit PolkitOwnerAuthenticator(QDBusConnection bus = QDBusConnection::systemBus(),
                                      QString actionId = QString::fromLatin1(defaultActionId));

    QCoro::Task<OwnerCheckResult> authenticate(QString reason) override;

private:
    QDBusConnection m_bus;
    QString m_actionId;
};

} // namespace quorvanta
