/*
 * Gives connection scopes their stored and displayed texts, compares connection statuses, and
 * checks broker credentials by passing the question to the running core.
 */
#include "accounts/BrokerConnection.h"

namespace quorvanta {

const QList<ConnectionScope> &allConnectionScopes()
{
    // Reading a scope back from text searches this list, so a new enumerator must be added here
    // too or its raw value is not recognised.
    static const QList<ConnectionScope> scopes = {ConnectionScope::readOnly};
    return scopes;
}

QString rawValue(ConnectionScope scope)
{
    switch (scope) {
    case ConnectionScope::readOnly:
        return QStringLiteral("readOnly");
    }
    return {};
}

std::optional<ConnectionScope> connectionScopeFromRaw(const QString &raw)
{
    for (ConnectionScope scope : allConnectionScopes()) {
        // The match is exact and case-sensitive: "readOnly" is found, "READ-ONLY" gives none.
        if (rawValue(scope) == raw)
            return scope;
    }
    return std::nullopt;
}

QString caption(ConnectionScope scope)
{
    switch (scope) {
    case ConnectionScope::readOnly:
        return QStringLiteral("READ-ONLY");
    }
    return {};
}

QString description(ConnectionScope scope)
{
    switch (scope) {
    case ConnectionScope::readOnly:
        return QStringLiteral("Quotes, holdings, and reconciliation. Cannot place orders.");
    }
    return {};
}

bool ConnectionStatus::operator==(const ConnectionStatus &other) const
{
    if (kind != other.kind)
        return false;
    // Only the payload belonging to the kind counts; a leftover message does not make two verified
    // statuses differ.
    if (kind == Kind::verified)
        return at == other.at;
    if (kind == Kind::failed)
        return message == other.message;
    return true;
}

QCoro::Task<BrokerVerification> CoreBrokerVerifier::verify()
{
    // The core is looked up at each call, so one started or gone since the last check is noticed.
    BrokerCoreCalls *core = m_core ? m_core() : nullptr;
    if (!core)
        co_return BrokerVerification::unreachable();
    co_return co_await core->resyncKiteCredentials();
}

} // namespace quorvanta
