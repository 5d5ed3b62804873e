/*
 * Decodes the core's data requests and its verdicts on submitted answers, and encodes the answer
 * that goes out in between. Requests arrive as a list in a ResearchInputsResponse; an answer names
 * its request through input_id, and its as_of text can come from isoTimestampFormatter. The reply
 * is read into a ResearchInputResolution, whose code and detail errorMessage turns into one
 * sentence for display. No state changes between calls, so the steps are linked only by the values
 * passed along.
 */
#include "model/ResearchInputsResponse.h"

#include <QHash>
#include <QLocale>

#include <cstdlib>

using namespace Qt::StringLiterals;

namespace quorvanta {

// The fallbacks for absent keys repeat the member initialisers in the struct (id 0, kind "value",
// status "pending"), so change both places together; otherwise a default-constructed request and
// one decoded from a sparse object would differ.
ResearchInput ResearchInput::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    ResearchInput r;
    r.id = o.value<qint64>("id"_L1, 0);
    r.dossierId = o.optional<qint64>("dossier_id"_L1);
    r.subject = o.value<QString>("subject"_L1, {});
    r.kind = o.value<QString>("kind"_L1, u"value"_s);
    r.field = o.value<QString>("field"_L1, {});
    r.prompt = o.value<QString>("prompt"_L1, {});
    r.accepts = o.value<QStringList>("accepts"_L1, {});
    r.status = o.value<QString>("status"_L1, u"pending"_s);
    // Kept optional so that an answered figure of 0 stays distinct from a request that has no
    // figure yet.
    r.value = o.optional<double>("value"_L1);
    r.valueText = o.optional<QString>("value_text"_L1);
    r.sourceLabel = o.optional<QString>("source_label"_L1);
    r.asOf = o.optional<QString>("as_of"_L1);
    r.asOfTs = o.optional<double>("as_of_ts"_L1);
    r.fetchId = o.optional<qint64>("fetch_id"_L1);
    r.note = o.optional<QString>("note"_L1);
    r.createdTs = o.optional<double>("created_ts"_L1);
    r.resolvedTs = o.optional<double>("resolved_ts"_L1);
    return r;
}

ResearchInputsResponse ResearchInputsResponse::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    ResearchInputsResponse r;
    // A reply without "ok" counts as a failure, and its input list may still be filled.
    r.ok = o.value<bool>("ok"_L1, false);
    r.inputs = o.value<QList<ResearchInput>>("inputs"_L1, {});
    return r;
}

// Hands over the fields whatever the mode is, including optionals that are unset; nothing here
// checks that a "value" answer has a value or that an "upload" has content, so the caller must
// fill the fields that fit the mode.
void ResearchInputSubmit::toJson(JsonObjectWriter &writer) const
{
    writer.put("input_id"_L1, input_id);
    writer.put("mode"_L1, mode);
    writer.put("value"_L1, value);
    writer.put("as_of"_L1, as_of);
    writer.put("source_label"_L1, source_label);
    writer.put("text"_L1, text);
    writer.put("content_base64"_L1, content_base64);
    writer.put("filename"_L1, filename);
}

// One decoder serves acceptance and rejection: apart from "ok", which falls back to false, the
// fields stay optional, so a short rejection body leaves them unset instead of filling in made-up
// values.
ResearchInputResolution ResearchInputResolution::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    ResearchInputResolution r;
    r.ok = o.value<bool>("ok"_L1, false);
    r.errorCode = o.optional<QString>("error_code"_L1);
    r.detail = o.optional<QString>("detail"_L1);
    r.inputId = o.optional<qint64>("input_id"_L1);
    r.status = o.optional<QString>("status"_L1);
    r.mode = o.optional<QString>("mode"_L1);
    r.field = o.optional<QString>("field"_L1);
    r.value = o.optional<double>("value"_L1);
    r.asOf = o.optional<QString>("as_of"_L1);
    r.sourceLabel = o.optional<QString>("source_label"_L1);
    r.kind = o.optional<QString>("kind"_L1);
    r.fetchId = o.optional<qint64>("fetch_id"_L1);
    r.stale = o.optional<bool>("stale"_L1);
    r.ageHours = o.optional<double>("age_hours"_L1);
    r.sha256 = o.optional<QString>("sha256"_L1);
    r.textChars = o.optional<qint64>("text_chars"_L1);
    r.provenanceNote = o.optional<QString>("provenance_note"_L1);
    r.note = o.optional<QString>("note"_L1);
    return r;
}

