// The demo core's chat, voice and news answers against the portfolio page beside them: every symbol they name
// is held, every price, level, day change and share they state is the one the page shows (each equity's share
// as on the allocation bar), and every story they quote is in the news. A figure no rule explains fails too.

#include "state/StateFixture.h"

#include <app/kit/Money.h>
#include <pages/portfolio/PortfolioRules.h>

#include <QRegularExpression>

#include <cmath>

using namespace Qt::StringLiterals;

namespace quorvanta::test {

namespace {

// What the portfolio page shows, worked out from the overview with the page's own rules.
struct PageFigures
{
    QHash<QString, EnrichedHolding> held;            // by symbol
    QHash<QString, double> equityShare;              // % of the equities, as on the allocation bar
    QHash<QString, double> classShare;               // % of the rupee holdings, by asset class
    QHash<QString, MarketIndex> tape;                // by label
    double equityDayChange = 0;                      // value-weighted, %
    QList<PortfolioRules::BarSlice> bar;             // the rupee group of the allocation bar
};

// Both share maps first gather rupee sums and are turned into percentages once the totals are
// known, so nothing may read them as shares before the two loops that divide.
PageFigures pageFigures(const PortfolioOverview &overview)
{
    PageFigures f;
    double rupees = 0, equities = 0, now = 0, before = 0;
    for (const EnrichedHolding &h : overview.holdings) {
        // The holding is recorded before the filter below, so a symbol in another currency or
        // without a value still counts as held. A second holding of the same symbol replaces the
        // first here, while its value is still added to the shares.
        f.held.insert(h.symbol, h);
        if (h.priceCurrency != QStringLiteral("INR") || !h.marketValue || *h.marketValue <= 0)
            continue;
        rupees += *h.marketValue;
        f.classShare[h.assetClass] += *h.marketValue;
        if (h.assetClass != QStringLiteral("equity"))
            continue;
        equities += *h.marketValue;
        f.equityShare[h.symbol] += *h.marketValue;
        // An equity without a day change stays out of both sums. Counting it in one of them would
        // show up as a gain or a loss that nobody made.
        if (h.dayChangePct) {
            now += *h.marketValue;
            // Yesterday's value is worked back from today's. With 220 at +10% and 95 at -5%, now
            // is 315 and before is 200 + 100 = 300, so the equities are up 5%, where a plain mean
            // of the two moves would give 2.5%.
            before += *h.marketValue / (1 + *h.dayChangePct / 100);
        }
    }
    // With no rupee holdings the map is empty, so the zero total is not divided by.
    for (double &v : f.classShare)
        v = v / rupees * 100;
    for (double &v : f.equityShare)
        v = v / equities * 100;
    // When no equity has a day change this is 0/0, a NaN, and a stated move compared with it in
    // expectMove fails.
    f.equityDayChange = (now / before - 1) * 100;
    for (const MarketIndex &index : overview.indices)
        f.tape.insert(index.label, index);
    // The bar comes from the page's own rules and not from the sums above, which lets the chat
    // test compare the two. Without a rupee group it stays empty, and the rules that index it
    // assert its size first.
    const auto bars = PortfolioRules::allocationBars(
        PortfolioRules::tabHoldings(std::optional<PortfolioOverview>(overview), AssetClassTab::equities));
    for (const PortfolioRules::BarGroup &g : bars)
        if (g.currency == QStringLiteral("INR"))
            f.bar = g.slices;
    return f;
}

// Checks one answer: each rule matches the claims of one kind and checks them; what is left may hold no figure
// (a share, a rupee amount or a level) and no symbol that the page does not hold.
class AnswerCheck
{
public:
    // The page is held by reference and must outlive the checker; the titles are copied.
    AnswerCheck(const PageFigures &page, const QStringList &newsTitles) : m_page(page), m_news(newsTitles) {}

