/*
 * Pins how an IPO state reply and the item types inside it decode from JSON: which keys win over
 * others, what identifiers are built, and which malformed values fail the reply or are passed
 * over. Most tests send literal JSON through state() or item<T>(), which report a decode failure
 * and carry on with a default value. Where the failure itself matters, decodeJson is called
 * directly and its result examined. Two tests share ipo.state.json, one as it stands and one with
 * a single path replaced per case, so an edit to that fixture has to suit both.
 */
#include "IpoTestSupport.h"

#include <ipo/IPOStateResponse.h>

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace quorvanta;
using namespace quorvanta::test;

namespace {

// A failed decode is recorded with the decoder's message but does not stop the caller, whose later
// expectations then run against a default reply. Read the first failure in the log before the ones
// that follow it.
IPOStateResponse state(const QByteArray &json)
{
    auto v = decodeJson<IPOStateResponse>(json);
    EXPECT_TRUE(v.has_value()) << (v ? "" : v.error().describe().toStdString());
    return v.value_or(IPOStateResponse{});
}

// Same contract as state() for a single item type, except that a failure prints the JSON text
// instead of the decoder's message.
template<class T>
T item(const char *json)
{
    auto v = decodeJson<T>(json);
    EXPECT_TRUE(v.has_value()) << json;
    return v.value_or(T{});
}

} // namespace

TEST(IPOState, FixtureDecodesEverySection)
{
    const auto s = state(fixtureBytes(QStringLiteral("ipo.state.json")));
    EXPECT_TRUE(s.ok);
    // Fatal on purpose, like the other ASSERT lines here: the next lines dereference the optional
    // or index the list.
    ASSERT_TRUE(s.offering);
    EXPECT_EQ(s.offering->id, QStringLiteral("ipo_7f3a"));
    ASSERT_TRUE(s.dossier);
    EXPECT_EQ(s.dossier->stageCursor, QStringLiteral("financials"));
    EXPECT_EQ(s.dossier->revision, 12);
    EXPECT_EQ(s.dossier->createdAt, QStringLiteral("1765400000"));

    ASSERT_EQ(s.stages.size(), 3);
    EXPECT_EQ(s.stages[0].confidence, 0.8);
    EXPECT_EQ(s.stages[1].id, QStringLiteral("financials"));
    // The id "unknown" is also what JoinedIdentities expects of a stage object with no fields.
    EXPECT_EQ(s.stages[2].id, QStringLiteral("unknown"));
    EXPECT_EQ(s.stages[2].status, QStringLiteral("pending"));

    ASSERT_TRUE(s.terms) << "the first of the terms list; current_terms not consulted";
    EXPECT_EQ(s.terms->priceFloor, 142.0);
    // In this fixture current_terms holds a cap of 999, as the end of FixtureMutations shows, so
    // 150 can only have come from the terms list.
    EXPECT_EQ(s.terms->priceCap, 150.0);
    EXPECT_EQ(s.terms->currency, QStringLiteral("INR"));
    EXPECT_EQ(s.terms->lotSize, 1000);
    EXPECT_EQ(s.terms->issueAmount, 1240000000.0);
    EXPECT_EQ(s.terms->ofsAmount, 440000000.0);
    EXPECT_EQ(s.terms->refundDate, QStringLiteral("2026-12-15"));

    ASSERT_EQ(s.timeline.size(), 2);
    EXPECT_EQ(s.timeline[0].official, true);
    // The bar stays although nothing follows it; JoinedIdentities covers this form for other
    // types.
    EXPECT_EQ(s.timeline[1].id, QStringLiteral("listing|"));

    ASSERT_EQ(s.financials.size(), 2) << "read from the financial_summary alias";
    EXPECT_EQ(s.financials[0].id, QStringLiteral("revenue|FY26"));
    EXPECT_EQ(s.financials[0].value, 1830.5);
    EXPECT_EQ(s.financials[0].scale, QStringLiteral("crore"));
    EXPECT_EQ(s.financials[0].audited, true);
    EXPECT_EQ(s.financials[0].sourcePage, 212);
    EXPECT_EQ(s.financials[1].metricKey, QStringLiteral("Profit after tax"));
    EXPECT_FALSE(s.financials[1].value);

    ASSERT_EQ(s.financialComparisons.size(), 1);
    EXPECT_TRUE(s.financialComparisons[0].basisComparable);
    // The comparison's identity is asked of a method, and the previous period takes no part in it.
    EXPECT_EQ(s.financialComparisons[0].identity(), QStringLiteral("yoy|revenue|FY26"));

    ASSERT_EQ(s.earningsDrivers.size(), 1);
    EXPECT_EQ(s.earningsDrivers[0].category, QStringLiteral("pricing"));
    EXPECT_EQ(s.earningsDrivers[0].id, QStringLiteral("revenue|pricing|Higher auction prices"));

    ASSERT_EQ(s.qualityFlags.size(), 2);
    EXPECT_EQ(s.qualityFlags[0].title, QStringLiteral("Promoter pledge"));
    EXPECT_EQ(s.qualityFlags[1].title, QStringLiteral("One Time Gain"));
    EXPECT_EQ(s.qualityFlags[1].severity, QStringLiteral("high"));
    EXPECT_EQ(s.qualityFlags[1].temporary, true);

    ASSERT_TRUE(s.valuation);
    EXPECT_EQ(s.valuation->marketCapLow, 4120.0);
    EXPECT_EQ(s.valuation->normalisedEPS, 7.9);
    EXPECT_EQ(s.valuation->peHigh, 17.9);
    EXPECT_TRUE(s.valuation->gmpExcluded);
    ASSERT_TRUE(s.synthesis);
    EXPECT_EQ(s.synthesis->negatives, QStringList({"Weather risk"}));

    ASSERT_EQ(s.gmp.size(), 1);
    EXPECT_EQ(s.gmp[0].value, 18.0);
    EXPECT_EQ(s.gmp[0].id, QStringLiteral("ipowatch|gmp|2026-12-10"));
    ASSERT_EQ(s.subscriptions.size(), 1);
    EXPECT_EQ(s.subscriptions[0].multiple, 3.42);
    EXPECT_EQ(s.subscriptions[0].id, QStringLiteral("NSE|total|2026-12-10T17:00:00Z"));
    ASSERT_EQ(s.evidence.size(), 1);
    EXPECT_EQ(s.evidence[0].title, QStringLiteral("NSE notice"));
    EXPECT_EQ(s.evidence[0].verification, QStringLiteral("verified"));
    EXPECT_EQ(s.warnings, QStringList({"Grey-market quotes are not official demand."}));
    EXPECT_FALSE(s.detail);
}

