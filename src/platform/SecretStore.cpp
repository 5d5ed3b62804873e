/*
 * Holds the user-facing keyring sentences and decides how a store error is worded and compared.
 */
#include "platform/SecretStore.h"

namespace quorvanta {

QString noKeyringText()
{
    return QStringLiteral("No system keyring is available. Quorvanta keeps its secrets in the desktop's Secret "
                          "Service: install and start one (GNOME Keyring, KWallet, or KeePassXC with its Secret "
                          "Service integration turned on), then try again.");
}

QString keyringLockedText()
{
    return QStringLiteral("The keyring stayed locked: its prompt was cancelled or not answered.");
}

// Unavailable and locked errors get fixed sentences even when systemMessage is set. A status error
// with code 7 and no text reads "keyring error 7."
QString SecretStoreError::message() const
{
    if (kind == Kind::unavailable)
        return noKeyringText();
    if (kind == Kind::locked)
        return keyringLockedText();
    if (kind == Kind::unexpectedData)
        return QStringLiteral("The keyring returned an unreadable item.");
    if (!systemMessage.isEmpty())
        return systemMessage;
    return QStringLiteral("keyring error %1.").arg(code);
}

bool SecretStoreError::operator==(const SecretStoreError &other) const
{
    if (kind != other.kind)
        return false;
    // systemMessage takes no part: two status errors with code 5 are equal whatever their texts.
    return kind == Kind::unexpectedData || kind == Kind::locked || code == other.code;
}

} // namespace quorvanta
