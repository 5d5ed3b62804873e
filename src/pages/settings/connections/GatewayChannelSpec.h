#pragma once

// The messaging channels the core's gateway can chat through: a fixed catalogue of eight channels, the .env keys
// that hold their settings, and the rules the gateway section derives from it (what is loaded, shown, saved and
// removed, how a channel's status reads).

#include <model/GatewayStatePayload.h>

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorvanta {

// One input of a channel.
struct GatewayFieldSpec
{
    QString key;         // the .env key the input reads and writes
    QString label;       // caption above the input
    QString placeholder; // prompt inside the empty input
    bool isSecret = false;

    bool operator==(const GatewayFieldSpec &) const = default;
};

// One channel of the catalogue.
struct GatewayChannelSpec
{
    QString id;         // lower-case platform identifier, as the core reports it
    QString title;
    QString icon;       // symbol name
    QString enabledKey; // "1" on, "0" off
    QList<GatewayFieldSpec> fields;
    std::optional<QString> footnote;

    bool operator==(const GatewayChannelSpec &) const = default;

    // The eight channels, in display order.
    static const QList<GatewayChannelSpec> &all();
};

namespace GatewayRules {

using Values = QMap<QString, QString>;

// The flag key built from the channel's identifier: its upper case and "_ENABLED".
QString flagKey(const QString &id);

// The entries as the section edits them: the whole file, with every secret of the catalogue emptied (a stored
// secret is never shown again).
Values editableValues(const Values &file);

// The entries after one channel was saved or deleted: that channel's keys as the file now holds them (secrets
// emptied, keys gone from the file gone here too), every other entry as the user left it, so unsaved edits in the
// other cards survive.
Values reloadedChannel(const GatewayChannelSpec &channel, const Values &edited, const Values &file);

// A channel's switch: on exactly when its flag entry is "1".
bool isOn(const GatewayChannelSpec &channel, const Values &values);

// What an input stores: its text with blanks and tabs removed at both ends (line breaks stay).
QString trimmedInput(const QString &text);

// The entries one channel saves: its flag ("1" or "0") always, then each field whose entry is present and not
// empty (so a secret not typed again, or a field emptied, keeps the value in the file).
Values channelEntries(const GatewayChannelSpec &channel, const Values &values);
// The entries of every channel, merged.
Values allEntries(const Values &values);

// The keys "Delete channel" removes: the flag, then every field key.
QStringList channelKeys(const GatewayChannelSpec &channel);

enum class Tone { green, amber, grey };

// The tone of a channel's status dot and its status text.
Tone channelTone(const GatewayChannelSpec &channel, const std::optional<GatewayStatePayload> &gateway,
                 const Values &values);
QString channelStatus(const GatewayChannelSpec &channel, const std::optional<GatewayStatePayload> &gateway,
                      const Values &values);

// Platforms the core reports that have no card, in ascending order.
QStringList unlistedPlatforms(const std::optional<GatewayStatePayload> &gateway);
// Whether the core reports the platform connected or ready.
bool platformUp(const std::optional<GatewayStatePayload> &gateway, const QString &id);

// The header: whether the gateway is live, and whether pushes are on.
bool gatewayLive(const std::optional<GatewayStatePayload> &gateway);
bool pushesOn(const std::optional<GatewayStatePayload> &gateway);

} // namespace GatewayRules

} // namespace quorvanta