    // The rules run in a fixed order on a working copy of the answer, each cutting out the claims
    // it has checked. Wording that no rule knows therefore keeps its figures until the sweep at
    // the end and fails there, so a new phrase in the demo's answers needs a new rule here.
    void check(const QString &answer)
    {
        SCOPED_TRACE(answer.toStdString());
        QString rest = answer;
        // Quoted stories first: their own figures are the news', not the portfolio's.
        consume(rest, uR"re("([^"]+)" \(([^)]+)\))re"_s, [&](const QRegularExpressionMatch &m) {
            EXPECT_TRUE(m_news.contains(m.captured(1) + u" ("_s + m.captured(2) + u")"_s)) << "no such story";
        });
        // Two wordings share this rule. "RELIANCE is up 1.2% today at ₹2,950.40" fills all four
        // captures, while "HINDUNILVR last traded at ₹2,400.00" leaves the second and third empty,
        // and its move is left to the next rule.
        consume(rest, uR"re(([A-Z][A-Z0-9-]+) (?:is (up|down) ([\d.]+)% today at|last traded at) ₹([\d,]+\.\d\d))re"_s,
                [&](const QRegularExpressionMatch &m) {
                    const EnrichedHolding h = holding(m.captured(1));
                    EXPECT_EQ(m.captured(4), Money::plain(h.price.value_or(-1))) << "price of " << h.symbol.toStdString();
                    // A missing day change becomes 1e9, far outside the tolerance of a stated
                    // percentage, so a move claimed for a holding that has none fails.
                    if (!m.captured(2).isEmpty())
                        expectMove(m.captured(2), m.captured(3), h.dayChangePct.value_or(1e9));
                });
        // This has to run after the price rule, which sets m_lastSymbol. As consume works through
        // all matches of one rule before the next begins, an answer can carry one such sentence:
        // with two, both exchanges would be compared with the later symbol.
        consume(rest, uR"re(on the (NSE|BSE), (up|down) ([\d.]+)% today)re"_s, [&](const QRegularExpressionMatch &m) {
            // Follows "SYMBOL last traded at …", whose symbol the exchange and the move belong to.
            const EnrichedHolding h = holding(m_lastSymbol);
            EXPECT_EQ(m.captured(1), h.exchange.value_or(QString()));
            expectMove(m.captured(2), m.captured(3), h.dayChangePct.value_or(1e9));
        });
        // The move and the "is" are both optional, so "Nifty 50 up 0.4% today at 24,500.00" and
        // "India VIX is at 13.20" both match. Without "today" a move does not match here, which is
        // why Nifty Bank has a rule of its own below.
        consume(rest, uR"re((India VIX|Nifty 50|Nifty Bank|Nifty IT|Sensex)(?: (up|down) ([\d.]+)% today)?(?: is)? at ([\d,]+\.\d\d))re"_s,
                [&](const QRegularExpressionMatch &m) {
                    const MarketIndex index = m_page.tape.value(m.captured(1));
                    EXPECT_EQ(m.captured(4), Money::plain(index.price.value_or(-1))) << m.captured(1).toStdString();
                    if (!m.captured(2).isEmpty())
                        expectMove(m.captured(2), m.captured(3), index.dayChangePct.value_or(1e9));
                });
        consume(rest, uR"re(Nifty Bank (up|down) ([\d.]+)% at ([\d,]+\.\d\d))re"_s, [&](const QRegularExpressionMatch &m) {
            const MarketIndex index = m_page.tape.value(u"Nifty Bank"_s);
            EXPECT_EQ(m.captured(3), Money::plain(index.price.value_or(-1)));
            expectMove(m.captured(1), m.captured(2), index.dayChangePct.value_or(1e9));
        });
        // This takes a move stated without a level and must follow the level rule. Run earlier, it
        // would cut "the Nifty 50 up 0.4%" out of "the Nifty 50 up 0.4% today at 24,500.00" and
        // leave the level behind as an unchecked figure.
        consume(rest, uR"re(the Nifty 50 (?:is )?\(?(up|down) ([\d.]+)%)re"_s, [&](const QRegularExpressionMatch &m) {
            expectMove(m.captured(1), m.captured(2), m_page.tape.value(u"Nifty 50"_s).dayChangePct.value_or(1e9));
        });
        consume(rest, uR"re(equities are (up|down) ([\d.]+)% today)re"_s, [&](const QRegularExpressionMatch &m) {
            expectMove(m.captured(1), m.captured(2), m_page.equityDayChange);
        });
        // The base here is all rupee holdings, not the equities as in the rules below. The gold
        // bond is looked up under the asset class "unknown", and a class the page lacks reads as
        // 0%.
        consume(rest, uR"re(equities ([\d.]+)%, cash ([\d.]+)% and the sovereign gold bond \(SGB-2031\) ([\d.]+)%)re"_s,
                [&](const QRegularExpressionMatch &m) {
                    expectShare(m.captured(1), m_page.classShare.value(u"equity"_s), "equities");
                    expectShare(m.captured(2), m_page.classShare.value(u"cash"_s), "cash");
                    expectShare(m.captured(3), m_page.classShare.value(u"unknown"_s), "gold bond");
                });
        // A group of holdings and its share of the equities, against the profile's cap when one is named.
        consume(rest, uR"re(\(([A-Z][A-Z, ]+)\) (?:is|carry) ([\d.]+)% of your equities(?:, (above|within) the (\d+)% you set as a sector limit)?)re"_s,
                [&](const QRegularExpressionMatch &m) {
                    // The shares are summed from the unrounded figures. For "(AAA, BBB) is 31.5%
                    // of your equities, above the 30% you set as a sector limit", with shares of
                    // 20.02 and 11.47, the sum 31.49 is within tolerance of 31.5 and over 30.
                    double sum = 0;
                    for (const QString &symbol : m.captured(1).split(u", "_s))
                        sum += m_page.equityShare.value(holding(symbol).symbol, -1e9);
                    expectShare(m.captured(2), sum, "group");
                    if (!m.captured(3).isEmpty()) {
                        // The comparison is strict and uses the unrounded sum, so a group exactly
                        // at the limit must be called "within".
                        EXPECT_EQ(m.captured(3) == u"above"_s, sum > m.captured(4).toDouble());
                    }
                });
        consume(rest, uR"re(largest single position is ([A-Z][A-Z0-9-]+) at ([\d.]+)% of your equities(?:, over your (\d+)% single-name cap)?)re"_s,
                [&](const QRegularExpressionMatch &m) {
                    // A failed ASSERT leaves the lambda alone: consume still cuts the claim out
                    // and the remaining rules run.
                    ASSERT_FALSE(m_page.bar.isEmpty());
                    EXPECT_EQ(m.captured(1), m_page.bar.first().id) << "the bar's largest slice";
                    expectShare(m.captured(2), m_page.bar.first().pct, "largest");
                    if (!m.captured(3).isEmpty()) {
                        EXPECT_GT(m_page.bar.first().pct, m.captured(3).toDouble());
                    }
                });
        consume(rest, uR"re(([A-Z][A-Z0-9-]+), ([A-Z][A-Z0-9-]+), ([A-Z][A-Z0-9-]+) and ([A-Z][A-Z0-9-]+) lead the equities)re"_s,
                [&](const QRegularExpressionMatch &m) {
                    ASSERT_GE(m_page.bar.size(), 4);
                    // The order counts as well as the names: capture 1 must be the bar's first
                    // slice and capture 4 its fourth.
                    for (int i = 0; i < 4; ++i)
                        EXPECT_EQ(m.captured(i + 1), m_page.bar[i].id) << "slice " << i;
                });
        consume(rest, uR"re(Across your (\d+) holdings)re"_s, [&](const QRegularExpressionMatch &m) {
            // The map is keyed by symbol, so this counts distinct symbols in every currency, not
            // rows of the book.
            EXPECT_EQ(m.captured(1).toInt(), m_page.held.size());
        });

