/*
 * Checks how IPO list and discovery replies are decoded, which fallbacks fill in missing fields,
 * and which malformed values fail a whole reply. Two tests decode fixture files in full; the
 * others use short inline JSON, each isolating one rule such as the order of identity keys or the
 * choice between an exchange list and a segment text. Candidates are also encoded and decoded
 * again to show which fields survive the trip. The last test covers the raw names of the research
 * modes and the wording of the run prompt.
 */
#include "IpoTestSupport.h"

#include <ipo/IPODiscoveryResponse.h>
#include <ipo/IPOListResponse.h>
#include <ipo/IPORunPrompt.h>
#include <ipo/ResearchMode.h>

#include <QJsonDocument>
#include <QSet>

#include <gtest/gtest.h>

using namespace quorvanta;
using namespace quorvanta::test;

namespace {

// Reports a decoding error as a test failure, then returns a default T so that the caller can
// carry on. ASSERT macros cannot be used here because they return without a value. Tests that
// expect a failure call decodeJson directly.
template<class T>
T decoded(const QByteArray &json)
{
    auto v = decodeJson<T>(json);
    EXPECT_TRUE(v.has_value()) << (v ? "" : v.error().describe().toStdString());
    return v.value_or(T{});
}

IPOOffering offering(const char *json)
{
    return decoded<IPOOffering>(json);
}

IPOCandidate candidate(const char *json)
{
    return decoded<IPOCandidate>(json);
}

} // namespace

TEST(IPORegistry, ListFixtureDecodes)
{
    const auto list = decoded<IPOListResponse>(fixtureBytes(QStringLiteral("ipo.list.json")));
    EXPECT_TRUE(list.ok);
    ASSERT_EQ(list.offerings.size(), 2);
    const IPOOffering &first = list.offerings.at(0);
    EXPECT_EQ(first.id, QStringLiteral("ipo_7f3a"));
    EXPECT_EQ(first.board, QStringLiteral("mainboard"));
    EXPECT_EQ(first.issueKind, QStringLiteral("mainboard"));
    EXPECT_EQ(first.exchanges, QStringList({"NSE", "BSE"}));
    EXPECT_EQ(first.status, QStringLiteral("open"));
    EXPECT_EQ(first.openDate, QStringLiteral("2026-12-09"));
    EXPECT_EQ(first.officialSourceURL->left(22), QStringLiteral("https://www.sebi.gov.i"));
    // The timestamp is kept as text and not turned into a date.
    EXPECT_EQ(first.updatedAt, QStringLiteral("1765497600"));
    const IPOOffering &second = list.offerings.at(1);
    EXPECT_EQ(second.id, QStringLiteral("SME-KAVERI-2026"));
    EXPECT_EQ(second.name, QStringLiteral("Kaveri Agro Foods"));
    EXPECT_EQ(second.exchanges, QStringList({"NSE Emerge", ""})) << "a piece of blanks trims to an empty entry";
    EXPECT_FALSE(second.officialSourceURL) << "an empty source becomes absent";
    EXPECT_FALSE(list.detail);
    // The set shrinks to two only if equality and qHash agree that both copies of first are the
    // same offering.
    EXPECT_EQ(QSet<IPOOffering>({first, second, first}).size(), 2);
}

TEST(IPORegistry, OfferingIdentityFallsBackToKeyThenName)
{
    EXPECT_EQ(offering(R"({"offering_key": "K1"})").id, QStringLiteral("K1"));
    EXPECT_EQ(offering(R"({"issuer_name": "Acme"})").id, QStringLiteral("Acme"));
    EXPECT_EQ(offering(R"({})").id, QStringLiteral("Unknown issuer"));
    // The first key that holds a value wins even when that value is empty, so this offering's id
    // is empty although two other keys could supply one.
    EXPECT_EQ(offering(R"({"offering_id": "", "id": "x", "offering_key": "K"})").id, QString());
    EXPECT_EQ(offering(R"({"id": 17})").id, QStringLiteral("17"));
}

TEST(IPORegistry, OfferingExchangesPreferListsOverTheSegment)
{
    // An empty list is still an answer, so the segment text is not consulted. It is split only
    // when no list is present.
    EXPECT_EQ(offering(R"({"exchanges": [], "exchange_segment": "NSE, BSE"})").exchanges, QStringList());
    EXPECT_EQ(offering(R"({"exchange_segment": "NSE, BSE"})").exchanges, QStringList({"NSE", "BSE"}));
    EXPECT_EQ(offering(R"({"proposed_exchanges": ["BSE"], "exchange_segment": "NSE"})").exchanges, QStringList({"BSE"}));
    // A single entry that is not text fails the whole offering, as does a plain text where a list
    // belongs.
    EXPECT_FALSE(decodeJson<IPOOffering>(R"({"exchanges": ["NSE", 1]})"));
    EXPECT_FALSE(decodeJson<IPOOffering>(R"({"exchanges": "NSE"})"));
}