TEST(IPOState, BareOkReplyHasEveryDefault)
{
    const auto s = state(R"({"ok": true})");
    EXPECT_TRUE(s.ok);
    // Six optionals in one expectation: it fails if any of them is set, without saying which.
    EXPECT_FALSE(s.offering || s.dossier || s.terms || s.valuation || s.synthesis || s.detail);
    EXPECT_TRUE(s.stages.isEmpty() && s.timeline.isEmpty() && s.financials.isEmpty() && s.gmp.isEmpty()
                && s.subscriptions.isEmpty() && s.evidence.isEmpty() && s.gaps.isEmpty() && s.warnings.isEmpty());
}

// Whether current_terms is consulted depends on how terms fails. An object or the first list entry
// wins when it decodes, and an empty list is an answer in itself, giving no terms even though
// current_terms has a cap of 2. A number, a null or an object with a bad field falls through to
// current_terms. With [5] and no current_terms the reply still decodes, just without terms.
TEST(IPOState, TermsAreAnObjectAListOrTheCurrentTerms)
{
    struct Case
    {
        const char *json;
        std::optional<double> cap; // no value: no terms at all
    };
    for (const Case &c : {
             Case{R"({"terms": {"price_cap": 1}, "current_terms": {"price_cap": 2}})", 1.0},
             Case{R"({"terms": [{"price_cap": 1}, {"price_cap": 3}], "current_terms": {"price_cap": 2}})", 1.0},
             Case{R"({"terms": [], "current_terms": {"price_cap": 2}})", std::nullopt},
             Case{R"({"terms": 5, "current_terms": {"price_cap": 2}})", 2.0},
             Case{R"({"terms": {"price_cap": true}, "current_terms": {"price_cap": 2}})", 2.0},
             Case{R"({"terms": null, "current_terms": {"price_cap": 2}})", 2.0},
             Case{R"({"terms": [5]})", std::nullopt},
         }) {
        const auto s = state(c.json);
        if (!c.cap) {
            EXPECT_FALSE(s.terms) << c.json;
            continue;
        }
        ASSERT_TRUE(s.terms) << c.json;
        EXPECT_EQ(s.terms->priceCap, c.cap) << c.json;
    }
    // A malformed current_terms is not swallowed.
    const auto bad = decodeJson<IPOStateResponse>(R"({"terms": 5, "current_terms": {"lot_size": {}}})");
    ASSERT_FALSE(bad);
    // The path points into current_terms, the last place tried, and not at the 5 under terms that
    // led there.
    EXPECT_EQ(bad.error().describe(), QStringLiteral("current_terms.lot_size is not a number"));
}

