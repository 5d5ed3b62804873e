/*
 * Holds the table that says which voice actions exist, how risky each one is and whether the user
 * must confirm it, together with the wording shown before confirming. The router looks up each
 * requested id with descriptor() and denies one that is not found. It then uses the risk to decide
 * whether an outdated screen matters, and puts the text of consequences() on the card when
 * confirmation is required.
 */
#include "voice/VoiceActionCatalog.h"

namespace quorvanta::VoiceActionCatalog {

const QList<Descriptor> &all()
{
    using R = VoiceRiskClass;
    // Built on the first call and kept for the life of the process. Any risk other than none makes
    // the router compare revisions; true in the last column makes it wait for a card. So
    // research_start runs without a card, but is refused when its revision is outdated. A new row
    // also needs a branch in the router's execute().
    static const QList<Descriptor> table = {
        {QStringLiteral("app_navigate"), R::none, false},
        {QStringLiteral("app_open_holding"), R::none, false},
        {QStringLiteral("app_open_dossier"), R::none, false},
        {QStringLiteral("app_apply_filter"), R::none, false},
        {QStringLiteral("research_open_result"), R::none, false},
        {QStringLiteral("research_start"), R::costly, false},
        {QStringLiteral("provider_recheck"), R::network, true},
        {QStringLiteral("portfolio_sync"), R::durable, true},
        {QStringLiteral("research_submit_brief"), R::durable, true},
        {QStringLiteral("research_submit_input"), R::durable, true},
        {QStringLiteral("research_restart"), R::destructive, true},
        {QStringLiteral("research_redo_stage"), R::destructive, true},
        {QStringLiteral("report_export"), R::durable, true},
        {QStringLiteral("chat_clear_history"), R::destructive, true},
    };
    return table;
}

std::optional<Descriptor> descriptor(const QString &actionId)
{
    for (const Descriptor &row : all()) {
        if (row.id == actionId)
            return row;
    }
    return std::nullopt;
}

QString consequences(const QString &actionId, const QMap<QString, QString> &arguments)
{
    const QString subject = arguments.contains(QStringLiteral("subject")) ? arguments.value(QStringLiteral("subject"))
                                                                          : QStringLiteral("the subject");
    const QString stage = arguments.value(QStringLiteral("stage"));
    if (actionId == QLatin1StringView("portfolio_sync"))
        return QStringLiteral("Reloads your holdings from the core. Nothing is sent to the broker and nothing is "
                              "changed there.");
    if (actionId == QLatin1StringView("provider_recheck"))
        return QStringLiteral("Re-probes the configured data provider. No credentials move; the capability cache "
                              "refreshes.");
    if (actionId == QLatin1StringView("research_restart"))
        return QStringLiteral("Restarts research for ") + subject
            + QStringLiteral(" from stage 1. Existing stage findings for the current revision are discarded.");
    // This text promises no re-run because execute() only opens the Research page for this action.
    // The two have to be changed together.
    if (actionId == QLatin1StringView("research_redo_stage"))
        return QStringLiteral("Opens the Research page, where you can re-run stage ") + stage + QStringLiteral(" for ")
            + subject + QStringLiteral(" from its dossier. Nothing is re-run yet.");
    if (actionId == QLatin1StringView("research_submit_brief"))
        return QStringLiteral("Opens the structured research brief for ") + subject
            + QStringLiteral(" for you to review and confirm.");
    if (actionId == QLatin1StringView("research_submit_input"))
        return QStringLiteral("Opens the pending research input form for ") + subject + QLatin1Char('.');
    if (actionId == QLatin1StringView("report_export"))
        return QStringLiteral("Opens the Research page, where the dossier's report page exports the PDF. Nothing "
                              "is written or sent yet.");
    if (actionId == QLatin1StringView("chat_clear_history"))
        return QStringLiteral("Deletes the durable chat transcript. Facts and research dossiers stay.");
    // Each row that requires confirmation has its own text above, so this serves a row newly
    // marked for confirmation that has none yet.
    return QStringLiteral("Confirms ") + actionId + QLatin1Char('.');
}

} // namespace quorvanta::VoiceActionCatalog
