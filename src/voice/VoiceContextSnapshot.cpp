/*
 * Writes a context snapshot as JSON keys in a fixed order, turning its maps into nested objects.
 * Nothing is computed or cleaned on the way: the revision is written as the caller set it, and the
 * lists go out with the blanks and order that the digest ignores.
 */
#include "voice/VoiceContextSnapshot.h"

#include <QJsonObject>

namespace quorvanta {

namespace {

// Serves both the integer and the text maps, since QJsonObject takes either value type. An empty
// map gives an empty object, so its key is still written.
template<class V>
QJsonObject objectOf(const QMap<QString, V> &map)
{
    QJsonObject out;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        out.insert(it.key(), it.value());
    return out;
}

} // namespace

void VoiceContextSnapshot::toJson(JsonObjectWriter &w) const
{
    w.put(QLatin1StringView("schema_version"), schemaVersion);
    // The caller must have stored the revision by now; an unset one goes out as an empty string.
    w.put(QLatin1StringView("context_revision"), contextRevision);
    w.put(QLatin1StringView("generated_at"), generatedAt);
    w.put(QLatin1StringView("client"), client);
    w.put(QLatin1StringView("app_version"), appVersion);
    w.put(QLatin1StringView("current_surface"), currentSurface);
    w.put(QLatin1StringView("focused_entity"), focusedEntity);
    w.put(QLatin1StringView("portfolio_summary"), objectOf(portfolioSummary));
    w.put(QLatin1StringView("operator_lens"), objectOf(operatorLens));
    w.put(QLatin1StringView("research_state"), objectOf(researchState));
    w.put(QLatin1StringView("pending_inputs"), pendingInputs);
    w.put(QLatin1StringView("provider_capability"), objectOf(providerCapability));
    w.put(QLatin1StringView("conversation_summary"), objectOf(conversationSummary));
    w.put(QLatin1StringView("active_jobs"), activeJobs);
    w.put(QLatin1StringView("allowed_action_ids"), allowedActionIds);
    w.put(QLatin1StringView("warnings"), warnings);
}

} // namespace quorvanta
