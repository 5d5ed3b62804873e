#pragma once

#include "ipo/IPODossierTypes.h"
#include "ipo/IPOOffering.h"

namespace quorvanta {

// The whole state of one IPO dossier: the reply of ipo.state, ipo.open, ipo.refresh and ipo.restart.
// Grey-market quotes and official subscription demand are kept in separate lists of separate types.
struct IPOStateResponse
{
    bool ok = false;
    std::optional<IPOOffering> offering;
    std::optional<IPODossier> dossier;
    QList<IPOStage> stages;
    std::optional<IPOTerms> terms;
    QList<IPOTimelineEvent> timeline;
    QList<IPOFinancialRow> financials;
    QList<IPOFinancialComparison> financialComparisons;
    QList<IPOEarningsDriver> earningsDrivers;
    QList<IPOQualityFlag> qualityFlags;
    std::optional<IPOValuation> valuation;
    std::optional<IPOSynthesis> synthesis;
    QList<IPOGMPObservation> gmp;
    QList<IPOSubscriptionSnapshot> subscriptions;
    QList<IPOEvidence> evidence;
    QStringList gaps;
    QStringList warnings; // "warnings", else "disclaimers"
    std::optional<QString> detail;

    static IPOStateResponse fromJson(const JsonReader &reader);
    bool operator==(const IPOStateResponse &) const = default;
};

} // namespace quorvanta
