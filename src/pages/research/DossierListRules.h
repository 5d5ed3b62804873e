#pragma once

// The dossier list's rules: the table of research stages, the status a card reports for each stage, the
// status pill, the Inputs tile and which state the list area shows.

#include "app/kit/StageRail.h"
#include "model/ResearchStage.h"

#include <QList>
#include <QString>

#include <optional>

namespace quorvanta::DossierListRules {

// The nine research stages in order, from "1 · Mandate & Identity" to "9 · Synthesis & Verdict".
const QList<StageRail::Label> &stageLabels();

// The key a dossier is at: its cursor, or "mandate" when absent.
QString cursorOf(const ResearchDossier &dossier);
// The status a card reports for a stage key: every stage complete for a complete dossier; otherwise the
// stages before the cursor complete and the rest pending (a key or cursor outside the table: pending).
QString cardStatus(const ResearchDossier &dossier, const QString &key);

struct Pill
{
    bool complete = false; // positive dot; else warning dot
    QString text;          // "complete" or "at <cursor>"
    bool operator==(const Pill &) const = default;
};
Pill pillFor(const ResearchDossier &dossier);

// "Inputs (3)" / "Inputs", and the accessible name "Research inputs, 3 pending" / "Research inputs".
QString inputsTileText(qsizetype pending);
QString inputsTileAccessibleName(qsizetype pending);

enum class Area { loading, error, cards, empty };
Area areaFor(bool haveResponse, qsizetype dossierCount, bool haveError);

} // namespace quorvanta::DossierListRules
