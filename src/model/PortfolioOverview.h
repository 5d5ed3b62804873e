#pragma once

// The user's portfolio and the market around it: stored accounts and holdings, sync results, the enriched
// overview with its index tape, price charts and price levels, and the views the pages build from them.

#include "model/JsonReader.h"

#include <optional>

namespace quorvanta {

// The currency key of every per-currency view when a holding has no price currency (one em dash).
inline const QString &noCurrencyKey()
{
    static const QString key = QStringLiteral("\u2014");
    return key;
}

struct PortfolioAccount
{
    qint64 id = 0;
    QString venue;
    std::optional<QString> label;
    std::optional<double> connected_ts;
    std::optional<double> last_sync_ts;
    std::optional<QString> last_error;

    static PortfolioAccount fromJson(const JsonReader &reader);
    bool operator==(const PortfolioAccount &) const = default;
};

struct PortfolioHolding
{
    qint64 id = 0;
    std::optional<qint64> account_id;
    QString symbol;
    std::optional<QString> exchange;
    double qty = 0;
    std::optional<double> avg_cost;
    std::optional<QString> currency;
    std::optional<double> market_value;
    std::optional<double> as_of;
    std::optional<QString> source;
    std::optional<QString> venue;
    std::optional<QString> label;

    static PortfolioHolding fromJson(const JsonReader &reader);
    bool operator==(const PortfolioHolding &) const = default;
};

// The reply of "portfolio.state".
struct PortfolioSnapshot
{
    bool ok = false;
    std::optional<QList<PortfolioAccount>> accounts;
    std::optional<QList<PortfolioHolding>> holdings;
    std::optional<qint64> holdings_count;
    std::optional<QStringList> venues;

    static PortfolioSnapshot fromJson(const JsonReader &reader);
    bool operator==(const PortfolioSnapshot &) const = default;
};

// The reply of an import, a broker or activity sync, or a credentials hand-over.
struct PortfolioSyncResult
{
    bool ok = false;
    std::optional<qint64> imported;
    std::optional<QString> error;
    std::optional<QStringList> warnings;

    static PortfolioSyncResult fromJson(const JsonReader &reader);
    bool operator==(const PortfolioSyncResult &) const = default;
};

struct EnrichedHolding
{
    qint64 id = 0;
    QString symbol;
    std::optional<QString> exchange;
    std::optional<QString> venue;
    double qty = 0;
    std::optional<double> avg_cost;
    std::optional<QString> currency;
    std::optional<QString> source;
    QString assetClass = QStringLiteral("unknown");
    QString chartProvider = QStringLiteral("none");
    std::optional<QString> chartTicker;
    std::optional<QString> chartCurrency;
    bool chartAvailable = false;
    std::optional<QString> chartReason;
    std::optional<double> price;
    std::optional<QString> priceCurrency;
    std::optional<double> priceAsOf;
    std::optional<double> marketValue;
    bool hasCostBasis = false;
    std::optional<double> cost;
    std::optional<double> gain;
    std::optional<double> gainPct;
    std::optional<double> dayChangePct;
    QList<double> sparkline;
    QString sparkSpan = QStringLiteral("none");
    std::optional<double> allocationPct;
    std::optional<QString> priceError;
    std::optional<QString> priceSource;

    // The key of the per-currency views: the price currency, or the em dash.
    QString currencyKey() const { return priceCurrency.value_or(noCurrencyKey()); }

    static EnrichedHolding fromJson(const JsonReader &reader);
    bool operator==(const EnrichedHolding &) const = default;
};

struct CurrencyTotal
{
    QString currency = noCurrencyKey();
    double marketValue = 0;
    double cost = 0;
    qint64 count = 0;
    qint64 valued = 0;
    bool hasCostBasis = false;
    std::optional<double> gain;
    std::optional<double> gainPct;

    const QString &id() const { return currency; }

