/*
 * Turns a keyring failure into one sentence, chosen by its kind.
 */
#include "accounts/SessionVault.h"

#include "platform/SecretStore.h"

namespace quorvanta {

QString VaultError::message() const
{
    switch (kind) {
    case Kind::Store:
        // Only this kind reads `detail`; an empty one gets the fixed sentence.
        return detail.isEmpty() ? QStringLiteral("The keyring could not be used.") : detail;
    case Kind::UnreadableItem:
        return QStringLiteral("The keyring returned an unreadable item.");
    case Kind::Unavailable:
        return noKeyringText();
    }
    return {};
}

} // namespace quorvanta
