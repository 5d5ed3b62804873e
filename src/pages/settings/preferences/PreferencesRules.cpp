/*
 * Works out what the Preferences widgets show from a zoom value or a profile, without touching
 * widgets or state, so equal input gives equal output.
 */
#include "pages/settings/preferences/PreferencesRules.h"

#include "pages/settings/preferences/ProfileOptions.h"
#include "state/ZoomSteps.h"
#include "core/PrintfText.h"

namespace quorvanta::PreferencesRules {

using namespace Qt::Literals::StringLiterals;

QString zoomPercent(double zoom)
{
    // Rounding to no decimals matters: 1.1 * 100 is slightly above 110 in binary floating point,
    // yet gives "110%".
    return printfText("%.0f%%", ZoomSteps::zoomClamp(zoom) * 100);
}

ZoomButtons zoomButtons(double zoom)
{
    return {ZoomSteps::canZoomOut(zoom), ZoomSteps::canZoomIn(zoom), ZoomSteps::canResetZoom(zoom)};
}

bool showsSummary(const std::optional<FinancialProfile> &profile)
{
    // A stored profile without answers counts the same as none.
    return profile && !profile->isEmpty();
}

QList<SummaryLine> summaryLines(const FinancialProfile &profile)
{
    using namespace ProfileOptions;
    // An unknown key is shown as it stands here, whereas `several` leaves unknown keys out of its
    // list.
    const auto single = [](const QList<Option> &table, const QString &key) { return labelOf(table, key).value_or(key); };
    const auto several = [](const QList<Option> &table, const QStringList &keys) {
        QStringList labels;
        for (const QString &key : keys) {
            if (const auto label = labelOf(table, key))
                labels << *label;
        }
        return labels.join(", "_L1);
    };
    QList<SummaryLine> lines;
    if (!profile.horizon.isEmpty())
        lines.append({u"Horizon"_s, single(horizon(), profile.horizon)});
    if (!profile.goals.isEmpty())
        lines.append({u"Goals"_s, several(goals(), profile.goals)});
    if (!profile.markets.isEmpty())
        lines.append({u"Markets"_s, several(markets(), profile.markets)});
    if (!profile.experience.isEmpty())
        lines.append({u"Experience"_s, single(experience(), profile.experience)});
    if (!profile.riskComfort.isEmpty())
        lines.append({u"Risk comfort"_s, single(risk(), profile.riskComfort)});
    // Added unconditionally, since a refusal is worth showing too; the list is therefore never
    // empty.
    lines.append({u"Consent"_s, profile.consent ? u"granted"_s : u"not granted"_s});
    return lines;
}

} // namespace quorvanta::PreferencesRules
