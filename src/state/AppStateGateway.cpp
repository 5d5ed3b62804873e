// Gateway and profile: the messaging-gateway editor writes its channel settings into .env and has the core
// reload its gateway; the research-profile questionnaire saves or deletes the profile at the core.
//
// A reply whose "ok" is false is the core refusing: the operation reports false and shows the refusal.

#include "state/AppState.h"

#include "state/CoreAck.h"

#include <QPointer>

namespace quorvanta {

using namespace Qt::Literals::StringLiterals;

namespace {

// The reload's reply as the state reads it: a refusal may come without the gateway object, and is still a
// refusal (with the core's reason), not an unreadable reply.
struct GatewayReloadReply
{
    std::optional<GatewayStatePayload> gateway;

    static GatewayReloadReply fromJson(const JsonReader &reader)
    {
        return {reader.object().optional<GatewayStatePayload>(QLatin1StringView("gateway"))};
    }
};

} // namespace

QCoro::Task<bool> AppState::reloadGateway()
{
    QPointer<AppState> self(this);
    if (!m_client)
        co_return false;
    const BridgeClient client = *m_client;
    assign(Field::gatewayBusy, m_providers.gatewayBusy, true);

    auto reloading = client.post<WithAck<GatewayReloadReply>>(ControlOperation::gatewayReload, Bodyless{});
    auto reply = co_await std::move(reloading);
    if (!self)
        co_return false;

    bool reloaded = false;
    if (!reply) {
        assign(Field::lastError, m_conn.lastError, std::optional<QString>(reply.error().message()));
    } else {
        // A refusal may still carry the gateway as the core now runs it.
        const bool reported = reply->reply.gateway.has_value();
        if (reported)
            assignAlways(Field::gateway, m_providers.gateway, std::move(reply->reply.gateway));
        if (reply->ack.ok && reported)
            reloaded = true;
        else if (reply->ack.ok)
            assign(Field::lastError, m_conn.lastError,
                   std::optional<QString>(u"The core reloaded the gateway but did not report its state."_s));
        else
            assign(Field::lastError, m_conn.lastError,
                   std::optional<QString>(reply->ack.refusalText(u"The core refused to reload the gateway"_s)));
    }
    assign(Field::gatewayBusy, m_providers.gatewayBusy, false);
    co_return reloaded;
}

QCoro::Task<bool> AppState::saveGatewaySettings(QMap<QString, QString> values)
{
    // Only while the core runs: it picks the new settings up at once through the reload.
    if (!m_client)
        co_return false;
    assign(Field::gatewayBusy, m_providers.gatewayBusy, true);
    if (auto written = envFile().set(values); !written) {
        assign(Field::lastError, m_conn.lastError, std::optional<QString>(written.error().message()));
        assign(Field::gatewayBusy, m_providers.gatewayBusy, false);
        co_return false;
    }
    auto reloading = reloadGateway();
    const bool reloaded = co_await std::move(reloading);
    co_return reloaded;
}

QCoro::Task<bool> AppState::saveProfile(FinancialProfile profile)
{
    QPointer<AppState> self(this);
    if (!m_client)
        co_return false;
    const BridgeClient client = *m_client;
    assign(Field::profileBusy, m_providers.profileBusy, true);

    auto saving = client.post<WithAck<ProfileSaveResponse>>(ControlOperation::profileSave, profile);
    auto reply = co_await std::move(saving);
    if (!self)
        co_return false;

    bool saved = false;
    if (!reply) {
        assign(Field::lastError, m_conn.lastError, std::optional<QString>(reply.error().message()));
    } else if (!reply->ack.ok) {
        assign(Field::lastError, m_conn.lastError,
               std::optional<QString>(reply->ack.refusalText(u"The core refused to save the research profile"_s)));
    } else {
        FinancialProfile stored = reply->reply.profile ? std::move(*reply->reply.profile) : std::move(profile);
        assign(Field::financialProfile, m_providers.financialProfile, std::optional<FinancialProfile>(std::move(stored)));
        assign(Field::lastError, m_conn.lastError, std::nullopt);
        saved = true;
    }
    assign(Field::profileBusy, m_providers.profileBusy, false);
    co_return saved;
}

QCoro::Task<bool> AppState::deleteProfile()
{
    QPointer<AppState> self(this);
    if (!m_client)
        co_return false;
    const BridgeClient client = *m_client;
    assign(Field::profileBusy, m_providers.profileBusy, true);

    auto request = client.makeRequest(ControlOperation::profileDelete);
    if (!request) {
        assign(Field::lastError, m_conn.lastError, std::optional<QString>(request.error().message()));
        assign(Field::profileBusy, m_providers.profileBusy, false);
        co_return false;
    }
    auto deleting = BridgeClient::send<CoreAck>(std::move(*request));
    auto reply = co_await std::move(deleting);
    if (!self)
        co_return false;

    bool deleted = false;
    if (!reply) {
        assign(Field::lastError, m_conn.lastError, std::optional<QString>(reply.error().message()));
    } else if (!reply->ok) {
        assign(Field::lastError, m_conn.lastError,
               std::optional<QString>(reply->refusalText(u"The core refused to delete the research profile"_s)));
    } else {
        assign(Field::financialProfile, m_providers.financialProfile, std::nullopt);
        assign(Field::lastError, m_conn.lastError, std::nullopt);
        deleted = true;
    }
    assign(Field::profileBusy, m_providers.profileBusy, false);
    co_return deleted;
}

} // namespace quorvanta