        // Whatever is left: no figure the rules above did not check, and only held symbols.
        static const QRegularExpression figure(uR"re(₹|\d+(\.\d+)?%|\d[\d,]*\.\d\d)re"_s);
        // A rupee sign, a percentage or a number with two decimals counts as a figure. A bare
        // whole number does not, so "3 stories" passes.
        EXPECT_FALSE(figure.match(rest).hasMatch()) << "an unchecked figure in: " << rest.toStdString();
        // Words of three or more capitals or digits are taken for symbols, hyphenated parts
        // included, so SGB-2031 is one word. Shorter ones such as IT are not looked at.
        static const QRegularExpression word(uR"re(\b[A-Z][A-Z0-9]{2,}(?:-[A-Z0-9]+)*\b)re"_s);
        static const QStringList notSymbols{u"RBI"_s, u"NSE"_s, u"BSE"_s, u"VIX"_s};
        for (auto it = word.globalMatch(rest); it.hasNext();) {
            const QString w = it.next().captured();
            EXPECT_TRUE(notSymbols.contains(w) || m_page.held.contains(w)) << w.toStdString() << " is not held";
        }
    }

private:
    // The search restarts from the beginning after each cut. The space left in place of a claim
    // keeps its neighbours from joining into a new word or number, and a pattern must not match
    // that space alone or the loop would not end.
    template<typename Check>
    void consume(QString &text, const QString &pattern, Check check)
    {
        const QRegularExpression re(pattern);
        EXPECT_TRUE(re.isValid()) << pattern.toStdString();
        for (QRegularExpressionMatch m = re.match(text); m.hasMatch(); m = re.match(text)) {
            // The first capture is a symbol in some rules and a direction, a title or an index in
            // others; the lookup among the held symbols tells them apart.
            if (!m.captured(1).isEmpty() && m.captured(1).front().isUpper() && m_page.held.contains(m.captured(1)))
                m_lastSymbol = m.captured(1);
            check(m);
            text.replace(m.capturedStart(), m.capturedLength(), u" "_s);
        }
    }