TEST(IPORegistry, DiscoveryFixtureDecodes)
{
    const auto reply = decoded<IPODiscoveryResponse>(fixtureBytes(QStringLiteral("ipo.current.json")));
    EXPECT_TRUE(reply.ok);
    EXPECT_EQ(reply.query, QStringLiteral("sahyadri"));
    ASSERT_EQ(reply.candidates.size(), 2);
    const IPOCandidate &first = reply.candidates.at(0);
    EXPECT_EQ(first.offeringID, QStringLiteral("ipo_7f3a"));
    EXPECT_EQ(first.exchanges, QStringList({"NSE", "BSE"}));
    EXPECT_EQ(first.matchReasons, QStringList({"name", "Registry record exists"}));
    EXPECT_EQ(first.officiallyVerified, true);
    EXPECT_EQ(first.priceBand, QString::fromUtf8("₹ 142 – 150"));
    EXPECT_EQ(first.issueSize, QString::fromUtf8("₹ 1,240 Cr"));
    const IPOCandidate &second = reply.candidates.at(1);
    EXPECT_FALSE(second.offeringID) << "an empty offering_id ends the chain and becomes absent";
    // With no offering id, identity() falls back to another value of the candidate.
    EXPECT_EQ(second.identity(), QStringLiteral("SME-KAVERI-2026"));
    EXPECT_FALSE(second.symbol);
    EXPECT_FALSE(second.isOfficiallyVerified()) << "a look-alike host is not an exchange's";
    // Stops the test here if there is no match, since the next line dereferences it.
    ASSERT_TRUE(reply.exactMatch);
    EXPECT_EQ(reply.exactMatch->canonicalName, QStringLiteral("Sahyadri Tea Estates Limited"));
    EXPECT_TRUE(reply.hasExactMatch);
    EXPECT_EQ(reply.registryAsOf, QStringLiteral("1765497600"));
    EXPECT_EQ(reply.sourcesChecked.size(), 3);
    EXPECT_EQ(reply.warnings, QStringList({"BSE list is 20 minutes old"}));
}

TEST(IPORegistry, ExactMatchIsACandidateOrAFlag)
{
    // The two expectations differ only for a plain true, which says that a match exists without
    // describing it. An object gives both, and even an empty one decodes, to a candidate named
    // "Unknown issuer".
    struct Case
    {
        const char *json;
        bool hasMatch;
        bool hasExactMatch;
    };
    for (const Case &c : {
             Case{R"({"exact_match": true})", false, true},
             Case{R"({"exact_match": false})", false, false},
             Case{R"({"exact_match": {}})", true, true},
             Case{R"({"exact_match": "yes"})", false, false},
             Case{R"({"exact_match": {"verified": "maybe"}})", false, false},
             Case{R"({"exact_match": null})", false, false},
             Case{R"({})", false, false},
         }) {
        const auto reply = decoded<IPODiscoveryResponse>(c.json);
        EXPECT_EQ(reply.exactMatch.has_value(), c.hasMatch) << c.json;
        EXPECT_EQ(reply.hasExactMatch, c.hasExactMatch) << c.json;
        if (reply.exactMatch) {
            EXPECT_EQ(reply.exactMatch->canonicalName, QStringLiteral("Unknown issuer"));
        }
    }
}

TEST(IPORegistry, CandidateMatchReasons)
{
    // The match type comes before the research note, and an empty note is kept as an entry. Any
    // list, even an empty one, replaces both.
    EXPECT_EQ(candidate(R"({"match_type": "name", "research_note": ""})").matchReasons, QStringList({"name", ""}));
    EXPECT_EQ(candidate(R"({"research_note": "note"})").matchReasons, QStringList({"note"}));
    EXPECT_EQ(candidate(R"({"match_reasons": [], "match_type": "name"})").matchReasons, QStringList());
    // The two texts are read (and checked) even when a list wins.
    EXPECT_FALSE(decodeJson<IPOCandidate>(R"({"match_reasons": ["a"], "match_type": {}})"));
}

