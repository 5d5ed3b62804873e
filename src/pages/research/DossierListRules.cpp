/*
 * Turns a dossier's status and cursor into what the list shows: a state for each stage, the pill's
 * text, the Inputs tile's texts and the state of the list area. The functions hold no changing
 * state. Progress is judged by position in the stage table, so the order of its entries matters as
 * much as their keys.
 */
#include "pages/research/DossierListRules.h"
#include "core/PrintfText.h"

namespace quorvanta::DossierListRules {

namespace {
const QString kComplete = QStringLiteral("complete");
const QString kPending = QStringLiteral("pending");
const QString kMandate = QStringLiteral("mandate");

// Returns -1 for a key that is not in the table; cardStatus checks for it before comparing
// positions.
int positionOf(const QString &key)
{
    const auto &labels = stageLabels();
    for (int i = 0; i < labels.size(); ++i) {
        if (labels[i].key == key)
            return i;
    }
    return -1;
}
} // namespace

const QList<StageRail::Label> &stageLabels()
{
    // Built on the first call and kept, so the returned reference stays valid for callers.
    static const QList<StageRail::Label> labels{
        {QStringLiteral("mandate"), QStringLiteral("1 · Mandate & Identity")},
        {QStringLiteral("industry"), QStringLiteral("2 · Industry & Position")},
        {QStringLiteral("moat"), QStringLiteral("3 · Moat & Durability")},
        {QStringLiteral("financials"), QStringLiteral("4 · Financial Quality")},
        {QStringLiteral("management"), QStringLiteral("5 · Management & Governance")},
        {QStringLiteral("valuation"), QStringLiteral("6 · Valuation")},
        {QStringLiteral("premortem"), QStringLiteral("7 · Pre-mortem & Risks")},
        {QStringLiteral("catalysts"), QStringLiteral("8 · Catalysts & Monitorables")},
        {QStringLiteral("synthesis"), QStringLiteral("9 · Synthesis & Verdict")},
    };
    return labels;
}

QString cursorOf(const ResearchDossier &dossier)
{
    return dossier.stage_cursor.value_or(kMandate);
}

// With the cursor at "moat", position 2, "mandate" and "industry" are complete, while "moat"
// itself and all later stages are pending.
QString cardStatus(const ResearchDossier &dossier, const QString &key)
{
    if (dossier.status == kComplete)
        return kComplete;
    const int position = positionOf(key);
    // Without this check, -1 would count as before the cursor and an unknown key would show as
    // complete.
    if (position < 0)
        return kPending;
    const int cursor = positionOf(cursorOf(dossier));
    if (cursor < 0)
        return kPending;
    return position < cursor ? kComplete : kPending;
}

Pill pillFor(const ResearchDossier &dossier)
{
    if (dossier.status == kComplete)
        return {true, kComplete};
    return {false, QStringLiteral("at ") + cursorOf(dossier)};
}

QString inputsTileText(qsizetype pending)
{
    // The cast makes the argument match %lld whatever type qsizetype is on the platform.
    return pending > 0 ? printfText("Inputs (%lld)", qlonglong(pending)) : QStringLiteral("Inputs");
}

QString inputsTileAccessibleName(qsizetype pending)
{
    return pending > 0 ? printfText("Research inputs, %lld pending", qlonglong(pending))
                       : QStringLiteral("Research inputs");
}

// Cards win over an error: with 5 dossiers and a failed request the cards stay up, and the error
// takes the area only when there are none.
Area areaFor(bool haveResponse, qsizetype dossierCount, bool haveError)
{
    if (!haveResponse && !haveError)
        return Area::loading;
    if (dossierCount > 0)
        return Area::cards;
    if (haveError)
        return Area::error;
    return Area::empty;
}

} // namespace quorvanta::DossierListRules