    EnrichedHolding holding(const QString &symbol)
    {
        EXPECT_TRUE(m_page.held.contains(symbol)) << symbol.toStdString() << " is not held";
        return m_page.held.value(symbol, EnrichedHolding{});
    }

    // One decimal, as the answers print them.
    static void expectShare(const QString &stated, double actual, const char *what)
    {
        // Rounding to one decimal moves a value by up to 0.05, as from 12.25 to 12.3; the extra
        // 0.001 absorbs floating-point error.
        EXPECT_NEAR(stated.toDouble(), actual, 0.051) << what;
    }
    static void expectMove(const QString &direction, const QString &stated, double actual)
    {
        // The direction follows the unrounded move, and zero counts as up. A move of -0.04 is
        // expected as "down 0.0%".
        EXPECT_EQ(direction, actual >= 0 ? u"up"_s : u"down"_s);
        EXPECT_NEAR(stated.toDouble(), std::abs(actual), 0.051);
    }

    const PageFigures &m_page;
    QStringList m_news;
    QString m_lastSymbol;
};

} // namespace

class DemoAnswers : public StateFixture
{
protected:
    void SetUp() override
    {
        // The base fixture is set up before the state is made, and the state before the client is
        // handed over. A failed ASSERT here keeps the test body from running.
        StateFixture::SetUp();
        makeState();
        ASSERT_TRUE(handDemoCoreClient());
    }

    PageFigures page()
    {
        // A function that returns a value cannot use ASSERT, so a failed load is recorded and
        // empty figures are returned in place of reading an absent overview.
        EXPECT_TRUE(awaitTask(state->loadPortfolioOverview(false)));
        const auto &overview = state->portfolio().portfolioOverview;
        return overview ? pageFigures(*overview) : PageFigures{};
    }

    QStringList newsTitles()
    {
        NewsGatherRequest request;
        request.market = u"india"_s;
        const auto gathered = awaitTask(state->client()->gatherNews(request), 30s);
        QStringList titles;
        // The form "title (source)" is the one the checker rebuilds from a quoted story, and the
        // two must stay alike.
        if (gathered && gathered->has_value())
            for (const NewsItem &item : (*gathered)->items)
                titles.append(item.title + u" ("_s + item.source + u")"_s);
        EXPECT_FALSE(titles.isEmpty());
        return titles;
    }

    // The demo's agent now and then fails a message, as a real provider does: one more try.
    QString chatAnswer(const QString &question)
    {
        for (int attempt = 0; attempt < 2; ++attempt) {
            const auto reply = awaitTask(state->client()->sendChat(ChatRequest{question}), 30s);
            if (reply && reply->has_value())
                return (*reply)->reply;
        }
        // The failure is recorded here because the empty answer returned next makes no claims and
        // would pass the checker.
        ADD_FAILURE() << "no answer to " << question.toStdString();
        return {};
    }
};