TEST(IPOState, TermsPriceBandAndSnapshot)
{
    // A band limit may be a number or text: "105" is read as 105.
    const auto band = item<IPOTerms>(R"({"price_band": {"min": 100, "max": "105", "currency": "INR"}})");
    EXPECT_EQ(band.priceFloor, 100.0);
    EXPECT_EQ(band.priceCap, 105.0);
    EXPECT_EQ(band.currency, QStringLiteral("INR"));
    // Flat keys override the band field by field: the cap is 110 and not 105, while the floor, not
    // given flat, is still the band's 100.
    const auto direct = item<IPOTerms>(R"({"price_band": {"min": 100, "max": 105}, "price_cap": 110, "currency": "USD"})");
    EXPECT_EQ(direct.priceFloor, 100.0);
    EXPECT_EQ(direct.priceCap, 110.0);
    EXPECT_EQ(direct.currency, QStringLiteral("USD"));
    const auto partial = item<IPOTerms>(R"({"price_band": {"max": 105}})");
    EXPECT_FALSE(partial.priceFloor);
    // Snapshots are unwrapped through both levels, and the innermost object then replaces
    // everything around it: the lot size is 9 and not 2, and the outer band's minimum of 1 is
    // ignored.
    const auto snap = item<IPOTerms>(R"({"snapshot": {"snapshot": {"lot_size": 9}}, "price_band": {"min": 1}, "lot_size": 2})");
    EXPECT_EQ(snap.lotSize, 9);
    EXPECT_FALSE(snap.priceFloor);
    // A snapshot that fails does not fall back to the flat keys.
    EXPECT_FALSE(decodeJson<IPOTerms>(R"({"snapshot": {"lot_size": []}, "lot_size": 2})"));
}

TEST(IPOState, WarningsAndNestedForms)
{
    EXPECT_EQ(state(R"({"disclaimers": ["a", "b"]})").warnings.size(), 2);
    // An empty warnings list counts as present, so disclaimers is read only when warnings is
    // missing, as in the case above.
    EXPECT_TRUE(state(R"({"warnings": [], "disclaimers": ["a"]})").warnings.isEmpty());
    // Once the inner valuation key is there it decides the outcome: its 3 fails the reply although
    // the outer object has a usable earnings_basis.
    EXPECT_FALSE(decodeJson<IPOStateResponse>(R"({"valuation": {"valuation": 3, "earnings_basis": "x"}})"));
    EXPECT_FALSE(decodeJson<IPOStateResponse>(R"({"synthesis": {"synthesis": {"positives": "x"}}})"));
    // With both spellings sent, "normalised" wins, giving 1 and not 2. The 0 for gmp_excluded is
    // accepted and gives false, whereas FixtureMutations expects a numeric ok to fail.
    const auto flat = state(R"({"valuation": {"eps": {"normalised": 1, "normalized": 2}, "gmp_excluded": 0}})");
    ASSERT_TRUE(flat.valuation);
    EXPECT_EQ(flat.valuation->normalisedEPS, 1.0);
    EXPECT_FALSE(flat.valuation->gmpExcluded);
}

