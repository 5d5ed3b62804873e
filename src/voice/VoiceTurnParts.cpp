/*
 * Decodes the JSON parts of a voice turn's reply into plain value structs. Each fromJson opens its
 * reader as an object and picks out the keys it knows by name. Enumeration texts go through
 * lookups that give none for an unknown text, and the decoders turn that into a failure at the
 * key's own path. Numeric data values pass through numberText, so the structs hold them as text
 * ready to show.
 */
#include "voice/VoiceTurnParts.h"
#include "core/PrintfText.h"

#include <cmath>
#include <limits>

namespace quorvanta {

namespace {

// The view does not copy the key, so pass only text that outlives it, such as a literal.
QLatin1StringView latin(const char *key)
{
    return QLatin1StringView(key);
}

} // namespace

QString VoiceRiskClasses::rawValue(VoiceRiskClass risk)
{
    switch (risk) {
    case VoiceRiskClass::none: return QStringLiteral("none");
    case VoiceRiskClass::network: return QStringLiteral("network");
    case VoiceRiskClass::costly: return QStringLiteral("costly");
    case VoiceRiskClass::durable: return QStringLiteral("durable");
    case VoiceRiskClass::destructive: return QStringLiteral("destructive");
    }
    return {};
}

std::optional<VoiceRiskClass> VoiceRiskClasses::fromRaw(const QString &raw)
{
    // Searching through rawValue keeps each spelling in one place, but a new class must also be
    // added to this list or its text stays unknown.
    for (auto risk : {VoiceRiskClass::none, VoiceRiskClass::network, VoiceRiskClass::costly,
                      VoiceRiskClass::durable, VoiceRiskClass::destructive}) {
        if (rawValue(risk) == raw)
            return risk;
    }
    return std::nullopt;
}

VoiceCitation VoiceCitation::fromJson(const JsonReader &r)
{
    const auto o = r.object();
    // The values fill the struct by position, so their order must follow the field declarations;
    // swapping the two texts would still compile.
    return {o.optional<qint64>(latin("receipt_id")), o.optional<QString>(latin("url")), o.optional<QString>(latin("title"))};
}

VoiceJobReceipt VoiceJobReceipt::fromJson(const JsonReader &r)
{
    const auto o = r.object();
    return {o.optional<QString>(latin("job_id")), o.optional<QString>(latin("subject")), o.optional<QString>(latin("status"))};
}

QString VoiceDataPoint::numberText(double x)
{
    // Handled first because the whole-number test below would let an infinity through to the
    // formatting.
    if (!std::isfinite(x))
        return std::isnan(x) ? QStringLiteral("NaN") : (x > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity"));
    // For example, 0.125 becomes 12.5, rounds to 13 and ends as 0.13.
    const double r = std::round(x * 100.0) / 100.0;
    if (r == std::trunc(r)) {
        // Whole values beyond 64 bits keep their digits through the %.0f form.
        constexpr double limit = 9223372036854775807.0;
        // As a double the limit is 2^63, one more than qint64 can hold, hence the strict upper
        // test; -2^63 itself fits. The cast also turns a negative zero, as from -0.001, into a
        // plain "0".
        if (r >= -limit && r < limit)
            return QString::number(static_cast<qint64>(r));
        return printfText("%.0f", r);
    }
    QString text = printfText("%.2f", r);
    // Only fractions get here: 12.5 prints as "12.50" and loses one zero, while 100 has already
    // returned above.
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

std::optional<VoiceDataPoint::Freshness> VoiceDataPoint::freshnessFromRaw(const QString &raw)
{
    static const QList<std::pair<QString, Freshness>> table = {
        {QStringLiteral("realtime"), Freshness::realtime}, {QStringLiteral("delayed"), Freshness::delayed},
        {QStringLiteral("last_close"), Freshness::lastClose}, {QStringLiteral("cached"), Freshness::cached},
        {QStringLiteral("stale"), Freshness::stale}, {QStringLiteral("unavailable"), Freshness::unavailable},
    };
    for (const auto &[text, value] : table) {
        if (text == raw)
            return value;
    }
    return std::nullopt;
}

VoiceDataPoint VoiceDataPoint::fromJson(const JsonReader &r)
{
    const auto o = r.object();
    VoiceDataPoint out;
    out.field = o.optional<QString>(latin("field"));
    out.unit = o.optional<QString>(latin("unit"));
    out.subject = o.optional<QString>(latin("subject"));
    out.asOf = o.optional<QString>(latin("as_of"));
    out.source = o.optional<QString>(latin("source"));
    // A text here, whereas a citation's receipt_id is read as an integer.
    out.receiptId = o.optional<QString>(latin("receipt_id"));
    if (const auto raw = o.optional<QString>(latin("freshness"))) {
        out.freshness = freshnessFromRaw(*raw);
        // Without this check an unknown text would look the same as an absent key.
        if (!out.freshness) {
            const JsonPath step(&o.path(), latin("freshness"));
            JsonReader(o.raw().value(latin("freshness")), step).failMalformed(QStringLiteral("an unknown freshness"));
        }
    }
    // The value: a number becomes its text, a text stays, anything else leaves it absent.
    const QJsonValue value = o.raw().value(latin("value"));
    // The number 12.50 becomes "12.5", but the text "12.50" keeps its zero.
    if (value.isDouble())
        out.value = numberText(value.toDouble());
    else if (value.isString())
        out.value = value.toString();
    return out;
}

QString VoiceClientAction::argument(const QString &key) const
{
    // A missing map and a missing key give the same empty text; a caller that must tell them apart
    // has to look at the map itself.
    return arguments ? arguments->value(key) : QString();
}

VoiceClientAction VoiceClientAction::fromJson(const JsonReader &r)
{
    const auto o = r.object();
    VoiceClientAction out;
    // Only the two identifiers are required; the other keys may be absent.
    out.actionId = o.required<QString>(latin("action_id"));
    out.callId = o.required<QString>(latin("call_id"));
    out.contextRevision = o.optional<QString>(latin("context_revision"));
    out.arguments = o.optional<QMap<QString, QString>>(latin("arguments"));
    if (const auto raw = o.optional<QString>(latin("risk_class"))) {
        out.riskClass = VoiceRiskClasses::fromRaw(*raw);
        if (!out.riskClass) {
            const JsonPath step(&o.path(), latin("risk_class"));
            JsonReader(o.raw().value(latin("risk_class")), step).failMalformed(QStringLiteral("an unknown risk class"));
        }
    }
    out.requiresConfirmation = o.optional<bool>(latin("requires_confirmation"));
    out.reason = o.optional<QString>(latin("reason"));
    return out;
}

VoiceTurnPolicy VoiceTurnPolicy::fromJson(const JsonReader &r)
{
    const auto o = r.object();
    return {o.optional<bool>(latin("research_only")), o.optional<bool>(latin("commercial_content")),
            o.optional<bool>(latin("transaction_capability"))};
}

} // namespace quorvanta