    // The total of one currency key. `count` and `valued` are counted over the holdings of that key;
    // gain and gain percent are taken over the holdings that have both a market value and a cost, so a
    // holding without a price (or without a cost) never enters the gain on one side only.
    static CurrencyTotal fromHoldings(const QString &currency, const QList<EnrichedHolding> &holdings,
                                      double marketValue, double cost, bool hasCostBasis);

    static CurrencyTotal fromJson(const JsonReader &reader);
    bool operator==(const CurrencyTotal &) const = default;
};

struct OverviewTotals
{
    std::optional<double> marketValue;
    std::optional<QString> currency;
    std::optional<double> cost;
    std::optional<double> gain;
    std::optional<double> gainPct;
    bool hasCostBasis = false;
    bool mixedCurrencies = false;

    static OverviewTotals fromJson(const JsonReader &reader);
    bool operator==(const OverviewTotals &) const = default;
};

// One holding the core failed to enrich, with the reason.
struct OverviewError
{
    std::optional<QString> symbol;
    std::optional<QString> error;

    static OverviewError fromJson(const JsonReader &reader);
    bool operator==(const OverviewError &) const = default;
};

// One card of the index tape. `spec` is "EXCHANGE:SYMBOL".
struct MarketIndex
{
    QString spec;
    QString label;
    std::optional<QString> currency;
    std::optional<double> price;
    std::optional<double> prevClose;
    std::optional<double> dayChangePct;
    double asOf = 0;
    QList<double> sparkline;
    QString sparkSpan = QStringLiteral("none");

    const QString &id() const { return spec; }
    QString exchange() const; // `spec` before its first colon (all of it without one)
    QString symbol() const;   // `spec` after its first colon (empty without one)

    static MarketIndex fromJson(const JsonReader &reader);
    bool operator==(const MarketIndex &) const = default;
};

// What a price chart shows, opened from a holding row or an index card.
struct ChartSubject
{
    QString id; // "h:<holding id>" or "i:<index spec>"
    QString symbol;
    QString exchange;
    QString venue;
    QString currency;
    bool isIndex = false;
    QString chartProvider;
    std::optional<QString> chartTicker;
    std::optional<QString> chartReason;
    std::optional<double> price;
    std::optional<QString> priceCurrency;
    std::optional<double> priceAsOf;
    std::optional<double> dayChangePct;
    std::optional<double> marketValue;
    bool isLivePrice = false;

    static ChartSubject fromHolding(const EnrichedHolding &holding);
    static ChartSubject fromIndex(const MarketIndex &index);
    // Today's move in money: the part of the current value the day's change added.
    std::optional<double> dayChangeAmount() const;

    bool operator==(const ChartSubject &) const = default;
};

struct AllocationSlice
{
    QString id;
    QString symbol;
    double pct = 0;
    bool isOther = false;

    bool operator==(const AllocationSlice &) const = default;
};

// The allocation bar of one currency: the five largest symbols and the rest folded into "Other".
struct AllocationGroup
{
    QString currency;
    QList<AllocationSlice> slices;

    static AllocationGroup fromHoldings(const QString &currency, const QList<EnrichedHolding> &holdings);
    bool operator==(const AllocationGroup &) const = default;
};

// The reply of "portfolio.overview".
struct PortfolioOverview
{
    struct AssetClassTotal
    {
        qint64 count = 0;
        QMap<QString, double> byCurrency;

        static AssetClassTotal fromJson(const JsonReader &reader);
        bool operator==(const AssetClassTotal &) const = default;
    };

    bool ok = false;
    double asOf = 0;
    qint64 count = 0;
    QList<EnrichedHolding> holdings;
    QList<CurrencyTotal> byCurrency;
    QMap<QString, AssetClassTotal> byClass;
    OverviewTotals totals;
    QList<OverviewError> errors;
    QList<MarketIndex> indices;

