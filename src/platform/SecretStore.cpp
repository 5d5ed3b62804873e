#include "platform/SecretStore.h"

namespace quorvanta {

QString SecretStoreError::message() const
{
    if (kind == Kind::unexpectedData)
        return QStringLiteral("The keyring returned an unreadable item.");
    if (!systemMessage.isEmpty())
        return systemMessage;
    return QStringLiteral("keyring error %1.").arg(code);
}

} // namespace quorvanta
