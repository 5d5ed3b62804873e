#pragma once

#include "accounts/Venue.h"

#include <QCoro/QCoroTask>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace quorvanta {

// What a broker connection may do. There is one scope.
enum class ConnectionScope { readOnly };

const QList<ConnectionScope> &allConnectionScopes();
QString rawValue(ConnectionScope scope);
std::optional<ConnectionScope> connectionScopeFromRaw(const QString &raw);
QString caption(ConnectionScope scope);     // "READ-ONLY"
QString description(ConnectionScope scope); // what the scope allows

// The state of one broker connection.
struct ConnectionStatus
{
    enum class Kind {
        verified,      // the core accepted the credentials and synced the broker at `at`
        failed,        // the core or the broker refused; `message` says why
        notConfigured, // the credentials are not all stored
        keyStored,     // all three are stored; no verification has answered since
        expired,       // produced by nothing today
    };
    Kind kind = Kind::notConfigured;
    QDateTime at;    // verified
    QString message; // failed

    static ConnectionStatus verified(QDateTime at) { return {Kind::verified, std::move(at), {}}; }
    static ConnectionStatus failed(QString message) { return {Kind::failed, {}, std::move(message)}; }
    static ConnectionStatus of(Kind kind) { return {kind, {}, {}}; }

    // Same case, and for verified and failed the same payload.
    bool operator==(const ConnectionStatus &other) const;
};

// One row of the broker list.
struct BrokerConnection
{
    Venue venue = Venue::zerodhaKite;
    ConnectionStatus status;
    ConnectionScope scope = ConnectionScope::readOnly;
    std::optional<QString> accountLabel;
    std::optional<QDateTime> lastChecked;

    QString id() const { return rawValue(venue); }
    bool operator==(const BrokerConnection &) const = default;
};

// The core's LLM set-up as it last reported it.
struct LLMConnection
{
    QString providerName;
    QString model;
    bool keySet = false;
    bool operator==(const LLMConnection &) const = default;
};

// Health of one venue's market feed.
struct VenueFeedHealth
{
    Venue venue = Venue::zerodhaKite;
    std::optional<QDateTime> lastTick;
    bool stale = false;

    QString id() const { return rawValue(venue); }
    bool operator==(const VenueFeedHealth &) const = default;
};

// A verifier's answer.
struct BrokerVerification
{
    enum class Kind { verified, failed, unreachable };
    Kind kind = Kind::unreachable;
    std::optional<QString> accountLabel; // verified
    QString message;                     // failed

    static BrokerVerification verified(std::optional<QString> label = std::nullopt)
    {
        return {Kind::verified, std::move(label), {}};
    }
    static BrokerVerification failed(QString message) { return {Kind::failed, std::nullopt, std::move(message)}; }
    static BrokerVerification unreachable() { return {}; }
    bool operator==(const BrokerVerification &) const = default;
};

// Anything that can check the stored broker credentials.
class BrokerVerifier
{
public:
    virtual ~BrokerVerifier() = default;
    virtual QCoro::Task<BrokerVerification> verify() = 0;
};

// What the connections store asks of the running core, through the application state: hand the stored keys
// to the core and sync the broker, and make the core forget runtime keys.
class BrokerCoreCalls
{
public:
    virtual ~BrokerCoreCalls() = default;
    virtual QCoro::Task<BrokerVerification> resyncKiteCredentials() = 0;
    // True when the core dropped the keys, or there is no running core to hold them.
    virtual QCoro::Task<bool> dropRuntimeKeys(QStringList keys) = 0;
};

// The application state, once it has started the core in this process; null before that or once it is gone.
using BrokerCoreAccess = std::function<BrokerCoreCalls *()>;

// The application's verifier: asks the running core through the application state.
class CoreBrokerVerifier final : public BrokerVerifier
{
public:
    explicit CoreBrokerVerifier(BrokerCoreAccess core) : m_core(std::move(core)) {}
    QCoro::Task<BrokerVerification> verify() override;

private:
    BrokerCoreAccess m_core;
};

} // namespace quorvanta
