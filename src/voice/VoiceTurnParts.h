#pragma once

#include "model/JsonReader.h"

#include <QMap>
#include <QString>

#include <optional>

namespace quorvanta {

// How risky a client action is; the core's view is read, but the catalogue alone decides.
enum class VoiceRiskClass { none, network, costly, durable, destructive };

namespace VoiceRiskClasses {
QString rawValue(VoiceRiskClass risk);
std::optional<VoiceRiskClass> fromRaw(const QString &raw);
} // namespace VoiceRiskClasses

// The parts of a voice turn's reply. Decoding is strict: a wrong JSON type, a missing required key or an
// unknown enumeration text makes the whole reply undecodable (a data point's value is the one lenient read).
struct VoiceCitation
{
    std::optional<qint64> receiptId;
    std::optional<QString> url;
    std::optional<QString> title;

    static VoiceCitation fromJson(const JsonReader &r);
    bool operator==(const VoiceCitation &) const = default;
};

struct VoiceJobReceipt
{
    std::optional<QString> jobId;
    std::optional<QString> subject;
    std::optional<QString> status;

    static VoiceJobReceipt fromJson(const JsonReader &r);
    bool operator==(const VoiceJobReceipt &) const = default;
};

struct VoiceDataPoint
{
    enum class Freshness { realtime, delayed, lastClose, cached, stale, unavailable };

    std::optional<QString> field;
    std::optional<QString> value;
    std::optional<QString> unit;
    std::optional<QString> subject;
    std::optional<QString> asOf;
    std::optional<QString> source;
    std::optional<Freshness> freshness;
    std::optional<QString> receiptId;

    // The text a numeric value becomes: rounded to two decimals (halves away from zero), trailing zeros and a
    // bare point dropped ("12.5", "0.13", "100", "-3").
    static QString numberText(double x);
    static std::optional<Freshness> freshnessFromRaw(const QString &raw);

    static VoiceDataPoint fromJson(const JsonReader &r);
    bool operator==(const VoiceDataPoint &) const = default;
};

struct VoiceClientAction
{
    QString actionId;
    QString callId;
    std::optional<QString> contextRevision;
    std::optional<QMap<QString, QString>> arguments;
    std::optional<VoiceRiskClass> riskClass;
    std::optional<bool> requiresConfirmation;
    std::optional<QString> reason;

    // An argument, or the empty text when it is absent.
    QString argument(const QString &key) const;

    static VoiceClientAction fromJson(const JsonReader &r);
    bool operator==(const VoiceClientAction &) const = default;
};

struct VoiceTurnPolicy
{
    std::optional<bool> researchOnly;
    std::optional<bool> commercialContent;
    std::optional<bool> transactionCapability;

    static VoiceTurnPolicy fromJson(const JsonReader &r);
    bool operator==(const VoiceTurnPolicy &) const = default;
};

} // namespace quorvanta