TEST(IPOState, QualityFlagForms)
{
    // A flag may be a bare string, which then serves as both id and title. value(0) yields a
    // default flag if the list is empty, where an index would be out of range.
    const auto bare = state(R"({"quality_flags": ["Promoter pledge"]})").qualityFlags.value(0);
    EXPECT_EQ(bare.id, QStringLiteral("Promoter pledge"));
    EXPECT_EQ(bare.title, QStringLiteral("Promoter pledge"));
    EXPECT_FALSE(bare.temporary);
    const auto category = item<IPOQualityFlag>(R"({"category": "one_time_gain"})");
    EXPECT_EQ(category.title, QStringLiteral("One Time Gain"));
    EXPECT_EQ(category.id, QStringLiteral("One Time Gain"));
    // The persistence text is matched without regard to the capital, and a flag with neither title
    // nor category gets a fixed title.
    const auto persistent = item<IPOQualityFlag>(R"({"persistence": "Temporary"})");
    EXPECT_EQ(persistent.temporary, true);
    EXPECT_EQ(persistent.title, QStringLiteral("Quality flag"));
    EXPECT_EQ(item<IPOQualityFlag>(R"({"persistence": "structural"})").temporary, false);
    // The text "no" decodes without failing and leaves the flag not temporary.
    EXPECT_EQ(item<IPOQualityFlag>(R"({"persistence": "cyclical", "temporary": "no"})").temporary, false);
    // One entry that is neither a string nor an object fails the whole reply.
    EXPECT_FALSE(decodeJson<IPOStateResponse>(R"({"quality_flags": [3]})"));
}

// Ids are joined with bars from other fields when none is sent. A missing part leaves its bar
// behind or takes a default word, so an empty driver becomes "|unclassified|" and an empty quote
// "|gmp|".
TEST(IPOState, JoinedIdentities)
{
    EXPECT_EQ(item<IPOTimelineEvent>("{}").id, QStringLiteral("event|"));
    EXPECT_EQ(item<IPOFinancialRow>(R"({"raw_label": "Revenue"})").id, QStringLiteral("Revenue|"));
    EXPECT_EQ(item<IPOFinancialRow>(R"({"raw_label": "Revenue"})").rawLabel, QStringLiteral("Revenue"));
    // Two comparisons that differ only in their previous period share one identity, so code keyed
    // on it cannot tell them apart.
    EXPECT_EQ(item<IPOFinancialComparison>(R"({"current_period": "FY26", "previous_period": "FY25"})").identity(),
              item<IPOFinancialComparison>(R"({"current_period": "FY26", "previous_period": "FY24"})").identity());
    EXPECT_EQ(item<IPOEarningsDriver>("{}").id, QStringLiteral("|unclassified|"));
    EXPECT_EQ(item<IPOGMPObservation>("{}").id, QStringLiteral("|gmp|"));
    EXPECT_EQ(item<IPOGMPObservation>(R"({"fetched_at": "t2"})").id, QStringLiteral("|gmp|t2"));
    // as_of takes precedence over fetched_at, which is used only when as_of is missing, as the
    // "t2" case above shows for quotes.
    EXPECT_EQ(item<IPOSubscriptionSnapshot>(R"({"as_of": "t1", "fetched_at": "t2"})").id, QStringLiteral("|total|t1"));
    EXPECT_EQ(item<IPOEvidence>(R"({"url": "u"})").id, QStringLiteral("Source receipt|u"));
    EXPECT_EQ(item<IPOStage>("{}").id, QStringLiteral("unknown"));
    // An id that was sent is kept even when empty; only a missing one is built.
    EXPECT_EQ(item<IPOTimelineEvent>(R"({"id": "", "type": "x"})").id, QString());
}

TEST(IPOState, SubscriptionMultiples)
{
    // With both keys sent, subscription_multiple wins: 12, not 10.
    const auto both = item<IPOSubscriptionSnapshot>(R"({"multiple": 10, "subscription_multiple": 12})");
    EXPECT_EQ(both.multiple, 12.0);
    // multiples() pairs each name with its number, total ahead of retail here, and leaves out
    // categories that were not sent.
    const auto total = item<IPOSubscriptionSnapshot>(R"({"total_x": 3, "retail_x": "1.5"})");
    const QList<QPair<QString, double>> expected = {{QStringLiteral("total"), 3.0}, {QStringLiteral("retail"), 1.5}};
    EXPECT_EQ(total.multiples(), expected);
    EXPECT_TRUE(item<IPOSubscriptionSnapshot>("{}").multiples().isEmpty());
}

