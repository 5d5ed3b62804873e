#pragma once

#include "voice/VoiceTurnParts.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace quorvanta {

// The fixed catalogue of actions the core may ask the application to run from a voice turn. Nothing outside
// it runs; its own risk and confirmation columns decide, whatever the core says of an action.
namespace VoiceActionCatalog {

struct Descriptor
{
    QString id;
    VoiceRiskClass risk = VoiceRiskClass::none;
    bool requiresConfirmation = false;

    bool operator==(const Descriptor &) const = default;
};

// The fourteen rows in table order.
const QList<Descriptor> &all();
std::optional<Descriptor> descriptor(const QString &actionId);
// The text of the confirmation card: what the action will do, and only that.
QString consequences(const QString &actionId, const QMap<QString, QString> &arguments);

} // namespace VoiceActionCatalog

} // namespace quorvanta