TEST_F(DemoAnswers, ChatAgreesWithThePortfolioItsOpeningAndEachAnswer)
{
    const QStringList news = newsTitles();
    const PageFigures figures = page();
    ASSERT_FALSE(figures.bar.isEmpty());
    // The share worked out here is the allocation bar's.
    for (const PortfolioRules::BarSlice &slice : figures.bar) {
        if (!slice.isOther) {
            EXPECT_NEAR(figures.equityShare.value(slice.id), slice.pct, 1e-9) << slice.id.toStdString();
        }
    }
    AnswerCheck check(figures, news);

    const auto history = awaitTask(state->client()->chatHistory(200));
    ASSERT_TRUE(history && history->has_value());
    int answers = 0;
    for (const ChatHistoryMessage &m : (*history)->messages)
        if (m.role == u"assistant"_s) {
            check.check(m.content);
            ++answers;
        }
    // The count keeps the loop from passing on a history without assistant messages.
    EXPECT_EQ(answers, 2);
    for (const QString &question : {u"Which risk indicators matter now?"_s, u"How are my weights spread?"_s,
                                    u"What did the RBI do on rates?"_s, u"Anything else?"_s})
        check.check(chatAnswer(question));
}

TEST_F(DemoAnswers, VoiceAgreesWithThePortfolioInWordsAndDataPoints)
{
    const PageFigures figures = page();
    // With no titles given, a news story quoted in a spoken answer fails.
    AnswerCheck check(figures, {});
    const auto session = awaitTask(state->client()->createVoiceSession());
    ASSERT_TRUE(session && session->has_value() && (*session)->sessionId);
    int turn = 0;
    // A holding on each exchange, the market and the catch-all answer.
    for (const QString &said : {u"How is RELIANCE doing"_s, u"What about HINDUNILVR"_s, u"How is the market"_s,
                                u"Good morning"_s}) {
        SCOPED_TRACE(said.toStdString());
        VoiceTurnRequest request;
        request.sessionId = *(*session)->sessionId;
        request.turnId = u"t%1"_s.arg(++turn);
        request.transcript = said;
        const auto reply = awaitTask(state->client()->voiceTurn(request), 30s);
        ASSERT_TRUE(reply && reply->has_value());
        check.check((*reply)->displayText.value_or(QString()));
        for (const VoiceDataPoint &point : (*reply)->dataPoints.value_or(QList<VoiceDataPoint>{})) {
            const QString subject = point.subject.value_or(QString());
            SCOPED_TRACE(subject.toStdString());
            // A subject is looked up as an index label first and otherwise has to be a held
            // symbol.
            if (figures.tape.contains(subject)) {
                EXPECT_NEAR(point.value.value_or(QString()).toDouble(), figures.tape[subject].price.value_or(-1), 0.005);
                continue;
            }
            ASSERT_TRUE(figures.held.contains(subject));
            const EnrichedHolding &h = figures.held[subject];
            // The tolerance is half of the second decimal. A missing value reads as 0 and a
            // missing price as -1, so neither matches a real price, nor do they match each other.
            EXPECT_NEAR(point.value.value_or(QString()).toDouble(), h.price.value_or(-1), 0.005);
            // The "?" keeps a missing source from matching a missing exchange.
            EXPECT_EQ(point.source.value_or(QString()), h.exchange.value_or(u"?"_s));
        }
    }
}

// The supervisor's stale-price concern names a holding the page shows without a live price.
TEST_F(DemoAnswers, StalePriceConcernNamesAHoldingWithoutALivePrice)
{
    const PageFigures figures = page();
    const auto reply = awaitTask(state->client()->state());
    ASSERT_TRUE(reply && reply->has_value() && (*reply)->supervisor);
    // The pattern is anchored at both ends, so concerns worded otherwise are passed over, and the
    // symbol is whatever stands between the fixed words.
    static const QRegularExpression stale(uR"re(^Price data for (\S+) is older than a day\.$)re"_s);
    int named = 0;
    for (const SupervisorSnapshot::Concern &concern : (*reply)->supervisor->concerns) {
        const QRegularExpressionMatch m = stale.match(concern.text);
        if (!m.hasMatch())
            continue;
        ++named;
        SCOPED_TRACE(concern.text.toStdString());
        ASSERT_TRUE(figures.held.contains(m.captured(1)));
        // A holding without a price source counts as not live.
        EXPECT_NE(figures.held[m.captured(1)].priceSource.value_or(QString()), u"live"_s);
    }
    // Without this the test would pass when no concern matched the pattern.
    EXPECT_GE(named, 1);
}

} // namespace quorvanta::test