// One field of the fixture changed at a time: where the reply fails, the path the error names.
TEST(IPOState, FixtureMutations)
{
    // Parsed once and never changed: mutated() returns an edited copy, so no case builds on the
    // one before.
    const QJsonObject base = fixtureObject(QStringLiteral("ipo.state.json"));
    struct Case
    {
        const char *path;
        QJsonValue value;
        const char *failure; // nullptr: the reply still decodes
    };
    // Expected paths use the keys as sent, aliases included, hence financial_summary and
    // grey_market. Several rows come in telling pairs: "twelve" fails as a number while "n/a"
    // decodes, a boolean fails as text in offering.name while 12.5 passes in evidence.0.claim, and
    // a null list entry fails while a null disclaimers does not. An undefined value removes the
    // key altogether.
    const std::vector<Case> cases = {
        {"ok", QJsonValue(1), "ok is not a boolean"},
        {"ok", QJsonValue(QJsonValue::Undefined), nullptr},
        {"offering", QJsonValue(QStringLiteral("ipo_7f3a")), "offering is not an object"},
        {"offering.name", QJsonValue(true), "offering.name is not a string"},
        {"dossier.revision", QJsonValue(QStringLiteral("twelve")), "dossier.revision is not a number"},
        {"dossier.revision", QJsonValue(QStringLiteral("n/a")), nullptr},
        {"stages.1.confidence", QJsonValue(QJsonArray()), "stages.1.confidence is not a number"},
        {"stages.2", QJsonValue(QJsonValue::Null), "stages.2 was null, expected an object"},
        {"terms.0.lot_size", QJsonValue(QJsonObject()), nullptr}, // swallowed: falls to current_terms
        {"current_terms", QJsonValue(7), nullptr},               // never read while terms is a usable list
        {"timeline.0.official", QJsonValue(QStringLiteral("perhaps")), "timeline.0.official is not a boolean"},
        {"financial_summary.0.source_page", QJsonValue(QStringLiteral("p. 212")),
         "financial_summary.0.source_page is not a number"},
        {"financial_summary", QJsonValue(QJsonObject()), "financial_summary is not a list"},
        {"earnings_quality_flags.1", QJsonValue(false), "earnings_quality_flags.1 is not an object"},
        {"valuation.valuation.key_assumptions", QJsonValue(QStringLiteral("none")),
         "valuation.valuation.key_assumptions is not a list"},
        {"grey_market.0.gmp", QJsonValue(QStringLiteral("18 rupees")), "grey_market.0.gmp is not a number"},
        {"subscription.0.provisional", QJsonValue(0.5), "subscription.0.provisional is not a boolean"},
        {"evidence.0.claim", QJsonValue(12.5), nullptr},
        {"gaps", QJsonValue(QJsonArray{1}), "gaps.0 is not a string"},
        {"disclaimers", QJsonValue(QJsonValue::Null), nullptr},
        {"detail", QJsonValue(QJsonObject()), "detail is not a string"},
    };
    for (const Case &c : cases) {
        const auto reply = decodeJson<IPOStateResponse>(bytes(mutated(base, QString::fromUtf8(c.path), c.value)));
        if (!c.failure) {
            EXPECT_TRUE(reply.has_value()) << c.path << ": " << (reply ? "" : reply.error().describe().toStdString());
            continue;
        }
        // Fatal because error() on the next line needs a reply that failed.
        ASSERT_FALSE(reply.has_value()) << c.path;
        EXPECT_EQ(reply.error().describe(), QString::fromUtf8(c.failure)) << c.path;
    }
    // The swallowed terms failure falls back to current_terms.
    const auto fallback = state(bytes(mutated(base, QStringLiteral("terms.0.lot_size"), QJsonObject())));
    ASSERT_TRUE(fallback.terms);
    // The cap of 999 belongs to current_terms; the intact terms list would have given 150.
    EXPECT_EQ(fallback.terms->priceCap, 999.0);
}

namespace {

// `depth` levels of {"key": {"key": … {leaf} …}}, built as text so that no recursion is needed to make it.
QByteArray nested(const char *key, int depth, const char *leaf)
{
    // nested("valuation", 2, "{}") yields {"valuation": {"valuation": {}}}, and a depth of 0
    // yields the leaf alone.
    QByteArray json;
    for (int i = 0; i < depth; ++i)
        json += QByteArray("{\"") + key + "\": ";
    json += leaf;
    // One closing brace for each level opened in the loop; the two counts must stay equal or the
    // text is no longer JSON.
    json += QByteArray(depth, '}');
    return json;
}

} // namespace

