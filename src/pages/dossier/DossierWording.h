#pragma once

// The dossier page's texts: stage names, run labels, price sentences, audit and export lines, the verdict's
// lines and the stage list's glyphs. Pure functions of wire values; no widget here.

#include "app/kit/Theme.h"

#include <model/PortfolioOverview.h>
#include <model/ResearchListResponse.h>

#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace quorvanta {

// The nine research stages as (key, label) pairs, in stage order ("mandate", "1 · Mandate & Identity").
const QList<std::pair<QString, QString>> &dossierStageLabels();

// The stage's name without its number ("Mandate & Identity"); a key with no label comes back unchanged.
QString stageDisplayName(const QString &stageKey);
// "Stopped at <stage> — idle <duration>" when paused, else "Not started".
QString stoppedRunLabel(double idleSeconds, bool paused, const QString &stageKey);
// The working line of an active run.
QString runningStatusText(bool waiting, const QString &stageKey, int turns);
QString priceSourceLabel(const std::optional<QString> &priceSource);
std::optional<QString> pricePositionSentence(const EnrichedHolding &holding, const PriceLevels &levels);
QString extremesBasisSentence(const PriceLevels &levels);
QString auditModelLabel(const ResearchAuditResponse &audit);
// Stage key → stage (the first of a repeated key stays).
QHash<QString, ResearchStage> stagesByKey(const QList<ResearchStage> &stages);
// Stage key → status, "pending" for an absent status (the first of a repeated key stays).
QHash<QString, QString> stageStatusByKey(const QList<ResearchStage> &stages);
QString coverageHelpText(const std::optional<ResearchStage> &stage);

// ---- the dossier as a whole ------------------------------------------------------------------------------
// The subject a dossier reply belongs to (the dossier's, else the reply's), when it names one.
std::optional<QString> detailSubject(const ResearchListResponse &detail);
// A frozen payload, or a dossier whose status is "invalidated".
bool dossierFrozen(const std::optional<ResearchListResponse> &detail);
// The decision brief counts as filed: overridden, or a non-blank edge sentence and three distinct non-blank
// falsifiers.
bool briefFiled(const DecisionBrief &brief);
// The three callouts; each is present only under its condition.
std::optional<QString> fastKillText(const ResearchListResponse &detail);
bool briefMissing(const ResearchListResponse &detail);
bool litePath(const ResearchListResponse &detail);
QString supplyDataLabel(qsizetype pending);

// ---- position ------------------------------------------------------------------------------------------------
// The first holding whose symbol, upper-cased, is the subject upper-cased.
std::optional<EnrichedHolding> matchedHolding(const std::optional<PortfolioOverview> &overview, const QString &subject);
struct PriceZone
{
    QString zone;     // "below the bear case", …
    QString relation; // "below the dossier's whole range", …
};
PriceZone priceZone(double value, double bear, double base, double bull);
QString signedPercent1(double value); // "%+.1f%%"
QString signedPercent2(double value); // "%+.2f%%"
QString noHistoryNote(const std::optional<PriceLevels> &levels100);

// ---- valuation blocks ----------------------------------------------------------------------------------------
QString screenTitle(const QString &key);
struct ScreenFigure
{
    QString text;
    bool abstained = false; // the reason (or "abstained") in the warning colour
};
ScreenFigure screenFigure(const ValuationResponse::Screen &screen);

// ---- export ------------------------------------------------------------------------------------------------
QString exportFileName(const std::optional<QString> &path);
QString exportSizeText(qint64 bytes);
QString exportFailureText(const ResearchReportResponse &reply);
struct DeliveryLine
{
    bool delivered = false;
    QString text;
};
// The delivery line of a reply built with `deliverRequested`; none when there is nothing to say.
std::optional<DeliveryLine> deliveryLine(const ResearchReportResponse &reply, bool deliverRequested);

// ---- audit -----------------------------------------------------------------------------------------------
ThemeColor auditSeverityColour(const QString &severity);
QString auditCategoryLabel(const QString &category);
std::optional<QString> auditDroppedLine(const std::optional<qint64> &dropped);
QString auditFailureText(const ResearchAuditResponse &audit);

// ---- verdict -----------------------------------------------------------------------------------------------
std::optional<QString> weightsLine(const ConvictionScorecard &conviction);
QString hardFlagLine(const ConvictionScorecard::HardFlag &flag);
struct QualityChipText
{
    QString figures; // "6.3 financials − 0.4 news"
    QString rows;    // "2 news rows"
};
std::optional<QualityChipText> qualityChipText(const std::optional<QualityBreakdown> &breakdown);

// ---- stage list ----------------------------------------------------------------------------------------------
struct StatusGlyph
{
    QString symbol;
    ThemeColor colour;
    QString accessibleName;
};
StatusGlyph stageStatusGlyph(const QString &status);
QString coverageText(double coverage);
QString coverageAccessibleName(double coverage);
// Findings worth handing to the renderer: present, not empty and not exactly "{}".
bool hasFindings(const std::optional<ResearchStage> &stage);

} // namespace quorvanta