TEST(IPORegistry, OfficialVerificationRule)
{
    struct Case
    {
        const char *json;
        bool verified;
    };
    for (const Case &c : {
             Case{R"({"official_url": "https://www.nseindia.com/x"})", true},
             Case{R"({"official_url": "https://nseindia.com/x"})", true},
             Case{R"({"official_url": "https://WWW.BSEINDIA.COM/x"})", true},
             Case{R"({"official_url": "https://archive.sebi.gov.in/x"})", true},
             Case{R"({"official_url": "https://fakenseindia.com/x"})", false},
             Case{R"({"official_url": "https://nseindia.com.evil.net/x"})", false},
             Case{R"({"official_url": "not a url"})", false},
             Case{R"({"official_url": "/relative/path"})", false},
             Case{R"({})", false},
             Case{R"({"official_url": "https://www.nseindia.com/x", "verified": false})", false},
             Case{R"({"verified_official": "yes"})", true},
         }) {
        EXPECT_EQ(candidate(c.json).isOfficiallyVerified(), c.verified) << c.json;
    }
}

TEST(IPORegistry, CandidateEncodesTheKeysItDecodes)
{
    const auto reply = decoded<IPODiscoveryResponse>(fixtureBytes(QStringLiteral("ipo.current.json")));
    for (const IPOCandidate &original : reply.candidates) {
        const auto encoded = encodeJson(original);
        ASSERT_TRUE(encoded);
        const QJsonObject object = QJsonDocument::fromJson(*encoded).object();
        EXPECT_FALSE(object.contains(QStringLiteral("symbol")));
        EXPECT_FALSE(object.contains(QStringLiteral("price_band")));
        EXPECT_FALSE(object.contains(QStringLiteral("issue_size")));
        EXPECT_TRUE(object.contains(QStringLiteral("exchange_segment")));
        EXPECT_TRUE(object.contains(QStringLiteral("match_reasons")));
        IPOCandidate back = decoded<IPOCandidate>(*encoded);
        // These three fields are never written, as checked above, so they are copied over before
        // comparing. Whatever still differs was lost or changed on the way through JSON.
        back.symbol = original.symbol;
        back.priceBand = original.priceBand;
        back.issueSize = original.issueSize;
        EXPECT_EQ(back, original);
        EXPECT_EQ(qHash(back), qHash(original));
        // Turns true into false, and both false and absent into true, so the field is certain to
        // change whatever the fixture holds.
        back.officiallyVerified = !original.officiallyVerified.value_or(false);
        EXPECT_NE(qHash(back), qHash(original)) << "every field takes part in the hash";
    }
    // Absent optionals are left out; the always-written keys are there even when empty.
    const auto bare = QJsonDocument::fromJson(*encodeJson(IPOCandidate{})).object();
    // QJsonObject returns its keys sorted, so this list is alphabetical and does not show the
    // order of writing. A new key that is written even when empty has to be added here.
    EXPECT_EQ(bare.keys(), QStringList({"exchange_segment", "match_reasons", "name"}));
    EXPECT_EQ(bare.value(QStringLiteral("exchange_segment")).toString(), QString());
}

TEST(IPORegistry, EnvelopeStrictReadsFailTheReply)
{
    // Each message starts with the path to the bad value, list positions included: the first
    // candidate's cin gives "candidates.0.cin". The envelope's own texts are strict, so a query of
    // 5 fails, while an offering id of 17 is accepted and becomes "17".
    struct Case
    {
        const char *json;
        const char *failure;
    };
    for (const Case &c : {
             Case{R"({"ok": "true"})", "ok is not a boolean"},
             Case{R"({"ok": true, "query": 5})", "query is not a string"},
             Case{R"({"ok": true, "candidates": {}})", "candidates is not a list"},
             Case{R"({"ok": true, "candidates": [{"cin": true}]})", "candidates.0.cin is not a string"},
             Case{R"({"ok": true, "warnings": [1]})", "warnings.0 is not a string"},
             Case{R"({"ok": true, "detail": []})", "detail is not a string"},
         }) {
        const auto reply = decodeJson<IPODiscoveryResponse>(c.json);
        // Has to stop the test if the reply decoded, because error() may only be called on a
        // failed result.
        ASSERT_FALSE(reply) << c.json;
        EXPECT_EQ(reply.error().describe(), QString::fromUtf8(c.failure));
    }
    const auto bare = decoded<IPOListResponse>(R"({"ok": true})");
    EXPECT_TRUE(bare.ok);
    // A missing list decodes as an empty one, whereas a value of the wrong type in its place is an
    // error.
    EXPECT_TRUE(bare.offerings.isEmpty());
    EXPECT_FALSE(decodeJson<IPOListResponse>(R"({"offerings": [{"name": {}}]})"));
}

TEST(IPORegistry, ResearchModeAndRunPrompt)
{
    EXPECT_EQ(researchModeFromRaw(QStringLiteral("ipos")), ResearchMode::ipos);
    // Raw names are matched with their letter case, so a display spelling is not recognised.
    EXPECT_FALSE(researchModeFromRaw(QStringLiteral("IPOs")));
    EXPECT_EQ(allResearchModes().size(), 3);
    EXPECT_EQ(rawValue(allResearchModes().first()), QStringLiteral("stocks"));
    // The issuer name goes in untrimmed, which is why the expected text has two blanks on each
    // side of Acme.
    EXPECT_EQ(ipoRunPrompt(QStringLiteral(" Acme "), QStringLiteral("ipo_1")),
              QStringLiteral("Continue the IPO research dossier for  Acme  (offering_id ipo_1) from its current "
                             "stage. Open it first if it does not exist yet. Do not start over."));
}
