/*
 * Turns the portfolio overview, the market indices and the trades into the texts, counts, groups
 * and states that the page's widgets show. It keeps no state between calls: results follow from
 * the arguments, and where the clock matters the caller passes `now`. Several functions come in
 * pairs, where the overload for an optional overview answers for a missing one and hands the rest
 * to the overload that does the work. Loops over the holdings are written to look up and copy
 * little, as they run again for polled overviews. Widgets such as the index tape call these
 * functions directly, while OverviewParts gathers many of the results in one go.
 */
#include "pages/portfolio/PortfolioRules.h"

#include "accounts/Venue.h"
#include "app/kit/IndiaTime.h"
#include "app/kit/Money.h"
#include "app/kit/SignedFigures.h"
#include "model/WireText.h"

#include <QLocale>
#include <QSet>

#include <QHash>

#include <algorithm>
#include <numeric>
#include <cmath>
#include "core/PrintfText.h"

namespace quorvanta::PortfolioRules {

using SignedFigures::emDash;
using SignedFigures::minusSign;

QString subtitle(const std::optional<PortfolioOverview> &overview)
{
    if (!overview)
        return QStringLiteral("Read-only holdings, live prices, research dossiers");
    return subtitle(*overview);
}

QString subtitle(const PortfolioOverview &overview)
{
    // An overview without holdings reads the same as none at all. The number comes from the
    // overview's own count, not from the size of the holdings list.
    if (overview.count <= 0)
        return QStringLiteral("Read-only holdings, live prices, research dossiers");
    QSet<QString> venues;
    // Points into overview.holdings, which outlives the loop. A holding without a venue leaves it
    // alone, so the same venue before and after such a gap is still looked up once.
    const QString *last = nullptr;
    for (const EnrichedHolding &h : overview.holdings) {
        // Neighbours mostly come from the same venue: only a change is looked up.
        if (h.venue && (!last || *last != *h.venue)) {
            venues.insert(*h.venue);
            last = &*h.venue;
        }
    }
    // A QSet has no order to rely on; sorting keeps the subtitle from shuffling its venues between
    // polls or runs.
    QStringList sorted(venues.begin(), venues.end());
    std::sort(sorted.begin(), sorted.end());
    QString text = QString::number(overview.count) + QStringLiteral(" holdings");
    const QString joined = sorted.join(QStringLiteral(", "));
    if (!joined.isEmpty())
        text += QStringLiteral(" \u00B7 ") + joined;
    return text;
}

namespace {

// The asset class a tab lists, or none.
std::optional<QLatin1StringView> tabClass(AssetClassTab tab)
{
    switch (tab) {
    case AssetClassTab::equities:
        return QLatin1StringView("equity");
    case AssetClassTab::cash:
        return QLatin1StringView("cash");
    // This tab lists trades, not holdings. Having no class makes tabHoldings return an empty list
    // and hasTabHoldings false for it.
    case AssetClassTab::activity:
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

QList<EnrichedHolding> tabHoldings(const std::optional<PortfolioOverview> &overview, AssetClassTab tab)
{
    return overview ? tabHoldings(overview->holdings, tab) : QList<EnrichedHolding>();
}

// Handing back the shared list is more than a saving: OverviewParts::derive compares the data
// pointers of argument and result to learn whether the whole list was of the tab's class. Turning
// it into a deep copy would stop rows from being compared there.
QList<EnrichedHolding> tabHoldings(const QList<EnrichedHolding> &holdings, AssetClassTab tab)
{
    const auto cls = tabClass(tab);
    if (!cls)
        return {};
    // Counted first, so the list is made in one allocation (the overview may hold tens of thousands).
    qsizetype count = 0;
    for (const EnrichedHolding &h : holdings)
        count += h.assetClass == *cls ? 1 : 0;
    // Every holding is of the tab's class (the usual all-equity portfolio): the overview's own list, shared.
    if (count == holdings.size())
        return holdings;
    QList<EnrichedHolding> out;
    out.reserve(count);
    for (const EnrichedHolding &h : holdings)
        if (h.assetClass == *cls)
            out.append(h);
    return out;
}

// Uses the same class lookup as tabHoldings, so the two agree, but stops at the first match and
// builds no list.
bool hasTabHoldings(const std::optional<PortfolioOverview> &overview, AssetClassTab tab)
{
    const auto cls = tabClass(tab);
    if (!overview || !cls)
        return false;
    return std::any_of(overview->holdings.cbegin(), overview->holdings.cend(),
                       [&](const EnrichedHolding &h) { return h.assetClass == *cls; });
}

QMap<AssetClassTab, int> tabCounts(const std::optional<PortfolioOverview> &overview)
{
    return tabCounts(overview ? overview->holdings : QList<EnrichedHolding>());
}

QMap<AssetClassTab, int> tabCounts(const QList<EnrichedHolding> &holdings)
{
    int equities = 0;
    int cash = 0;
    for (const EnrichedHolding &h : holdings) {
        // Unknown holdings count towards equities here, while tabHoldings lists only the class
        // "equity" for that tab: 8 equities and 2 unknown give a count of 10 and a list of 8.
        // Other classes are counted nowhere, and the activity tab gets no entry in the map.
        if (h.assetClass == QLatin1String("equity") || h.assetClass == QLatin1String("unknown"))
            ++equities;
        else if (h.assetClass == QLatin1String("cash"))
            ++cash;
    }
    return {{AssetClassTab::equities, equities}, {AssetClassTab::cash, cash}};
}

// The answer holds for the instant given, so a caller has to ask again for the pace to change when
// the market opens or closes.
std::chrono::milliseconds pollInterval(const QDateTime &now)
{
    using namespace std::chrono_literals;
    return isIndianMarketOpen(now) ? 1000ms : 30000ms;
}

KiteButton kiteButton(bool busy, bool tokenFresh)
{
    KiteButton b;
    // Busy wins over a fresh token for text and icon, while the help and the prominence below
    // still follow the token. Busy with a fresh token thus reads as waiting, disabled and not
    // prominent.
    if (busy) {
        b.text = QStringLiteral("Waiting for Kite\u2026");
        b.icon = QStringLiteral("hourglass");
    } else if (tokenFresh) {
        b.text = QStringLiteral("Kite connected");
        b.icon = QStringLiteral("checkmark.seal.fill");
    } else {
        b.text = QStringLiteral("Log in to Kite");
        b.icon = QStringLiteral("key.horizontal.fill");
    }
    b.help = tokenFresh ? QStringLiteral("Today's Kite token is active. Click to log in again anyway.")
                        : QStringLiteral("Zerodha expires Kite tokens at 6 AM IST. One click opens Kite, catches the "
                                         "redirect, and re-syncs your holdings.");
    b.prominent = !tokenFresh;
    b.enabled = !busy;
    return b;
}

std::optional<LiveStatus> liveStatus(const std::optional<PortfolioOverview> &overview, const QDateTime &now)
{
    if (!overview)
        return std::nullopt;
    return liveStatus(priceSources(overview->holdings), now);
}

// Kept apart from liveStatus because it needs no clock: OverviewParts stores the result, and the
// status can be worded for a later time without walking the holdings again.
PriceSources priceSources(const QList<EnrichedHolding> &holdings)
{
    PriceSources out;
    for (const EnrichedHolding &h : holdings) {
        // Cash stays out of the base. A cash line that isn't priced live would otherwise turn
        // "Live" into "Live 9/10" for a portfolio whose nine other holdings are all live.
        if (h.assetClass == QLatin1String("cash"))
            continue;
        ++out.base;
        if (h.priceSource == QLatin1String("live") || h.priceSource == QLatin1String("spot"))
            ++out.live;
        if (h.priceSource == QLatin1String("stored"))
            out.anyStored = true;
        // Zero and negative times count as missing. Above 1e12 a time is taken as milliseconds:
        // that many seconds lie tens of thousands of years ahead, while that many milliseconds
        // were reached in 2001. So 1700000000000 and 1700000000 give the same moment.
        if (h.priceAsOf && *h.priceAsOf > 0) {
            // Compared as seconds, whatever unit each holding sent.
            const double seconds = *h.priceAsOf > 1e12 ? *h.priceAsOf / 1000.0 : *h.priceAsOf;
            out.latest = std::max(out.latest, seconds);
        }
    }
    return out;
}

std::optional<LiveStatus> liveStatus(const PriceSources &sources, const QDateTime &now)
{
    const qsizetype base = sources.base;
    const qsizetype live = sources.live;
    // Nothing but cash, or no holdings: there is no price to report on, so no status at all.
    if (base == 0)
        return std::nullopt;
    // A dash when no holding carried a time, since latest is then still 0.
    const QString time = sources.latest > 0 ? IndiaTime::istClockFromEpoch(sources.latest) : emDash;
    LiveStatus status;
    status.anyLive = live > 0;
    // The order of the cases matters. All 10 of 10 live reads "Live" and 3 of 10 reads "Live
    // 3/10". With none live, stored prices are named before the market's hours are looked at, so
    // they are told as a broker sync even when the market is closed.
    if (live >= 1 && live == base)
        status.text = QStringLiteral("Live \u00B7 ") + time;
    else if (live >= 1)
        status.text = QStringLiteral("Live %1/%2 \u00B7 ").arg(live).arg(base) + time;
    else if (sources.anyStored)
        status.text = QStringLiteral("Not priced \u2014 showing the last broker sync, ") + time;
    else if (!isIndianMarketOpen(now))
        status.text = QStringLiteral("Market closed \u00B7 last close");
    else
        status.text = QStringLiteral("No live prices \u00B7 ") + time;
    return status;
}

TabContent tabContent(AssetClassTab tab, bool overviewBusy, bool hasError, const std::optional<PortfolioOverview> &overview)
{
    // Comes first because the trades don't depend on the overview: the tab shows its content even
    // while the holdings load or have failed.
    if (tab == AssetClassTab::activity)
        return TabContent::activity;
    // Loading is tested before the error, so a retry after a failure shows the skeleton again and
    // not the old error.
    if (overviewBusy && !overview)
        return TabContent::skeleton;
    // An error takes the page only while there is no overview. Once one is held, a failed poll
    // leaves its holdings on show.
    if (hasError && !overview)
        return TabContent::error;
    // Nothing answered yet (the core may still be starting): the holdings are loading, not gone.
    if (!overview)
        return TabContent::skeleton;
    if (overview->count == 0)
        return TabContent::noHoldings;
    const bool empty = !hasTabHoldings(overview, tab);
    if (empty && tab != AssetClassTab::equities)
        return TabContent::classEmpty;
    // The equities tab is not empty when the overview has unknown holdings, which tabCounts counts
    // there too. Only when there are neither equities nor unknown ones does it fall back to
    // classEmpty.
    if (empty && std::none_of(overview->holdings.cbegin(), overview->holdings.cend(),
                              [](const EnrichedHolding &h) { return h.assetClass == QLatin1String("unknown"); }))
        return TabContent::classEmpty;
    return tab == AssetClassTab::cash ? TabContent::cash : TabContent::equities;
}

QString withAgo(const QString &age)
{
    // These labels are no lengths of time, and "just now ago" would be wrong. The match is on the
    // exact text, so a change to the wording of the age labels has to be made here as well.
    if (age == QLatin1String("just now") || age == emDash || age == QLatin1String("unknown"))
        return age;
    return age + QStringLiteral(" ago");
}

QString quantityText(double qty)
{
    // Fractions of a unit get six decimals so that small amounts don't vanish: 0.00012345 becomes
    // 0.000123, where two decimals would show 0.00. A quantity of 12.5 becomes 12.50.
    return printfText(qty >= 1 ? "%.2f" : "%.6f", qty);
}

QString moneyOrDash(std::optional<double> amount, const std::optional<QString> &currency)
{
    // Only a missing amount is a dash; a real 0 is written as money.
    if (!amount)
        return emDash;
    return currency ? Money::format(*amount, QStringView(*currency)) : Money::format(*amount);
}

QString avgCostText(const EnrichedHolding &holding)
{
    if (!holding.hasCostBasis)
        return emDash;
    // The cost is written in the holding's own currency, not in the priceCurrency that goes with
    // its value and gain.
    return moneyOrDash(holding.avg_cost.value_or(0), holding.currency);
}

QString sparkHelp(const QString &span)
{
    if (span == QLatin1String("tape"))
        return QStringLiteral("Live tape \u2014 the exchange ticks since this screen opened.");
    if (span == QLatin1String("daily"))
        return QStringLiteral("Last 30 daily closes. Open the chart for today's session.");
    return QStringLiteral("No price history for this holding.");
}

// Figures the holding lacks are left out. Only a day change that is present but not finite is read
// as a dash.
QString holdingAccessibilityLabel(const EnrichedHolding &h)
{
    QStringList parts{h.symbol};
    if (h.marketValue)
        parts << QStringLiteral("value ") + moneyOrDash(h.marketValue, h.priceCurrency);
    if (h.gain)
        parts << QStringLiteral("gain ") + moneyOrDash(h.gain, h.priceCurrency);
    if (h.dayChangePct)
        parts << QStringLiteral("day ")
                     + (std::isfinite(*h.dayChangePct) ? SignedFigures::signedPercent(*h.dayChangePct) : emDash);
    return parts.join(QStringLiteral(", "));
}

QString holdingCountText(qsizetype count)
{
    return QString::number(count) + QStringLiteral(" holding") + (count == 1 ? QString() : QStringLiteral("s"));
}

std::optional<bool> sparkDirection(std::optional<double> pct)
{
    // NaN is ruled out first, because comparing it with 0 yields false and would pass for a fall.
    // An infinite change keeps its direction.
    if (!pct || std::isnan(*pct))
        return std::nullopt;
    return *pct >= 0;
}

// Gives a sum only for a single currency with a positive cost, as amounts in different currencies
// can't be added. Two or more totals give a dash with the note on mixed currencies. One total
// without a cost basis gives the CSV hint, and so does an empty list, for which none_of is true.
// One total with a basis but a cost of 0 gives a bare dash.
InvestedFigure investedFigure(const QList<CurrencyTotal> &totals)
{
    const bool noneCosted = std::none_of(totals.begin(), totals.end(), [](const CurrencyTotal &t) { return t.hasCostBasis; });
    if (totals.size() == 1 && totals.first().hasCostBasis && totals.first().cost > 0)
        return {Money::format(totals.first().cost, QStringView(totals.first().currency)), std::nullopt};
    InvestedFigure f{emDash, std::nullopt};
    if (totals.size() >= 2)
        f.note = QStringLiteral("mixed currencies");
    else if (noneCosted)
        f.note = QStringLiteral("add cost basis via CSV");
    return f;
}

QString valuedText(const QList<EnrichedHolding> &equities)
{
    // A value of 0 counts as valued; only a missing one doesn't.
    const auto valued = std::count_if(equities.begin(), equities.end(),
                                      [](const EnrichedHolding &h) { return h.marketValue.has_value(); });
    return QString::number(valued) + QLatin1Char('/') + QString::number(equities.size());
}

// Sums one line per price currency. Value and invested take in whatever each holding has, but gain
// uses only holdings with both a value and a cost. With one holding worth 150 that cost 100 and
// another worth 80 without a cost, the value is 230, invested 100, the gain 50 and the percent 50,
// not the 130 that 230 against 100 would suggest.
Performance performance(const QList<EnrichedHolding> &holdings)
{
    Performance p;
    p.anyCostBasis = std::any_of(holdings.begin(), holdings.end(), [](const EnrichedHolding &h) { return h.hasCostBasis; });
    QMap<QString, PerformanceLine> lines;
    QMap<QString, double> pairedCost;
    // Neighbours mostly share their currency: the line found for one serves the next.
    PerformanceLine *line = nullptr;
    // Both pointers stay valid while other currencies are added, because a QMap does not move its
    // entries on insertion. A QHash or a list could move them.
    double *paired = nullptr;
    for (const EnrichedHolding &h : holdings) {
        // Without a price currency the amounts belong to no line, though such a holding still
        // counts for anyCostBasis.
        if (!h.priceCurrency)
            continue;
        if (!line || line->currency != *h.priceCurrency) {
            line = &lines[*h.priceCurrency];
            line->currency = *h.priceCurrency;
            paired = &pairedCost[line->currency];
        }
        line->value += h.marketValue.value_or(0);
        line->invested += h.cost.value_or(0);
        if (h.marketValue && h.cost) {
            line->gain = line->gain.value_or(0) + (*h.marketValue - *h.cost);
            *paired += *h.cost;
        }
    }
    // The map runs in key order, so the lines come out sorted by currency whatever the order of
    // the holdings.
    for (auto it = lines.begin(); it != lines.end(); ++it) {
        PerformanceLine line = it.value();
        const double cost = pairedCost.value(line.currency);
        // Written as a negation so that NaN also ends here, along with no paired cost and a cost
        // of 0, none of which can be divided by. In the other branch the gain is set, since it is
        // filled in the same step as the paired cost.
        if (!(cost > 0)) {
            line.gain.reset();
            line.gainPct.reset();
        } else {
            line.gainPct = *line.gain / cost * 100.0;
        }
        p.lines.append(line);
    }
    return p;
}

QString noCostBasisText()
{
    return QStringLiteral("No cost basis on record \u2014 import holdings via CSV (with avg_cost) to see returns. Live "
                          "value and day movement are shown above.");
}

QString cashLabel(const EnrichedHolding &holding)
{
    return holding.currency.value_or(holding.symbol);
}

QString pricesFooterText(const QDateTime &now, double asOf)
{
    const QString age = IndiaTime::ageSinceEpochLabel(now, asOf);
    return QStringLiteral("Prices from your connected providers (Zerodha Kite \u00B7 IndianAPI). Updated ")
           + withAgo(age) + QStringLiteral(". Research-only \u2014 not advice.");
}

bool importEnabled(bool portfolioBusy, const QString &csvText)
{
    return !portfolioBusy && !csvText.trimmed().isEmpty();
}

QList<BarGroup> allocationBars(const QList<EnrichedHolding> &holdings)
{
    // Grouped by price currency (holdings with a positive value), each group's symbols summed in order of first
    // appearance, the five largest shown (equal values keep that order) and the rest as "Other". Worked out in
    // place: every poll brings new values, and copying the holdings into groups would cost more than the sums.
    // The symbols are views of the holdings' own strings (alive for the whole call): no string is copied or
    // reference-counted per holding, only the five shown become strings of their own.
    struct Group
    {
        QString key;
        double total = 0;
        QList<std::pair<QStringView, double>> bySymbol;
        // Where each symbol stands in bySymbol. The list keeps the order of first appearance,
        // which a hash alone would lose, and the hash finds a repeated symbol without a search.
        QHash<QStringView, qsizetype> position;
    };
    QList<Group> groups;
    QHash<QString, qsizetype> groupOf;
    // An index and not a pointer, because appending a group may move the others in memory.
    qsizetype last = -1;
    for (const EnrichedHolding &h : holdings) {
        // The negated test drops NaN as well as zero and negative values; a single NaN would spoil
        // the group's total and with it each percentage.
        if (!h.marketValue || !(*h.marketValue > 0))
            continue;
        const QString &key = h.priceCurrency ? *h.priceCurrency : noCurrencyKey();
        // Neighbours mostly share their currency: the lookup is skipped then.
        if (last < 0 || groups.at(last).key != key) {
            auto it = groupOf.constFind(key);
            if (it == groupOf.constEnd()) {
                // The size before the append is the index the new group is about to get, so the
                // insert has to come first. The symbols below are entered in the same way.
                it = groupOf.insert(key, groups.size());
                groups.append(Group{key, 0, {}, {}});
                // Sized once for the usual one-currency portfolio: no rehash while thousands of symbols arrive.
                groups.last().position.reserve(holdings.size());
                groups.last().bySymbol.reserve(holdings.size());
            }
            last = *it;
        }
        // Taken only after a possible append, which could have left an earlier reference dangling.
        Group &g = groups[last];
        g.total += *h.marketValue;
        const QStringView symbol(h.symbol);
        const auto at = g.position.constFind(symbol);
        if (at == g.position.constEnd()) {
            g.position.insert(symbol, g.bySymbol.size());
            g.bySymbol.append({symbol, *h.marketValue});
        } else {
            g.bySymbol[*at].second += *h.marketValue;
        }
    }
    // Ordered by key, so that the bars don't change places when the holdings arrive in another
    // order.
    std::stable_sort(groups.begin(), groups.end(), [](const Group &a, const Group &b) { return canonicalLess(a.key, b.key); });
    QList<BarGroup> out;
    out.reserve(groups.size());
    for (Group &g : groups) {
        BarGroup bar{g.key, {}};
        if (g.total > 0) {
            // The five largest, ties in order of appearance; the order of the rest does not matter.
            QList<qsizetype> order(g.bySymbol.size());
            std::iota(order.begin(), order.end(), 0);
            const qsizetype shown = std::min<qsizetype>(5, order.size());
            std::partial_sort(order.begin(), order.begin() + shown, order.end(), [&](qsizetype a, qsizetype b) {
                const double va = g.bySymbol[a].second;
                const double vb = g.bySymbol[b].second;
                // partial_sort doesn't keep the order of equal elements, so the position decides
                // ties. Values of 10, 30 and 30 give the order 1, 2, 0.
                return va > vb || (va == vb && a < b);
            });
            for (qsizetype i = 0; i < shown; ++i) {
                const auto &[symbol, value] = g.bySymbol[order[i]];
                const QString name = symbol.toString();
                // The share is of the group's full total, including what goes into "Other", so a
                // group's slices add up to about 100.
                bar.slices.append({name, name, value / g.total * 100, false, int(i % 5)});
            }
            // Values of 40, 20, 15, 10, 5, 5 and 5 show the first five, with the earliest 5 among
            // them, and the other two make an "Other" of 10 percent.
            if (order.size() > 5) {
                double rest = 0;
                for (qsizetype i = 5; i < order.size(); ++i)
                    rest += g.bySymbol[order[i]].second;
                if (rest > 0)
                    bar.slices.append({QString(), QStringLiteral("Other"), rest / g.total * 100, true, int(shown % 5)});
            }
        }
        out.append(bar);
    }
    return out;
}

double paletteOpacity(int index)
{
    static const double opacities[] = {1.0, 0.7, 0.52, 0.36, 0.24};
    // An index outside the table is held to its ends, so anything past the fifth slice gets the
    // faintest tone.
    return opacities[std::clamp(index, 0, 4)];
}

// Tiny slices are widened to 2 so that they stay visible: 0.4 percent of 300 would be 1.2. The
// widths can therefore add up to slightly more than `width`, and a caller can't count on an exact
// fit.
QList<double> segmentWidths(const QList<BarSlice> &slices, double width)
{
    QList<double> widths;
    widths.reserve(slices.size());
    for (const BarSlice &s : slices)
        widths.append(std::max(s.pct * width / 100.0, 2.0));
    return widths;
}

// The groups run together in one list, and percentages are per group, so with two currencies they
// add up to about 200.
QString allocationAccessibilityLabel(const QList<BarGroup> &groups)
{
    QStringList entries;
    for (const BarGroup &g : groups)
        for (const BarSlice &s : g.slices)
            entries << s.label + QLatin1Char(' ') + printfText("%.0f", s.pct) + QStringLiteral(" percent");
    return QStringLiteral("Allocation: ") + entries.join(QStringLiteral(", "));
}

// Letter case is ignored, and any side other than "buy" is treated as a sale, which gives the
// amount a minus sign.
bool isBuy(const QString &side)
{
    return side.toLower() == QLatin1String("buy");
}

QString tradeAmountText(const ActivityTransaction &t)
{
    const QString sign = isBuy(t.side) ? QStringLiteral("+") : minusSign;
    return sign + quantityText(t.qty) + QStringLiteral(" @ ") + moneyOrDash(t.price, t.currency);
}

QString tradeVenueText(const ActivityTransaction &t)
{
    return (t.venue ? t.venue->toUpper() : emDash) + QStringLiteral(" \u00B7 ") + t.exchange.value_or(QString());
}

QString tradeAgeText(const QDateTime &now, double executedTs)
{
    return withAgo(IndiaTime::ageSinceEpochLabel(now, executedTs));
}

QList<std::pair<QString, QList<ActivityTransaction>>> dayGroups(const QList<ActivityTransaction> &trades,
                                                                 const QTimeZone &zone)
{
    QList<std::pair<QString, QList<ActivityTransaction>>> groups;
    QHash<QString, qsizetype> at;
    const QLocale locale;
    for (const ActivityTransaction &t : trades) {
        // The zone decides the day: a trade at 20:00 UTC falls at 01:30 on the next day in India.
        // The time is read as seconds, with no conversion from milliseconds as in priceSources.
        const QDateTime when = QDateTime::fromSecsSinceEpoch(qint64(std::floor(t.executedTs)), zone);
        // The formatted date is both the heading and the key that joins trades, so the default
        // locale's month names show up in it.
        const QString key = locale.toString(when, QStringLiteral("d MMM yyyy"));
        auto found = at.constFind(key);
        if (found == at.constEnd()) {
            at.insert(key, groups.size());
            groups.append({key, {t}});
        } else {
            groups[*found].second.append(t);
        }
    }
    // Newest day first. The first trade of each group is enough to compare by, since two days
    // never overlap; within a day the trades keep the order they came in.
    std::stable_sort(groups.begin(), groups.end(), [](const auto &a, const auto &b) {
        return a.second.first().executedTs > b.second.first().executedTs;
    });
    return groups;
}

std::optional<double> indexPoints(const MarketIndex &index)
{
    // A previous close of 0 counts as missing; otherwise an index at 22500 would seem to have
    // gained all 22500 points in a day.
    if (index.price && index.prevClose && *index.prevClose > 0)
        return *index.price - *index.prevClose;
    return std::nullopt;
}

ThemeColor indexMoveColor(const MarketIndex &index)
{
    if (!index.dayChangePct)
        return ThemeColor::inkMuted;
    return SignedFigures::signColor(*index.dayChangePct);
}

QString indexPercentText(const MarketIndex &index)
{
    if (!index.dayChangePct || !std::isfinite(*index.dayChangePct))
        return emDash;
    return SignedFigures::signedPercent(*index.dayChangePct);
}

QString tapeTime(const QList<MarketIndex> &indices)
{
    double latest = 0;
    for (const MarketIndex &i : indices) {
        if (i.asOf > 0) {
            // The same split between seconds and milliseconds as in priceSources. The newest time
            // among the indices stands for the whole tape.
            const double seconds = i.asOf > 1e12 ? i.asOf / 1000.0 : i.asOf;
            latest = std::max(latest, seconds);
        }
    }
    return latest > 0 ? IndiaTime::istClockFromEpoch(latest) : emDash;
}

QString tapeStatusText(bool open, const QString &time)
{
    return (open ? QStringLiteral("Live \u00B7 ") : QStringLiteral("Closed \u00B7 ")) + time;
}

QString tapeStatusAccessibility(bool open, const QString &time)
{
    return (open ? QStringLiteral("Market open, updated ") : QStringLiteral("Market closed, last value ")) + time;
}

QString indexPointsText(double points)
{
    // The sign is written apart from the size, so a fall gets the kit's minus sign and Money only
    // ever formats a positive number. No change at all is written with a plus.
    return (points >= 0 ? QStringLiteral("+") : minusSign) + Money::plain(std::abs(points));
}

QString indexAccessibilityLabel(const MarketIndex &index)
{
    QStringList parts{index.label, index.price ? Money::plain(*index.price) : QStringLiteral("no value")};
    // The direction is given as a word, so it doesn't hang on a screen reader speaking the sign.
    // The day's percent is added on its own below, even when the points can't be worked out.
    if (const auto points = indexPoints(index))
        parts << (*points >= 0 ? QStringLiteral("up ") : QStringLiteral("down ")) + Money::plain(std::abs(*points))
                     + QStringLiteral(" points");
    if (index.dayChangePct)
        parts << indexPercentText(index);
    return parts.join(QStringLiteral(", "));
}

QString tapeFootnote()
{
    return QStringLiteral("NSE \u00B7 BSE via your Zerodha Kite feed. Day move is measured against the previous "
                          "settlement; the line is the live tape since this screen opened. Select an index for its "
                          "full chart.");
}

} // namespace quorvanta::PortfolioRules
