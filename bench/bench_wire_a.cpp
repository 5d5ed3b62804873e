// bench-links: quorvanta_model
// Decoding throughput of the largest replies: a 500-holding overview with sparklines, a 5,000-point intraday
// chart, a 1,000-message chat history and a 100-item news gather. Bodies are generated here, deterministically.

#include <model/NewsStatePayload.h>
#include <model/PortfolioOverview.h>
#include <model/StatePayload.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

using namespace quorvanta;

namespace {

// Without indentation the byte rates measure content and not whitespace.
QByteArray compact(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// The steps look irregular but are the same on every run. With seed 2 and i = 3, 111 % 101 is 10,
// giving 1000 + 1 + 2.5 = 1003.5. Since 37 and 101 share no factor, no value repeats within the
// first 101 points.
QJsonArray sparkline(int seed, int n)
{
    QJsonArray a;
    for (int i = 0; i < n; ++i)
        a.append(1000.0 + seed * 0.5 + (i * 37 % 101) * 0.25);
    return a;
}

QByteArray overviewBody()
{
    QJsonArray holdings;
    for (int i = 0; i < 500; ++i) {
        const bool inr = i % 5 != 0;
        const double price = 100.0 + i * 3.25;
        const double qty = 1 + i % 40;
        // Cost is 0.9 and gain 0.1 of the market value, so the fixed gain_pct of 11.11 fits each
        // row. Row 10 has price 132.5 and quantity 11: value 1457.5, cost 1311.75, gain 145.75.
        // Every fifth row is in dollars, which is what makes mixed_currencies true below.
        holdings.append(QJsonObject{
            {"id", i + 1}, {"symbol", QStringLiteral("SYM%1").arg(i)}, {"exchange", inr ? "NSE" : "NASDAQ"},
            {"venue", "kite"}, {"qty", qty}, {"avg_cost", price * 0.9}, {"currency", inr ? "INR" : "USD"},
            {"source", "kite"}, {"asset_class", i % 17 == 0 ? "cash" : "equity"}, {"chart_provider", "kite"},
            {"chart_ticker", QStringLiteral("NSE:SYM%1").arg(i)}, {"chart_currency", inr ? "INR" : "USD"},
            {"chart_available", true}, {"price", price}, {"price_currency", inr ? "INR" : "USD"},
            {"price_as_of", 1765526000.0}, {"market_value", price * qty}, {"has_cost_basis", true},
            {"cost", price * qty * 0.9}, {"gain", price * qty * 0.1}, {"gain_pct", 11.11}, {"day_change_pct", 0.5},
            {"sparkline", sparkline(i, 30)}, {"spark_span", "1M"}, {"allocation_pct", 0.2}, {"price_source", "live"}});
    }
    QJsonArray indices;
    for (int i = 0; i < 6; ++i)
        indices.append(QJsonObject{{"spec", QStringLiteral("NSE:INDEX%1").arg(i)}, {"price", 25000.0 + i},
                                   {"as_of", 1765526000.0}, {"sparkline", sparkline(i, 30)}, {"spark_span", "5D"}});
    // The count repeats the loop bound above, and allocation_pct of 0.2 is 100 / 500; change all
    // three together.
    return compact({{"ok", true}, {"as_of", 1765526000.0}, {"count", 500}, {"holdings", holdings}, {"indices", indices},
                    {"totals", QJsonObject{{"market_value", 1.0e7}, {"currency", "INR"}, {"mixed_currencies", true}}}});
}

QByteArray chartBody()
{
    QJsonArray points;
    for (int i = 0; i < 5000; ++i) {
        // 7919 shares no factor with 1000, so 1000 consecutive points take 1000 different closes
        // from 1500.0 to 1599.9 before the pattern repeats. Point 1 gives 919 * 0.1, a close of
        // 1591.9.
        const double close = 1500.0 + (i * 7919 % 1000) * 0.1;
        // A session is 375 one-minute points, or 22,500 seconds; the extra 63,900 after each
        // brings the step to 86,400, so point 375 falls exactly one day after point 0. The 5,000
        // points make 13 full sessions and one of 125. The offsets keep low < open < close < high.
        points.append(QJsonObject{{"ts", 1765424700.0 + i * 60 + (i / 375) * 63900}, {"open", close - 0.4},
                                  {"high", close + 1.1}, {"low", close - 1.3}, {"close", close}, {"volume", 1000 + i}});
    }
    return compact({{"ok", true}, {"asset_class", "equity"}, {"provider", "kite"}, {"ticker", "NSE:INFY"},
                    {"currency", "INR"}, {"points", points}, {"interval", "minute"}, {"as_of", 1765526000.0}});
}

QByteArray historyBody()
{
    QJsonArray messages;
    // Roles alternate, starting with the user, and timestamps rise by 30 seconds, so the history
    // is in order.
    for (int i = 0; i < 1000; ++i)
        messages.append(QJsonObject{{"role", i % 2 ? "assistant" : "user"},
                                    {"content", QStringLiteral("Message %1: what moved the Nifty bank index today, and "
                                                               "should I trim my HDFCBANK position?").arg(i)},
                                    {"ts", 1765000000.0 + i * 30}});
    return compact({{"ok", true}, {"messages", messages}});
}

QByteArray gatherBody()
{
    QJsonArray items;
    for (int i = 0; i < 100; ++i)
        items.append(QJsonObject{
            {"title", QStringLiteral("Story %1 about Indian markets").arg(i)},
            {"url", QStringLiteral("https://news.example.in/markets/story-%1.html").arg(i)}, {"source", "Mint"},
            {"provider", "newsapi"}, {"published_at", 1765500000.0 + i}, {"age_minutes", 30.0 + i},
            {"freshness", "fresh"}, {"summary", QStringLiteral("A summary of story %1, two sentences long. ").arg(i).repeated(3)},
            {"matched_keywords", QJsonArray{"nifty", "rbi"}}, {"trust_tier", 1 + i % 3}, {"sentiment", "neutral"},
            {"image_url", QStringLiteral("https://img.example.in/%1.jpg").arg(i)}, {"region", "india"},
            {"category", "markets"}, {"source_count", 1 + i % 4}});
    QJsonArray top;
    // Each entry is a two-element array, name then count, and not an object, so the decoder has to
    // read it by position. Counts fall from 10 to 1.
    for (int i = 0; i < 10; ++i)
        top.append(QJsonArray{QStringLiteral("Source %1").arg(i), 10 - i});
    return compact({{"ok", true}, {"market", "india"}, {"items", items},
                    {"digest", QJsonObject{{"bullets", QJsonArray{"One.", "Two."}}, {"top_sources", top}}},
                    {"signals", QJsonObject{{"catalysts", QJsonArray{}}, {"risks", QJsonArray{}}, {"conflicts", QJsonArray{}}}}});
}

// T appears only in the body, so callers must name it. The result is created and destroyed inside
// the loop, so freeing the decoded value is part of the measured time.
template<class T>
void decodeLoop(benchmark::State &state, const QByteArray &body)
{
    for (auto _ : state) {
        auto result = decodeJson<T>(body);
        if (!result) {
            // The temporary string lasts until the end of this statement, which keeps the c_str()
            // pointer valid for the call. Leaving the loop afterwards is required by the library
            // once a run is skipped.
            state.SkipWithError(result.error().describe().toStdString().c_str());
            break;
        }
        // Nothing else reads the result, so this keeps the compiler from dropping the decoding.
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * body.size());
}

void BM_DecodeOverview500(benchmark::State &state)
{
    // The library may call this function several times while it settles the iteration count; a
    // static body is generated only on the first call. The other three cases do the same.
    static const QByteArray body = overviewBody();
    decodeLoop<PortfolioOverview>(state, body);
}

void BM_DecodeChart5000(benchmark::State &state)
{
    static const QByteArray body = chartBody();
    decodeLoop<ChartPayload>(state, body);
}

void BM_DecodeChatHistory1000(benchmark::State &state)
{
    static const QByteArray body = historyBody();
    decodeLoop<ChatHistoryResponse>(state, body);
}

void BM_DecodeNewsGather100(benchmark::State &state)
{
    static const QByteArray body = gatherBody();
    decodeLoop<NewsGatherResult>(state, body);
}

} // namespace

BENCHMARK(BM_DecodeOverview500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeChart5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeChatHistory1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeNewsGather100)->Unit(benchmark::kMillisecond);
// This supplies main() without creating a Qt application object, so cases added here can't depend
// on an event loop.
BENCHMARK_MAIN();
