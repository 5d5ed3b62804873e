#pragma once

// The display rules of the IPO pages: labels, dates, stage states, number formats, demand figures and evidence
// texts, as plain functions of the IPO wire types. No widget here; the views only lay these texts out.

#include "app/kit/Theme.h"

#include <ipo/IPOCandidate.h>
#include <ipo/IPODossierTypes.h>
#include <ipo/IPOOffering.h>
#include <ipo/IPOStateResponse.h>

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <optional>

namespace quorvanta::ipo {

// "—", the text of an absent value.
QString dash();

// Every "_" becomes a blank, then each word is capitalised ("price_band_fixed" → "Price Band Fixed").
QString humanised(const QString &key);

// ---- the list and discovery surface ----

// Board upper-cased, exchanges joined with "/", status humanised; the parts present and not empty, joined with
// " · ". The result may be empty.
QString listFactsLine(const std::optional<QString> &board, const QStringList &exchanges,
                      const std::optional<QString> &status);
// "Issue A → B · Listing C", "Issue A", "Listing C" or "Schedule not yet verified"; dates as received.
QString issueWindowText(const std::optional<QString> &open, const std::optional<QString> &close,
                        const std::optional<QString> &listing);
// An internet date-time with whole seconds and a zone, as "HH:mm" in `zone`; any other text as it came.
QString refreshTimeText(const QString &text, const QTimeZone &zone = QTimeZone::systemTimeZone());
// Whether a candidate row is followed by a divider: not when its identity is that of the list's last candidate.
bool candidateHasDivider(const IPOCandidate &candidate, const QList<IPOCandidate> &list);

// ---- the dossier page ----

// One row of the stage table: its key and its label.
struct StageLabel
{
    QString key;
    QString label;
};
// The nine stages, in order.
const QList<StageLabel> &stageTable();

// The dossier state when it belongs to `offeringID` (by its offering's id, else its dossier's offering id).
const IPOStateResponse *heldOffering(const std::optional<IPOStateResponse> &state, const QString &offeringID);

// The state without the time stamps of its offering and dossier record, which the dossier page never shows: a
// reload that brings only new stamps (the core stamps each read) shows nothing new.
IPOStateResponse withoutStamps(IPOStateResponse state);

// The title block's facts line: a part that is present but empty stays in the line.
QString dossierFactsLine(const std::optional<IPOOffering> &offering);

struct StageStatusStyle
{
    QString icon;
    ThemeColor color;
    bool operator==(const StageStatusStyle &) const = default;
};
StageStatusStyle stageStatusStyle(const std::optional<QString> &status);
bool isFiledStatus(const QString &status);
// Every filed entry counts, duplicates and stages outside the nine included.
int filedCount(const QList<IPOStage> &stages);
// The stage shown at tile `position` (1…9): by its key's alias, else the position-th stage, else none.
const IPOStage *stageAt(const QList<IPOStage> &stages, int position);
// The tile's status line: the status capitalised word by word ("_" kept), or "Pending" without a stage.
QString stageTileStatus(const IPOStage *stage);
// "1 of 9", "3 of 9 — Offer & proceeds", or an unknown cursor humanised.
QString stageProgressLabel(const std::optional<QString> &cursor);

ThemeColor verificationTone(const std::optional<QString> &status);
ThemeColor driverTone(const IPOEarningsDriver &driver);

// The value of a financial row: money in its currency when it names one (an empty one is INR), else two
// decimals and the scale.
QString ipoNumberText(const IPOFinancialRow &row);
// Floor–cap, else the final price, in the terms' currency; "—" without terms or prices.
QString priceBandText(const std::optional<IPOTerms> &terms);

// Why a run may not start now for `offeringID`, or none.
std::optional<QString> runBlockedText(bool mutationBusy, const std::optional<QString> &researchRunSubject,
                                      const std::optional<QString> &ipoRunOfferingID, const QString &offeringID);
// The run status line of a run of this page's offering.
QString runStatusText(bool waiting, const std::optional<QString> &cursor, int turns);

// A labelled tile: label and value.
struct MetricTileText
{
    QString label;
    QString value;
    bool operator==(const MetricTileText &) const = default;
};
// PRICE BAND … LISTING, then ISSUE SIZE … REGISTRAR.
QList<MetricTileText> priceAndDatesTiles(const IPOStateResponse &state);
QList<MetricTileText> issueTiles(const std::optional<IPOTerms> &terms);

struct FinancialCells
{
    QString metric;
    QString period;
    QString value;
    QString basis;
    QString status;
    ThemeColor statusTone;
    QString source; // the source cell's label: "—", "Open ↗" or "p.N ↗"
};
FinancialCells financialCells(const IPOFinancialRow &row);
// The first rows a table shows.
inline constexpr int kFinancialRowCap = 80;
// "Open ↗", "p.12 ↗", or "—" when the address is not a safe outside link.
QString sourceLinkLabel(const std::optional<QString> &url, const std::optional<qint64> &page);

struct ComparisonText
{
    QString metric;
    QString kind;
    QString periods;
    QString growth;
    std::optional<bool> growthPositive; // none: "not comparable"
};
ComparisonText comparisonText(const IPOFinancialComparison &comparison);

// The timeline row's text and date.
QString timelineEventText(const IPOTimelineEvent &event);
QString timelineDate(const IPOTimelineEvent &event);

// ---- earnings, valuation, demand and evidence ----

// "confidence 87%"; none when the confidence has no whole percentage (not finite, or beyond 64 bits).
std::optional<QString> confidenceText(double confidence);
QString driverCategoryLabel(const IPOEarningsDriver &driver);
QString driverDurabilityLabel(const IPOEarningsDriver &driver);
QString driverFooterLine(const IPOEarningsDriver &driver);

QList<MetricTileText> valuationTiles(const IPOValuation &valuation);

// One row of the official demand block.
struct MultipleRowText
{
    QString label;
    QString value;
    QString status;
    bool operator==(const MultipleRowText &) const = default;
};
// Every multiple of every snapshot, in order; a snapshot without multiples adds none.
QList<MultipleRowText> multipleRows(const QList<IPOSubscriptionSnapshot> &snapshots);
// The time of a reading: its source time, else when it was fetched, else "unavailable".
QString readingTime(const std::optional<QString> &sourceUpdatedAt, const std::optional<QString> &fetchedAt);

QString gmpQuoteTypeLabel(const IPOGMPObservation &observation);
QString gmpProviderLine(const IPOGMPObservation &observation);
QString gmpPremiumText(const IPOGMPObservation &observation);

bool isVerifiedEvidence(const IPOEvidence &evidence);
QString evidenceMetaLine(const IPOEvidence &evidence);

} // namespace quorvanta::ipo