    QList<EnrichedHolding> equityHoldings() const;
    QList<EnrichedHolding> cashHoldings() const;
    QList<EnrichedHolding> unclassifiedHoldings() const;
    // Finds a chart's subject again in this overview by its id.
    std::optional<ChartSubject> chartSubject(const QString &id) const;

    // Totals per currency key, sorted by currency ("—" last).
    static QList<CurrencyTotal> currencyTotals(const QList<EnrichedHolding> &holdings);
    // Allocation per currency key over the holdings with a positive market value, sorted by currency.
    static QList<AllocationGroup> allocationGroups(const QList<EnrichedHolding> &holdings);

    static PortfolioOverview fromJson(const JsonReader &reader);
    bool operator==(const PortfolioOverview &) const = default;
};

// One bar of a price series.
// One point of a price series as the chart uses it: 32 bytes, a 100,000-point series about 3 MB. A bar's open,
// high, low and volume, which the core may send too, are not kept: nothing draws them.
struct MarketPoint
{
    double ts = 0;
    double close = 0;
    std::optional<double> rawClose;

    double id() const { return ts; }
    static MarketPoint fromJson(const JsonReader &reader);
    bool operator==(const MarketPoint &) const = default;
};

// The time gaps between neighbouring points, in order (n points give n - 1 gaps).
QList<double> pointGaps(const QList<MarketPoint> &points);

struct BenchmarkPayload
{
    std::optional<QString> ticker;
    std::optional<QString> label;
    std::optional<QString> provider;
    bool normalized = false;
    QList<MarketPoint> points;

    static BenchmarkPayload fromJson(const JsonReader &reader);
    bool operator==(const BenchmarkPayload &) const = default;
};

// The reply of "market.chart".
struct ChartPayload
{
    bool ok = false;
    QString assetClass = QStringLiteral("unknown");
    QString provider = QStringLiteral("none");
    std::optional<QString> ticker;
    std::optional<QString> currency;
    QList<MarketPoint> points;
    double asOf = 0;
    bool cached = false;
    std::optional<QString> error;
    std::optional<BenchmarkPayload> benchmark;
    bool normalized = false;
    QList<MarketPoint> rawPoints;
    QString interval = QStringLiteral("day");
    std::optional<double> prevClose;

    // The session number of each point: intraday series break into a new session wherever a gap is more
    // than eight times the median gap; daily series are one session.
    static QList<qint64> series(const QList<MarketPoint> &points, bool intraday);

    static ChartPayload fromJson(const JsonReader &reader);
    // The same reply read from its bytes without building the whole document: the series go straight into
    // points, the other members through fromJson. Equal to decodeJsonDocument<ChartPayload>(body), errors included.
    static std::expected<ChartPayload, DecodeError> fromBody(const QByteArray &body);
    // The scanner's part: none when it refuses the body (anything but strict JSON, a value it does not read
    // the way the document reader would, any decoding failure), which fromBody then leaves to the document.
    static std::optional<ChartPayload> scanBody(const QByteArray &body);
    bool operator==(const ChartPayload &) const = default;
};

// The reply of "market.levels".
struct PriceLevels
{
    bool ok = false;
    std::optional<QString> error;
    std::optional<QString> provider;
    std::optional<QString> currency;
    std::optional<QString> basis;
    std::optional<qint64> bars;
    std::optional<qint64> windowDays;
    std::optional<double> lastClose;
    std::optional<QString> lastCloseDate;
    std::optional<double> high52w;
    std::optional<QString> high52wDate;
    std::optional<double> low52w;
    std::optional<QString> low52wDate;
    std::optional<double> recentHigh;
    std::optional<QString> recentHighDate;
    std::optional<qint64> recentDays;
    std::optional<double> pctFrom52wHigh;
    std::optional<double> pctAbove52wLow;
    std::optional<double> pctFromRecentHigh;

    static PriceLevels fromJson(const JsonReader &reader);
    bool operator==(const PriceLevels &) const = default;
};

} // namespace quorvanta
