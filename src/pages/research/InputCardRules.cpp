/*
 * Turns the answer on a research input card into a request body and the reply into receipt texts.
 * buildSubmit checks the source label first, then takes one of three routes: a typed value, pasted
 * text or a picked file. It returns either a complete body or the message of the check that
 * failed, so the caller never gets a half-filled body. The functions keep no state and touch no
 * widgets.
 */
#include "pages/research/InputCardRules.h"

#include "pages/research/NumberText.h"

#include <cmath>
#include "core/PrintfText.h"

namespace quorvanta::InputCardRules {

namespace {
// Takes the text from the same table as the errors of a resolution, so a check made here reads
// like a refusal in a reply.
QString codeText(const char *code)
{
    return ResearchInputResolution::errorMessage(QString::fromLatin1(code), std::nullopt);
}
} // namespace

std::expected<ResearchInputSubmit, QString> buildSubmit(qint64 inputId, const Answer &answer, const QTimeZone &zone)
{
    const QString label = answer.sourceLabel.trimmed();
    if (label.isEmpty())
        return std::unexpected(codeText("source_label_required"));
    ResearchInputSubmit body;
    body.input_id = inputId;
    // The kind is tested before pasteMode, so a typed value ignores the paste switch, which is on
    // by default.
    if (answer.kind == QLatin1String("value")) {
        const std::optional<double> value = NumberText::parseWithoutCommas(answer.valueText);
        if (!value)
            return std::unexpected(codeText("value_must_be_numeric"));
        // Words such as "inf" and "nan" parse as numbers, and "1e999" overflows to infinity, so
        // finiteness needs its own check and message.
        if (!std::isfinite(*value))
            return std::unexpected(codeText("value_must_be_finite"));
        body.mode = QStringLiteral("value");
        body.value = *value;
    } else if (answer.pasteMode) {
        if (answer.pastedText.trimmed().isEmpty())
            return std::unexpected(codeText("upload_empty"));
        body.mode = QStringLiteral("upload");
        // Trimming serves the emptiness check alone; the text is sent as it was pasted.
        body.text = answer.pastedText;
    } else {
        if (!answer.picked)
            return std::unexpected(codeText("upload_content_required"));
        body.mode = QStringLiteral("upload");
        body.content_base64 = answer.picked->base64;
        body.filename = answer.picked->filename;
    }
    body.as_of = isoTimestampFormatter(answer.asOf, zone);
    body.source_label = label;
    return body;
}

ResearchInputSubmit skipBody(qint64 inputId)
{
    ResearchInputSubmit body;
    body.input_id = inputId;
    body.mode = QStringLiteral("skip");
    return body;
}

// The unit is chosen before rounding: 1536 bytes give "2 KB", and 1048575 bytes are still below
// the megabyte limit and give "1024 KB".
QString sizeLabel(qint64 bytes)
{
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" B");
    if (bytes < 1048576)
        return printfText("%.0f KB", double(bytes) / 1024.0);
    return printfText("%.1f MB", double(bytes) / 1048576.0);
}

// Any status other than "skipped" is reported as saved.
Receipt receiptFor(const ResearchInputResolution &r)
{
    Receipt receipt;
    if (r.status == QLatin1String("skipped")) {
        receipt.headline = QStringLiteral("Skipped — the stage reports unknown rather than guessing.");
    } else {
        receipt.headline = QStringLiteral("Saved — receipt ") + (r.fetchId ? QString::number(*r.fetchId) : QString())
            + QStringLiteral(" is kind=") + r.kind.value_or(QStringLiteral("user_supplied")) + QStringLiteral(" forever.");
    }
    if (r.stale.value_or(false)) {
        // A stale reply without an age falls back to "24+"; an age of 30.4 reads "30h".
        const QString hours = r.ageHours ? printfText("%.0f", *r.ageHours) : QStringLiteral("24+");
        receipt.stale = QStringLiteral("STALE: this price is ") + hours
            + QStringLiteral("h old — beyond the 24h window. Verdicts built on it say so.");
    }
    // An empty text is treated like a missing one, so the receipt carries no blank line.
    if (r.provenanceNote && !r.provenanceNote->isEmpty())
        receipt.provenance = r.provenanceNote;
    if (r.note && !r.note->isEmpty())
        receipt.note = r.note;
    return receipt;
}

QString kindText(const QString &kind)
{
    return kind == QLatin1String("value") ? QStringLiteral("typed value") : QStringLiteral("document");
}

std::optional<QString> acceptsText(const QStringList &accepts)
{
    if (accepts.isEmpty())
        return std::nullopt;
    return QStringLiteral("accepts: ") + accepts.join(QStringLiteral(" · "));
}

} // namespace quorvanta::InputCardRules
