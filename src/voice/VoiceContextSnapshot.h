#pragma once

#include "model/JsonWriter.h"

#include <QMap>
#include <QString>
#include <QStringList>

namespace quorvanta {

// What is on screen, sent with every voice turn as "client_context". Every key is always written.
struct VoiceContextSnapshot
{
    qint64 schemaVersion = 1;
    QString contextRevision;
    QString generatedAt;
    QString client;
    QString appVersion;
    QString currentSurface;
    QString focusedEntity;
    QMap<QString, qint64> portfolioSummary;
    QMap<QString, QString> operatorLens;
    QMap<QString, QString> researchState;
    QStringList pendingInputs;
    QMap<QString, QString> providerCapability;
    QMap<QString, QString> conversationSummary;
    QStringList activeJobs;
    QStringList allowedActionIds;
    QStringList warnings;

    void toJson(JsonObjectWriter &w) const;

    bool operator==(const VoiceContextSnapshot &) const = default;
};

} // namespace quorvanta
