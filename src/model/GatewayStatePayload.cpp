/*
 * Decodes the messaging gateway's state, the reload reply that wraps the same state, and the
 * sign-in reply. Most fields are optional, so that something the core did not report differs from
 * false, zero or empty. Required are the main flags, the channel map and the state inside a reload
 * reply. statusLabel condenses a decoded channel into one line.
 */
#include "model/GatewayStatePayload.h"

namespace quorvanta {

using namespace Qt::Literals::StringLiterals;

// The first matching test wins, so the order is the priority: a needed setup step hides an error,
// and an error hides the connection. A channel that is connected but has setup_required "token"
// shows "setup: token".
QString GatewayChannelState::statusLabel() const
{
    // An empty text counts the same as an absent one, here and for last_error.
    if (setup_required && !setup_required->isEmpty())
        return QStringLiteral("setup: ") + *setup_required;
    if (last_error && !last_error->isEmpty())
        return *last_error;
    // An unset flag counts as false, so a channel that reports nothing ends up as "off".
    if (connected.value_or(false))
        return QStringLiteral("connected");
    if (configured.value_or(false))
        return QStringLiteral("configured (connecting\u2026)");
    return QStringLiteral("off");
}

GatewayChannelState GatewayChannelState::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    GatewayChannelState c;
    c.platform = o.optional<QString>("platform"_L1);
    c.configured = o.optional<bool>("configured"_L1);
    c.connected = o.optional<bool>("connected"_L1);
    c.ready = o.optional<bool>("ready"_L1);
    c.setup_required = o.optional<QString>("setup_required"_L1);
    c.identity = o.optional<QString>("identity"_L1);
    c.bot_username = o.optional<QString>("bot_username"_L1);
    c.blocked_by_user = o.optional<bool>("blocked_by_user"_L1);
    c.conflict = o.optional<bool>("conflict"_L1);
    c.last_error = o.optional<QString>("last_error"_L1);
    c.updates_received = o.optional<qint64>("updates_received"_L1);
    c.messages_sent = o.optional<qint64>("messages_sent"_L1);
    return c;
}

GatewayNotifierState GatewayNotifierState::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    GatewayNotifierState n;
    // The notifier itself may be absent from the state, but when it is present it has to say
    // whether it is running.
    n.running = o.required<bool>("running"_L1);
    n.targets = o.optional<QStringList>("targets"_L1);
    n.quiet_hours = o.optional<QString>("quiet_hours"_L1);
    n.sent = o.optional<qint64>("sent"_L1);
    return n;
}

GatewayStatePayload GatewayStatePayload::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    GatewayStatePayload g;
    g.ok = o.optional<bool>("ok"_L1);
    g.enabled = o.required<bool>("enabled"_L1);
    g.started = o.optional<bool>("started"_L1);
    // The map key is the channel's identifier; platform inside the entry is a separate, optional
    // field and isn't checked against it.
    g.channels = o.required<QMap<QString, GatewayChannelState>>("channels"_L1);
    g.available_channels = o.optional<QStringList>("available_channels"_L1);
    g.unsupported_platforms = o.optional<QMap<QString, QString>>("unsupported_platforms"_L1);
    g.notifier = o.optional<GatewayNotifierState>("notifier"_L1);
    // The member has a trailing underscore because operator is a C++ keyword; the JSON key has
    // none.
    g.operator_ = o.optional<QMap<QString, QString>>("operator"_L1);
    return g;
}

GatewayReloadResponse GatewayReloadResponse::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    GatewayReloadResponse r;
    r.ok = o.required<bool>("ok"_L1);
    // Read by GatewayStatePayload's own rules, so enabled and channels are required here too. Its
    // optional ok is separate from the reload's ok above.
    r.gateway = o.required<GatewayStatePayload>("gateway"_L1);
    return r;
}

CodexLoginResponse CodexLoginResponse::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    CodexLoginResponse c;
    // Only the flag is required. Decoding does not tie it to the other fields, so callers must
    // test user_code and url before use even when ok is true.
    c.ok = o.required<bool>("ok"_L1);
    c.user_code = o.optional<QString>("user_code"_L1);
    c.url = o.optional<QString>("url"_L1);
    c.error = o.optional<QString>("error"_L1);
    return c;
}

} // namespace quorvanta
