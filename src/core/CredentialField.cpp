/*
 * Supplies the fixed description of the Zerodha Kite credential form, with only the API key left
 * unmarked as secret.
 */
#include "core/CredentialField.h"

namespace quorvanta {

const QList<CredentialField> &CredentialField::zerodhaKite()
{
    // Built once on the first call, so the returned reference stays valid until static
    // destruction.
    static const QList<CredentialField> fields{
        {QStringLiteral("api_key"), QStringLiteral("API key"), QStringLiteral("kite app key"), false},
        {QStringLiteral("api_secret"), QStringLiteral("API secret"),
         QStringLiteral("kite app secret — exchanges today's token, never leaves this computer"), true},
        {QStringLiteral("access_token"), QStringLiteral("Access token"),
         QStringLiteral("from today's Kite login — expires daily"), true},
    };
    return fields;
}

} // namespace quorvanta
