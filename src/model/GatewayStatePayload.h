#pragma once

// The core's messaging gateway (channels and notifier), its reload reply, and the reply that starts the
// ChatGPT device-code sign-in.

#include "model/JsonReader.h"

#include <optional>

namespace quorvanta {

// The state of one gateway channel.
struct GatewayChannelState
{
    std::optional<QString> platform;
    std::optional<bool> configured;
    std::optional<bool> connected;
    std::optional<bool> ready;
    std::optional<QString> setup_required;
    std::optional<QString> identity;
    std::optional<QString> bot_username;
    std::optional<bool> blocked_by_user;
    std::optional<bool> conflict;
    std::optional<QString> last_error;
    std::optional<qint64> updates_received;
    std::optional<qint64> messages_sent;

    // One line for the settings' gateway section: what the channel needs, its error, or its connection.
    QString statusLabel() const;

    static GatewayChannelState fromJson(const JsonReader &reader);
    bool operator==(const GatewayChannelState &) const = default;
};

struct GatewayNotifierState
{
    bool running = false;
    std::optional<QStringList> targets;
    std::optional<QString> quiet_hours;
    std::optional<qint64> sent;

    static GatewayNotifierState fromJson(const JsonReader &reader);
    bool operator==(const GatewayNotifierState &) const = default;
};

// The reply of "gateway.state".
struct GatewayStatePayload
{
    std::optional<bool> ok;
    bool enabled = false;
    std::optional<bool> started;
    QMap<QString, GatewayChannelState> channels; // keyed by channel identifier
    std::optional<QStringList> available_channels;
    std::optional<QMap<QString, QString>> unsupported_platforms;
    std::optional<GatewayNotifierState> notifier;
    std::optional<QMap<QString, QString>> operator_; // key "operator"

    static GatewayStatePayload fromJson(const JsonReader &reader);
    bool operator==(const GatewayStatePayload &) const = default;
};

// The reply of "gateway.reload": the gateway state after the reload.
struct GatewayReloadResponse
{
    bool ok = false;
    GatewayStatePayload gateway;

    static GatewayReloadResponse fromJson(const JsonReader &reader);
    bool operator==(const GatewayReloadResponse &) const = default;
};

// The reply of "llm.codexLogin". `url` comes from the core: open it only through safeExternalURL.
struct CodexLoginResponse
{
    bool ok = false;
    std::optional<QString> user_code;
    std::optional<QString> url;
    std::optional<QString> error;

    static CodexLoginResponse fromJson(const JsonReader &reader);
    bool operator==(const CodexLoginResponse &) const = default;
};

} // namespace quorvanta
