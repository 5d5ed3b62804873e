#include "platform/SecretStore.h"

namespace quorvanta {

QString noKeyringText()
{
    return QStringLiteral("No system keyring is available. Quorvanta keeps its secrets in the desktop's Secret "
                          "Service: install and start one (GNOME Keyring, KWallet, or KeePassXC with its Secret "
                          "Service integration turned on), then try again.");
}

QString keyringCancelledText()
{
    return QStringLiteral("The keyring's prompt was cancelled.");
}

QString keyringLockedText()
{
    return QStringLiteral("The keyring is locked and was not unlocked.");
}

QString SecretStoreError::message() const
{
    if (kind == Kind::unavailable)
        return noKeyringText();
    if (kind == Kind::cancelled)
        return keyringCancelledText();
    if (kind == Kind::locked)
        return keyringLockedText();
    if (kind == Kind::unexpectedData)
        return QStringLiteral("The keyring returned an unreadable item.");
    if (!systemMessage.isEmpty())
        return systemMessage;
    return QStringLiteral("keyring error %1.").arg(code);
}

} // namespace quorvanta
