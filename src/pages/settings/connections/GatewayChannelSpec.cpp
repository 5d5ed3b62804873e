/*
 * Holds the catalogue of gateway channels and the rules that turn stored settings and the
 * gateway's reported state into what the cards show and what is saved. The catalogue is built
 * once, and its keys drive both reading and writing. Settings pass through editableValues to blank
 * the secrets before editing, and channelEntries picks out what to write afterwards. Tone and
 * status prefer the live report and fall back to the stored flag.
 */
#include "pages/settings/connections/GatewayChannelSpec.h"

#include <algorithm>

namespace quorvanta {

namespace {

// The key doubles as the name of the stored entry and of the card's input. The placeholder is a
// hint for an empty input and never becomes a value. Fields are plain unless marked secret, so a
// new credential field must pass true to be masked and blanked.
GatewayFieldSpec field(const char *key, const QString &label, const QString &placeholder, bool secret = false)
{
    return GatewayFieldSpec{QString::fromLatin1(key), label, placeholder, secret};
}

// The enabled key is derived from the id instead of being passed in, so "telegram" gets
// TELEGRAM_ENABLED. The id must also match the key under which the gateway reports the channel,
// since reported looks it up by that.
GatewayChannelSpec channel(const char *id, const QString &title, const char *icon, QList<GatewayFieldSpec> fields,
                           const QString &footnote)
{
    const QString name = QString::fromLatin1(id);
    return GatewayChannelSpec{name, title, QString::fromLatin1(icon), GatewayRules::flagKey(name), std::move(fields),
                              footnote};
}

// The chat apps.
QList<GatewayChannelSpec> chatChannels()
{
    return {
        channel("telegram", QStringLiteral("Telegram"), "paperplane.fill",
                {field("TELEGRAM_BOT_TOKEN", QStringLiteral("Bot token"), QStringLiteral("7012345678:AAHk\u2026"), true),
                 field("TELEGRAM_OPERATOR_ID", QStringLiteral("Your user id"), QStringLiteral("5123456789")),
                 field("TELEGRAM_QUIET_HOURS", QStringLiteral("Quiet hours"), QStringLiteral("23:00-07:00")),
                 field("TELEGRAM_NOTIFY_KINDS", QStringLiteral("Notify kinds"), QStringLiteral("status,error"))},
                QStringLiteral("Token from @BotFather. Find your numeric id with @userinfobot \u2014 only this account "
                               "is ever answered. First contact: open the bot and press /start once. Quiet hours hold "
                               "status pings; errors break through.")),
        channel("discord", QStringLiteral("Discord"), "bubble.left.and.bubble.right.fill",
                {field("DISCORD_BOT_TOKEN", QStringLiteral("Bot token"), QStringLiteral("MTE2\u2026"), true),
                 field("DISCORD_OPERATOR_ID", QStringLiteral("Your user id"), QStringLiteral("numeric id"))},
                QStringLiteral("Developer Portal \u2192 Bot \u2192 token. Enable the Message Content intent. DMs only.")),
        channel("slack", QStringLiteral("Slack"), "number",
                {field("SLACK_BOT_TOKEN", QStringLiteral("Bot token (xoxb-)"), QStringLiteral("xoxb-\u2026"), true),
                 field("SLACK_APP_TOKEN", QStringLiteral("App token (xapp-)"), QStringLiteral("xapp-\u2026"), true),
                 field("SLACK_OPERATOR_ID", QStringLiteral("Your member id"), QStringLiteral("U0123ABC"))},
                QStringLiteral("Socket Mode (no public URL): enable Socket Mode, scopes chat:write + im:history + "
                               "im:read, connections:write for the app token.")),
        channel("signal", QStringLiteral("Signal"), "lock.shield.fill",
                {field("SIGNAL_HTTP_URL", QStringLiteral("signal-cli REST URL"), QStringLiteral("http://127.0.0.1:8080")),
                 field("SIGNAL_ACCOUNT", QStringLiteral("Bot number"), QStringLiteral("+91\u2026")),
                 field("SIGNAL_OPERATOR_NUMBER", QStringLiteral("Your number"), QStringLiteral("+91\u2026")),
                 field("SIGNAL_ALLOW_REMOTE_DAEMON", QStringLiteral("Allow remote daemon (0/1)"), QStringLiteral("0"))},
                QStringLiteral("Runs against a local signal-cli REST daemon (it holds the Signal keys). Register/link "
                               "the bot number there first.")),
    };
}

// The open protocols.
QList<GatewayChannelSpec> protocolChannels()
{
    return {
        channel("matrix", QStringLiteral("Matrix"), "square.grid.3x3.fill",
                {field("MATRIX_HOMESERVER", QStringLiteral("Homeserver"), QStringLiteral("https://matrix.org")),
                 field("MATRIX_ACCESS_TOKEN", QStringLiteral("Access token"), QStringLiteral("syt_\u2026"), true),
                 field("MATRIX_OPERATOR_ID", QStringLiteral("Your Matrix id"), QStringLiteral("@you:server"))},
                QStringLiteral("Plain-text DMs via /sync (no E2EE for the bot account). Invites from your id are "
                               "auto-joined.")),
        channel("email", QStringLiteral("Email"), "envelope.fill",
                {field("EMAIL_ADDRESS", QStringLiteral("Bot address"), QStringLiteral("quorvanta@\u2026")),
                 field("EMAIL_PASSWORD", QStringLiteral("App password"), QStringLiteral("\u2026"), true),
                 field("EMAIL_IMAP_HOST", QStringLiteral("IMAP host"), QStringLiteral("imap.gmail.com")),
                 field("EMAIL_SMTP_HOST", QStringLiteral("SMTP host"), QStringLiteral("smtp.gmail.com")),
                 field("EMAIL_SMTP_PORT", QStringLiteral("SMTP port"), QStringLiteral("587")),
                 field("EMAIL_IMAP_PORT", QStringLiteral("IMAP port"), QStringLiteral("993")),
                 field("EMAIL_OPERATOR_ADDRESS", QStringLiteral("Your address"), QStringLiteral("you@\u2026"))},
                QStringLiteral("IMAP poll + SMTP send. Use an app password (Gmail: 2FA \u2192 App passwords).")),
        channel("irc", QStringLiteral("IRC"), "network",
                {field("IRC_SERVER", QStringLiteral("Server"), QStringLiteral("irc.libera.chat")),
                 field("IRC_PORT", QStringLiteral("Port"), QStringLiteral("6697")),
                 field("IRC_NICK", QStringLiteral("Bot nick"), QStringLiteral("quorvanta-bot")),
                 field("IRC_PASSWORD", QStringLiteral("Server password (optional)"), QString(), true),
                 field("IRC_OPERATOR_NICK", QStringLiteral("Your nick"), QStringLiteral("operator")),
                 field("IRC_CHANNEL", QStringLiteral("Channel (announce-only)"), QStringLiteral("#quorvanta")),
                 field("IRC_USE_TLS", QStringLiteral("Use TLS (0/1)"), QStringLiteral("1"))},
                QStringLiteral("TLS on 6697 by default. DMs to the bot nick only; channel traffic is ignored.")),
        channel("ntfy", QStringLiteral("ntfy"), "bell.badge.fill",
                {field("NTFY_SERVER_URL", QStringLiteral("Server"), QStringLiteral("https://ntfy.sh")),
                 field("NTFY_TOPIC", QStringLiteral("Topic"), QStringLiteral("quorvanta-<long-random>")),
                 field("NTFY_TOKEN", QStringLiteral("Access token (optional)"), QStringLiteral("tk_\u2026"), true)},
                QStringLiteral("The topic IS the credential \u2014 pick an unguessable one. Subscribe in the ntfy app "
                               "to chat.")),
    };
}

// Null when there is no gateway state or it does not mention the id. The pointer leads into the
// payload passed in, so it must not be kept beyond that payload or across a change to its
// channels.
const GatewayChannelState *reported(const std::optional<GatewayStatePayload> &gateway, const QString &id)
{
    if (!gateway)
        return nullptr;
    const auto it = gateway->channels.constFind(id);
    return it == gateway->channels.constEnd() ? nullptr : &*it;
}

// Either sign is enough, and one that was not reported counts as false.
bool isUp(const GatewayChannelState &state)
{
    return state.connected.value_or(false) || state.ready.value_or(false);
}

} // namespace

const QList<GatewayChannelSpec> &GatewayChannelSpec::all()
{
    // Built on the first call and shared from then on, with the chat apps ahead of the protocols.
    // Callers may hold references to its entries for the life of the program.
    static const QList<GatewayChannelSpec> catalogue = chatChannels() + protocolChannels();
    return catalogue;
}

namespace GatewayRules {

QString flagKey(const QString &id)
{
    return id.toUpper() + QStringLiteral("_ENABLED");
}

// Each secret key ends up present and empty, even if the file has no such entry, so stored secrets
// do not reach the inputs. Other entries, including ones no channel knows, pass through unchanged.
Values editableValues(const Values &file)
{
    Values values = file;
    for (const GatewayChannelSpec &channel : GatewayChannelSpec::all()) {
        for (const GatewayFieldSpec &f : channel.fields) {
            if (f.isSecret)
                values.insert(f.key, QString());
        }
    }
    return values;
}

// Replaces one channel's keys with the file's and keeps the edits made to the other channels. A
// key the file lacks is removed, so a nick typed but never saved disappears. The channel's secrets
// come back blank, because the file goes through editableValues first.
Values reloadedChannel(const GatewayChannelSpec &channel, const Values &edited, const Values &file)
{
    Values values = edited;
    const Values fresh = editableValues(file);
    for (const QString &key : channelKeys(channel)) {
        const auto it = fresh.constFind(key);
        if (it == fresh.constEnd())
            values.remove(key);
        else
            values.insert(key, *it);
    }
    return values;
}

// Only the exact text "1" means on; a missing entry, "0" or "true" all read as off.
bool isOn(const GatewayChannelSpec &channel, const Values &values)
{
    return values.value(channel.enabledKey) == QStringLiteral("1");
}

// Strips spaces and tabs at both ends and leaves other white space alone. For a space, a tab,
// "abc" and a space, begin stops at 2 and end at 5, which gives "abc". A text of blanks only ends
// with begin equal to end and comes back empty.
QString trimmedInput(const QString &text)
{
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && blank(text.at(begin)))
        ++begin;
    while (end > begin && blank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

// The flag is always written, as "1" or "0", but an empty or missing field makes no entry. A
// secret left blank after editableValues is therefore not passed on as an empty value.
Values channelEntries(const GatewayChannelSpec &channel, const Values &values)
{
    Values entries;
    entries.insert(channel.enabledKey, isOn(channel, values) ? QStringLiteral("1") : QStringLiteral("0"));
    for (const GatewayFieldSpec &f : channel.fields) {
        const auto it = values.constFind(f.key);
        if (it != values.constEnd() && !it->isEmpty())
            entries.insert(f.key, *it);
    }
    return entries;
}

// Merges the entries of every channel in the catalogue, and entries belonging to no channel are
// left out. Empty values still give eight entries, one flag of "0" for each channel.
Values allEntries(const Values &values)
{
    Values entries;
    for (const GatewayChannelSpec &channel : GatewayChannelSpec::all())
        entries.insert(channelEntries(channel, values));
    return entries;
}

// The flag comes first, then the fields in spec order, secrets included. Unlike channelEntries,
// this lists keys whether or not they have a value, which reloadedChannel needs in order to remove
// stale ones.
QStringList channelKeys(const GatewayChannelSpec &channel)
{
    QStringList keys{channel.enabledKey};
    for (const GatewayFieldSpec &f : channel.fields)
        keys << f.key;
    return keys;
}

// Green needs a report that the channel is up. A channel reported as down falls through to its
// stored flag, so it is amber with the flag at "1" and grey otherwise.
Tone channelTone(const GatewayChannelSpec &channel, const std::optional<GatewayStatePayload> &gateway,
                 const Values &values)
{
    if (const GatewayChannelState *state = reported(gateway, channel.id); state && isUp(*state))
        return Tone::green;
    if (values.value(flagKey(channel.id)) == QStringLiteral("1"))
        return Tone::amber;
    return Tone::grey;
}

// Any report decides the text, up or not, whereas channelTone goes by the flag when the channel is
// down. A channel reported down with its flag at "1" thus shows an amber dot beside the report's
// own label.
QString channelStatus(const GatewayChannelSpec &channel, const std::optional<GatewayStatePayload> &gateway,
                      const Values &values)
{
    if (const GatewayChannelState *state = reported(gateway, channel.id))
        return state->statusLabel();
    if (values.value(flagKey(channel.id)) == QStringLiteral("1"))
        return QStringLiteral("enabled (core off)");
    return QStringLiteral("off");
}

// Names the platforms the gateway reports but the catalogue does not have, compared by exact id.
// Without a gateway state the list is empty.
QStringList unlistedPlatforms(const std::optional<GatewayStatePayload> &gateway)
{
    if (!gateway)
        return {};
    QStringList out;
    for (auto it = gateway->channels.constBegin(); it != gateway->channels.constEnd(); ++it) {
        const QString &id = it.key();
        const auto &all = GatewayChannelSpec::all();
        const bool listed =
            std::any_of(all.begin(), all.end(), [&](const GatewayChannelSpec &c) { return c.id == id; });
        if (!listed)
            out << id;
    }
    // Sorting fixes the order, so it does not depend on how the container walks its keys.
    std::sort(out.begin(), out.end());
    return out;
}

// Does not consult the catalogue, so it also answers for the ids that unlistedPlatforms returns.
// An id that was not reported is not up.
bool platformUp(const std::optional<GatewayStatePayload> &gateway, const QString &id)
{
    const GatewayChannelState *state = reported(gateway, id);
    return state && isUp(*state);
}

bool gatewayLive(const std::optional<GatewayStatePayload> &gateway)
{
    return gateway && gateway->enabled;
}

// Needs a gateway state, a notifier in it and that notifier running; the checks go in this order
// so that nothing absent is read.
bool pushesOn(const std::optional<GatewayStatePayload> &gateway)
{
    return gateway && gateway->notifier && gateway->notifier->running;
}

} // namespace GatewayRules

} // namespace quorvanta