// Tries the most specific source first. A known code wins even when a detail is present, so
// "upload_empty" with any detail gives the fixed sentence; an unknown code with a detail gives the
// detail unchanged.
QString ResearchInputResolution::errorMessage(const std::optional<QString> &code, const std::optional<QString> &detail)
{
    // Built once, on the first call, and only read afterwards. The keys must match the core's
    // codes exactly, including case; a code missing here falls through to the detail or the
    // generic sentence.
    static const QHash<QString, QString> known = {
        {u"as_of_required"_s, u"A timestamp is required — a value without one is never accepted."_s},
        {u"source_label_required"_s, u"A source label is required — name the document or page the figure comes from."_s},
        {u"value_must_be_numeric"_s, u"The value must be a number."_s},
        {u"value_must_be_finite"_s, u"The value must be a finite number."_s},
        {u"price_must_be_positive"_s, u"A price must be greater than zero."_s},
        {u"input_not_found"_s, u"This request no longer exists — it may have been resolved elsewhere."_s},
        {u"input_already_resolved"_s, u"This request was already resolved."_s},
        {u"invalid_input_mode"_s, u"The core did not accept this answer mode."_s},
        {u"dossier_not_found"_s, u"The dossier for this request no longer exists."_s},
        {u"pdf_parse_failed"_s, u"The PDF could not be read."_s},
        {u"pdf_no_extractable_text"_s, u"No text layer found in the PDF — scanned documents are out of scope (no OCR)."_s},
        {u"pypdf_missing"_s, u"PDF support (pypdf) is missing from the local runtime."_s},
        {u"binary_not_supported"_s, u"Only PDFs and UTF-8 text/CSV are accepted."_s},
        {u"invalid_base64"_s, u"The file content could not be read."_s},
        {u"upload_empty"_s, u"The upload is empty."_s},
        {u"upload_content_required"_s, u"Upload a file or paste text."_s},
    };
    if (code) {
        const auto it = known.constFind(*code);
        if (it != known.constEnd())
            return it.value();
    }
    if (detail)
        return *detail;
    // This check must precede the last return, which dereferences the code.
    if (!code)
        return u"The core rejected the input."_s;
    return u"The core rejected the input ("_s + *code + u")."_s;
}

QString isoTimestampFormatter(const QDateTime &time, const QTimeZone &zone)
{
    const QDateTime local = time.toTimeZone(zone);
    // The C locale keeps the digits and separators independent of the user's language settings,
    // and the quoted T is copied literally.
    QString text = QLocale::c().toString(local, u"yyyy-MM-dd'T'HH:mm:ss"_s);
    // The offset is looked up for this instant, not for the zone in general, so daylight saving
    // counts: Europe/Berlin gives 3600 seconds in January and 7200 in July.
    const int offset = zone.offsetFromUtc(time);
    if (offset == 0)
        return text + QLatin1Char('Z');
    // The sign is dropped here and written separately, so that division and remainder work on a
    // non-negative number. An offset of -12600 seconds becomes 210 minutes, then "-", 210 / 60 = 3
    // and 210 % 60 = 30, giving "-03:30".
    const int minutes = std::abs(offset) / 60;
    text += offset < 0 ? QLatin1Char('-') : QLatin1Char('+');
    text += QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
    return text;
}

} // namespace quorvanta
