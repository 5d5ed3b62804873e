#pragma once

// The research input card's rules: checking an answer and building its body, the receipt texts and the
// size label of a chosen file.

#include "app/kit/PickedUpload.h"
#include "model/ResearchInputsResponse.h"

#include <QDateTime>
#include <QTimeZone>

#include <expected>
#include <optional>

namespace quorvanta::InputCardRules {

struct Answer
{
    QString kind;        // the request's kind: "value" is a typed value, anything else a document
    QString valueText;
    bool pasteMode = true;
    QString pastedText;
    std::optional<PickedUpload> picked;
    QString sourceLabel;
    QDateTime asOf;
};

// The body of a typed value, a pasted document or a chosen file, or the message of the first failed check
// (source label, then the value or the document). A value that is not a finite number is refused.
std::expected<ResearchInputSubmit, QString> buildSubmit(qint64 inputId, const Answer &answer, const QTimeZone &zone);
ResearchInputSubmit skipBody(qint64 inputId);

// "1023 B", "1 KB", "1.0 MB".
QString sizeLabel(qint64 bytes);

struct Receipt
{
    QString headline;
    std::optional<QString> stale;
    std::optional<QString> provenance;
    std::optional<QString> note;
    bool operator==(const Receipt &) const = default;
};
Receipt receiptFor(const ResearchInputResolution &resolution);

// "typed value" or "document"; "accepts: a · b" or nothing.
QString kindText(const QString &kind);
std::optional<QString> acceptsText(const QStringList &accepts);

} // namespace quorvanta::InputCardRules
