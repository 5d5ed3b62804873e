#pragma once

// What the Preferences form shows, as plain functions: the zoom row's texts and switches, and the lines of the
// research-profile card.

#include "model/FinancialProfile.h"

#include <QList>
#include <QString>

#include <optional>

namespace quorvanta::PreferencesRules {

// The zoom as a whole percentage of the clamped value: 0.8 gives "80%", 1.1 gives "110%".
QString zoomPercent(double zoom);

struct ZoomButtons
{
    bool zoomOut = false;
    bool zoomIn = false;
    bool reset = false;
    bool operator==(const ZoomButtons &) const = default;
};
ZoomButtons zoomButtons(double zoom);

// One line of the profile card.
struct SummaryLine
{
    QString label;
    QString value;
    bool operator==(const SummaryLine &) const = default;
};

// Whether the card shows the summary (a stored profile with at least one answer) or the empty state.
bool showsSummary(const std::optional<FinancialProfile> &profile);
// The card's lines for a stored profile: Horizon, Goals, Markets, Experience and Risk comfort when answered, then
// Consent always.
QList<SummaryLine> summaryLines(const FinancialProfile &profile);

} // namespace quorvanta::PreferencesRules
