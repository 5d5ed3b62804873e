#pragma once

// The bodies of the voice session calls: requests always write every key; replies read every key as
// optional (missing or null is absent, another JSON type fails the reply, unknown keys are ignored).

#include "model/JsonReader.h"
#include "model/JsonWriter.h"
#include "voice/ActionReceipt.h"
#include "voice/VoiceContextSnapshot.h"
#include "voice/VoiceTurnParts.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace quorvanta {

struct VoiceEmptyBody
{
    void toJson(JsonObjectWriter &) const {}
};

struct VoiceTurnRequest
{
    QString sessionId;
    QString turnId;
    QString transcript;
    QString contextRevision;
    VoiceContextSnapshot clientContext;
    QString locale;

    void toJson(JsonObjectWriter &w) const;
};

struct VoiceReceiptRequest
{
    QString sessionId;
    ActionReceipt receipt;
    void toJson(JsonObjectWriter &w) const;
};

struct VoiceAbortRequest
{
    QString sessionId;
    QString turnId;
    void toJson(JsonObjectWriter &w) const;
};

struct VoiceSessionEndRequest
{
    QString sessionId;
    void toJson(JsonObjectWriter &w) const;
};

struct VoiceSessionCreateResponse
{
    struct Transport
    {
        std::optional<QString> type;
        static Transport fromJson(const JsonReader &r);
    };
    struct Defaults
    {
        std::optional<QString> locale;
        static Defaults fromJson(const JsonReader &r);
    };

    std::optional<bool> ok;
    std::optional<QString> sessionId;
    std::optional<double> expiresAt;
    std::optional<Transport> transport;
    std::optional<qint64> voiceSchemaVersion;
    std::optional<Defaults> defaults;

    static VoiceSessionCreateResponse fromJson(const JsonReader &r);
};

// The core's answer to a turn, read strictly: any part of the wrong shape makes the whole reply undecodable.
struct VoiceTurnResponse
{
    std::optional<bool> ok;
    std::optional<QString> turnId;
    std::optional<QString> displayText;
    std::optional<QString> speechText;
    std::optional<QList<VoiceCitation>> citations;
    std::optional<QList<VoiceDataPoint>> dataPoints;
    std::optional<QList<VoiceClientAction>> clientActions;
    std::optional<QList<VoiceJobReceipt>> jobReceipts;
    std::optional<QStringList> warnings;
    std::optional<QString> exitReason;
    std::optional<VoiceTurnPolicy> policy;

    static VoiceTurnResponse fromJson(const JsonReader &r);
};

struct VoiceReceiptResponse
{
    struct Receipt
    {
        std::optional<QString> callId;
        std::optional<QString> actionId;
        std::optional<QString> status;
        static Receipt fromJson(const JsonReader &r);
    };
    std::optional<bool> ok;
    std::optional<Receipt> receipt;
    static VoiceReceiptResponse fromJson(const JsonReader &r);
};

struct VoiceAbortResponse
{
    std::optional<bool> ok;
    std::optional<bool> aborted;
    static VoiceAbortResponse fromJson(const JsonReader &r);
};

struct VoiceSessionEndResponse
{
    std::optional<bool> ok;
    std::optional<bool> ended;
    static VoiceSessionEndResponse fromJson(const JsonReader &r);
};

// The body of a refused voice call.
struct VoiceErrorBody
{
    std::optional<QString> error;
    std::optional<QString> detail;
    std::optional<QString> spoken;
    static VoiceErrorBody fromJson(const JsonReader &r);
};

} // namespace quorvanta
