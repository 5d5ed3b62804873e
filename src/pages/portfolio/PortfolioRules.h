#pragma once

// The portfolio page's rules as plain functions: what the header, status line, tabs, table, sections, footer,
// import sheet, activity list and index tape show for a given overview and time. No widgets here.

#include "app/kit/AssetClassTab.h"
#include "app/kit/Theme.h"
#include "model/ActivityResponse.h"
#include "model/PortfolioOverview.h"

#include <QDateTime>
#include <QMap>
#include <QTimeZone>

#include <chrono>
#include <optional>

namespace quorvanta::PortfolioRules {

// ---- page ----

QString subtitle(const std::optional<PortfolioOverview> &overview);
QString subtitle(const PortfolioOverview &overview);
QList<EnrichedHolding> tabHoldings(const std::optional<PortfolioOverview> &overview, AssetClassTab tab);
// The same from an overview's holdings (the list itself, shared, when every holding is of the tab's class).
QList<EnrichedHolding> tabHoldings(const QList<EnrichedHolding> &holdings, AssetClassTab tab);
// Whether the tab lists any holding (without making the list).
bool hasTabHoldings(const std::optional<PortfolioOverview> &overview, AssetClassTab tab);
// Equities: equity + unclassified holdings; Cash: cash holdings; no entry for Activity.
QMap<AssetClassTab, int> tabCounts(const std::optional<PortfolioOverview> &overview);
QMap<AssetClassTab, int> tabCounts(const QList<EnrichedHolding> &holdings);
// 1 s while the Indian market is open at `now`, else 30 s.
std::chrono::milliseconds pollInterval(const QDateTime &now);

struct KiteButton
{
    QString text;
    QString icon;
    QString help;
    bool prominent = false;
    bool enabled = true;
    bool operator==(const KiteButton &) const = default;
};
KiteButton kiteButton(bool busy, bool tokenFresh);

// The live-price status line; none when no holding outside cash is listed.
struct LiveStatus
{
    bool anyLive = false;
    QString text;
    bool operator==(const LiveStatus &) const = default;
};
std::optional<LiveStatus> liveStatus(const std::optional<PortfolioOverview> &overview, const QDateTime &now);
// What the status line counts of the holdings, in one pass (made where a polled overview is decoded).
struct PriceSources
{
    qsizetype base = 0; // holdings outside cash
    qsizetype live = 0; // of them priced live or spot
    bool anyStored = false;
    double latest = 0; // the newest price time, in seconds
};
PriceSources priceSources(const QList<EnrichedHolding> &holdings);
std::optional<LiveStatus> liveStatus(const PriceSources &sources, const QDateTime &now);

// What the tab area shows, first match wins. "No holdings" only ever answers an overview the core sent.
enum class TabContent { activity, skeleton, error, noHoldings, classEmpty, cash, equities };
TabContent tabContent(AssetClassTab tab, bool overviewBusy, bool hasError, const std::optional<PortfolioOverview> &overview);

// ---- figures ----

// An age label followed by " ago" when it counts minutes, hours or days.
QString withAgo(const QString &age);
// "%.2f" at 1 and above, "%.6f" below (and for a value that is not a number).
QString quantityText(double qty);
QString moneyOrDash(std::optional<double> amount, const std::optional<QString> &currency);
QString avgCostText(const EnrichedHolding &holding);
QString sparkHelp(const QString &span);
QString holdingAccessibilityLabel(const EnrichedHolding &holding);
QString holdingCountText(qsizetype count);
std::optional<bool> sparkDirection(std::optional<double> dayChangePct);

// ---- header ----

struct InvestedFigure
{
    QString value;
    std::optional<QString> note;
    bool operator==(const InvestedFigure &) const = default;
};
InvestedFigure investedFigure(const QList<CurrencyTotal> &totals);
QString valuedText(const QList<EnrichedHolding> &equities);

// ---- performance, cash, unclassified ----

struct PerformanceLine
{
    QString currency;
    double invested = 0;
    double value = 0;
    std::optional<double> gain;
    std::optional<double> gainPct;
    bool operator==(const PerformanceLine &) const = default;
};
struct Performance
{
    bool anyCostBasis = false;
    QList<PerformanceLine> lines; // by currency code, ascending
};
// Invested is the sum of the costs and value the sum of the market values of a currency; the gain is taken
// only over the holdings that carry both a value and a cost.
Performance performance(const QList<EnrichedHolding> &holdings);
QString noCostBasisText();
QString cashLabel(const EnrichedHolding &holding);

// ---- prices footer and import ----

QString pricesFooterText(const QDateTime &now, double asOf);
bool importEnabled(bool portfolioBusy, const QString &csvText);

// ---- allocation ----

struct BarSlice
{
    QString id;
    QString label;
    double pct = 0;
    bool isOther = false;
    int paletteIndex = 0; // 0 … 4; unused for Other
    bool operator==(const BarSlice &) const = default;
};
struct BarGroup
{
    QString currency;
    QList<BarSlice> slices;
};
QList<BarGroup> allocationBars(const QList<EnrichedHolding> &holdings);
// Opacity of palette entry i over the secondary ink: 1, 0.7, 0.52, 0.36, 0.24.
double paletteOpacity(int index);
// max(pct × W / 100, 2) per slice.
QList<double> segmentWidths(const QList<BarSlice> &slices, double width);
QString allocationAccessibilityLabel(const QList<BarGroup> &groups);

// ---- activity ----

bool isBuy(const QString &side);
QString tradeAmountText(const ActivityTransaction &trade);
QString tradeVenueText(const ActivityTransaction &trade);
QString tradeAgeText(const QDateTime &now, double executedTs);
// "d MMM yyyy" in `zone`, days newest first by their first trade's time, trades in the core's order.
QList<std::pair<QString, QList<ActivityTransaction>>> dayGroups(const QList<ActivityTransaction> &trades,
                                                                 const QTimeZone &zone);

// ---- index tape ----

std::optional<double> indexPoints(const MarketIndex &index);
ThemeColor indexMoveColor(const MarketIndex &index);
QString indexPercentText(const MarketIndex &index);
// The latest positive as-of of the tape as an India clock, "—" when none.
QString tapeTime(const QList<MarketIndex> &indices);
QString tapeStatusText(bool open, const QString &time);
QString tapeStatusAccessibility(bool open, const QString &time);
// "+1.50" or "−1.50": the sign follows the points.
QString indexPointsText(double points);
QString indexAccessibilityLabel(const MarketIndex &index);
QString tapeFootnote();

} // namespace quorvanta::PortfolioRules
