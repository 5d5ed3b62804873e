#pragma once

// Research inputs: the core's requests for a figure or document it cannot source itself, the user's
// answer to one, and the core's verdict on that answer.

#include "model/JsonReader.h"
#include "model/JsonWriter.h"

#include <QDateTime>
#include <QTimeZone>

#include <optional>

namespace quorvanta {

// One data request of the core that holds up a dossier. A request of kind "value" asks for a number,
// any other kind for a document.
struct ResearchInput
{
    qint64 id = 0;
    std::optional<qint64> dossierId;
    QString subject;
    QString kind = QStringLiteral("value");
    QString field;
    QString prompt;
    QStringList accepts;
    QString status = QStringLiteral("pending");
    std::optional<double> value;
    std::optional<QString> valueText;
    std::optional<QString> sourceLabel;
    std::optional<QString> asOf;
    std::optional<double> asOfTs;
    std::optional<qint64> fetchId;
    std::optional<QString> note;
    std::optional<double> createdTs;
    std::optional<double> resolvedTs;

    static ResearchInput fromJson(const JsonReader &reader);
    bool operator==(const ResearchInput &) const = default;
};

struct ResearchInputsResponse
{
    bool ok = false;
    QList<ResearchInput> inputs;

    static ResearchInputsResponse fromJson(const JsonReader &reader);
    bool operator==(const ResearchInputsResponse &) const = default;
};

// The answer to one research input: a typed value, a pasted or uploaded document, or a skip.
struct ResearchInputSubmit
{
    qint64 input_id = 0;
    QString mode; // "value", "upload" or "skip"
    std::optional<double> value;
    std::optional<QString> as_of;
    std::optional<QString> source_label;
    std::optional<QString> text;
    std::optional<QString> content_base64;
    std::optional<QString> filename;

    void toJson(JsonObjectWriter &writer) const;
    bool operator==(const ResearchInputSubmit &) const = default;
};

// The core's verdict on a submitted answer; a 400 reply carries the same body with "ok" false.
struct ResearchInputResolution
{
    bool ok = false;
    std::optional<QString> errorCode;
    std::optional<QString> detail;
    std::optional<qint64> inputId;
    std::optional<QString> status;
    std::optional<QString> mode;
    std::optional<QString> field;
    std::optional<double> value;
    std::optional<QString> asOf;
    std::optional<QString> sourceLabel;
    std::optional<QString> kind;
    std::optional<qint64> fetchId;
    std::optional<bool> stale;
    std::optional<double> ageHours;
    std::optional<QString> sha256;
    std::optional<qint64> textChars;
    std::optional<QString> provenanceNote;
    std::optional<QString> note;

    static ResearchInputResolution fromJson(const JsonReader &reader);
    bool operator==(const ResearchInputResolution &) const = default;

    // The sentence shown for a rejection: the fixed text of a known code, else the core's detail, else a
    // generic sentence naming the code.
    static QString errorMessage(const std::optional<QString> &code, const std::optional<QString> &detail);
};

// The as-of stamp of an answer: "yyyy-MM-dd'T'HH:mm:ss" in the given zone, then "+hh:mm"/"-hh:mm", or "Z"
// when the zone's offset at that instant is zero.
QString isoTimestampFormatter(const QDateTime &time, const QTimeZone &zone);

} // namespace quorvanta