// Brackets the nesting limit without fixing it: up to 20 levels must decode, while 300 inside a
// reply and 1000 alone must be refused. A limit moved within that gap leaves this test passing.
TEST(IPOState, DeepNestedFormsAreRefusedNotRecursedWithoutEnd)
{
    // A few levels, as a core may send them, still decode.
    const auto shallow = decodeJson<IPOValuation>(nested("valuation", 5, R"({"gmp_excluded": true})"));
    ASSERT_TRUE(shallow);
    EXPECT_TRUE(shallow->gmpExcluded);
    ASSERT_TRUE(decodeJson<IPOSynthesis>(nested("synthesis", 20, R"({"thesis": "t"})")));
    ASSERT_TRUE(decodeJson<IPOTerms>(nested("snapshot", 20, R"({"lot_size": 5})")));

    // Deep ones fail as malformed, whatever the reader's own nesting limit.
    for (const char *key : {"valuation", "synthesis", "snapshot"}) {
        SCOPED_TRACE(key);
        const QByteArray deep = nested(key, 1000, "{}");
        // The decoded type is a template argument, so each key needs its own branch. The view
        // compares characters; comparing the bare pointers would compare addresses.
        if (QByteArrayView(key) == "valuation") {
            const auto v = decodeJson<IPOValuation>(deep);
            ASSERT_FALSE(v);
            EXPECT_EQ(v.error().kind, DecodeError::Kind::Malformed);
        } else if (QByteArrayView(key) == "synthesis") {
            ASSERT_FALSE(decodeJson<IPOSynthesis>(deep));
        } else {
            ASSERT_FALSE(decodeJson<IPOTerms>(deep));
        }
    }
    // Inside a reply: a deep valuation or synthesis fails the reply; deep terms are passed over like any
    // malformed terms, and the next reply decodes as usual.
    EXPECT_FALSE(decodeJson<IPOStateResponse>("{\"ok\": true, \"valuation\": " + nested("valuation", 300, "{}") + "}"));
    EXPECT_FALSE(decodeJson<IPOStateResponse>("{\"ok\": true, \"synthesis\": " + nested("synthesis", 300, "{}") + "}"));
    const auto terms = decodeJson<IPOStateResponse>("{\"ok\": true, \"terms\": " + nested("snapshot", 300, "{}") +
                                                    ", \"current_terms\": {\"lot_size\": 7}}");
    // Checks both that the reply decoded and that it has terms, before the double dereference
    // below.
    ASSERT_TRUE(terms && terms->terms);
    EXPECT_EQ(terms->terms->lotSize, 7);
    // Repeats a shallow decode after the refusals: a depth count left over from them would make
    // this one fail.
    EXPECT_TRUE(decodeJson<IPOValuation>(nested("valuation", 5, "{}")));
}

// A number that cannot be held as qint64 leaves its field absent and the object still decodes, so
// one absurd figure does not cost the whole item.
TEST(IPOState, WholeNumberFieldsOutOfRangeAreAbsent)
{
    struct Case
    {
        const char *value;
        std::optional<qint64> expected;
    };
    // The text 9223372036854775807 is the largest qint64, yet it is expected to be absent; as a
    // double it rounds up to 2^63, which no longer fits. Grouping commas are dropped and fractions
    // cut towards zero: "1,500.9" gives 1500 and -2.7 gives -2, where rounding down would give -3.
    const Case cases[] = {
        {"\"inf\"", std::nullopt},   {"\"-Infinity\"", std::nullopt}, {"\"nan\"", std::nullopt},
        {"1e30", std::nullopt},      {"\"-9.3e18\"", std::nullopt},   {"\"9223372036854775807\"", std::nullopt},
        {"\"1,500.9\"", 1500},       {"-2.7", -2},                   {"\"n/a\"", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        // Spliced in as raw JSON, which is why the text cases carry their own quotes. The same
        // value goes through three types to hold them to one rule.
        const QByteArray v(c.value);
        const auto terms = decodeJson<IPOTerms>("{\"lot_size\": " + v + "}");
        ASSERT_TRUE(terms);
        // An empty optional equals only another empty one, so a field set to 0 would not pass for
        // an absent one.
        EXPECT_EQ(terms->lotSize, c.expected);
        const auto dossier = decodeJson<IPODossier>("{\"revision\": " + v + "}");
        ASSERT_TRUE(dossier);
        EXPECT_EQ(dossier->revision, c.expected);
        const auto row = decodeJson<IPOFinancialRow>("{\"source_page\": " + v + "}");
        ASSERT_TRUE(row);
        EXPECT_EQ(row->sourcePage, c.expected);
    }
}
