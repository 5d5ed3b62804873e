// The chart reply read from its bytes by the scanner equals what the whole-document reader makes of the same
// body: the same value, or the same failure. A table of bodies also says which ones the scanner reads itself
// (the rest it leaves to the document, so a refusal can never change the outcome, only its cost).

#include "WireEdits.h"

#include <model/JsonScanner.h>
#include <model/PortfolioOverview.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace quorvanta;

namespace {

// The answer expected from ChartPayload::scanBody: Scanned where it returns a value, Document
// where it returns none. Document does not mean the body is bad JSON; the "escaped nul" case is
// valid and is still left to the other reader.
enum class Path { Scanned, Document };

struct ChartBodyCase
{
    const char *name;
    QByteArray body;
    Path path;
};

// Passes when both readers succeed with equal values or fail with equal errors, so a body that
// neither accepts is a useful case too.
void expectSameAsDocument(const QByteArray &body, const char *name)
{
    SCOPED_TRACE(name);
    const auto viaBody = decodeJson<ChartPayload>(body);
    const auto viaDocument = decodeJsonDocument<ChartPayload>(body);
    // Fatal because the branches below look at viaDocument alone and then use both results. The
    // message is built only on a mismatch, when exactly one side has an error, and the condition
    // picks that side.
    ASSERT_EQ(viaBody.has_value(), viaDocument.has_value())
        << (viaDocument ? viaBody.error().describe() : viaDocument.error().describe()).toStdString();
    if (viaDocument)
        EXPECT_EQ(*viaBody, *viaDocument);
    else
        EXPECT_EQ(viaBody.error(), viaDocument.error()) << viaBody.error().describe().toStdString() << " vs "
                                                        << viaDocument.error().describe().toStdString();
}

// One table serves two tests: the first compares outcomes, the second also checks the Path column.
// A new row therefore needs the right Path, even where both readers agree on the value.
const QList<ChartBodyCase> &chartBodies()
{
    // Where a key repeats, the last one counts: "point keys twice" ends with ts 5 and no
    // raw_close, and "benchmark twice" keeps only the label. "bad points then good" is refused all
    // the same, because the scanner gives up at the first bad point. The UTF-8 rows sit on either
    // side of a limit: E0 A0 80 is U+0800, the first character to need three bytes, while E0 9F BF
    // spells U+07FF, which fits in two; ED 9F BF is U+D7FF, while ED A0 80 is the surrogate
    // U+D800.
    static const QList<ChartBodyCase> cases = {
        // Plain replies and every member the chart reads.
        {"empty object", "{}", Path::Scanned},
        {"whitespace everywhere", " \n\t{ \r\n\"points\" :\t[ { \"ts\" : 1 , \"close\" : 2 } ] , \"ok\" : true } \n",
         Path::Scanned},
        {"all members",
         R"({"ok":true,"asset_class":"equity","provider":"demo","ticker":"ACME","currency":"USD",
             "points":[{"ts":1,"close":10.5,"raw_close":10.25},{"ts":2,"close":11}],"as_of":1765531600.5,
             "cached":true,"error":null,"benchmark":{"ticker":"IDX","label":"Index","provider":"demo",
             "normalized":true,"points":[{"ts":1,"close":100}]},"normalized":true,
             "raw_points":[{"ts":1,"close":9}],"interval":"5m","prev_close":10.1})",
         Path::Scanned},
        {"empty series", R"({"points":[],"raw_points":[],"benchmark":{"points":[]}})", Path::Scanned},
        {"bars with fields nothing keeps",
         R"({"points":[{"ts":1,"open":1,"high":3,"low":0.5,"close":2,"volume":12345678901,"date":"2026-01-02",
             "extra":{"nested":[1,{"a":null}],"flag":false}}]})",
         Path::Scanned},
        {"unknown top-level members", R"({"meta":{"a":[1,2,{"b":"c"}]},"points":[{"ts":1,"close":2}],"x":[]})",
         Path::Scanned},

        // Numbers in every JSON form.
        {"numbers",
         R"({"points":[{"ts":0,"close":-0},{"ts":-5,"close":1e3},{"ts":1E-2,"close":-2.5e+2},
             {"ts":9007199254740993,"close":123456789012345678901234567890},{"ts":0.1,"close":1.7976931348623157e308},
             {"ts":9223372036854775807,"close":-9223372036854775808},{"ts":9223372036854775808,"close":5e-324}]})",
         Path::Scanned},
        {"number beyond double", R"({"points":[{"ts":1,"close":1e400}]})", Path::Document},
        {"leading zero", R"({"points":[{"ts":01,"close":1}]})", Path::Document},
        {"bare minus", R"({"points":[{"ts":-,"close":1}]})", Path::Document},
        {"dot without digits", R"({"points":[{"ts":1.,"close":1}]})", Path::Document},
        {"plus sign", R"({"points":[{"ts":+1,"close":1}]})", Path::Document},

        // Nulls and optional fields.
        {"raw_close null", R"({"points":[{"ts":1,"close":2,"raw_close":null}]})", Path::Scanned},
        {"series null", R"({"points":null,"raw_points":null,"benchmark":null})", Path::Scanned},
        {"benchmark points null", R"({"benchmark":{"points":null,"ticker":null}})", Path::Scanned},
        {"ts null", R"({"points":[{"ts":null,"close":2}]})", Path::Document},
        {"close missing", R"({"points":[{"ts":1}]})", Path::Document},
        {"point empty", R"({"points":[{}]})", Path::Document},
        {"point null", R"({"points":[{"ts":1,"close":2},null]})", Path::Document},
        {"point a number", R"({"points":[3]})", Path::Document},
        {"ts as text", R"({"points":[{"ts":"1","close":2}]})", Path::Document},
        {"raw_close as bool", R"({"raw_points":[{"ts":1,"close":2,"raw_close":true}]})", Path::Document},
        {"benchmark point close missing", R"({"benchmark":{"points":[{"ts":1}]}})", Path::Document},

        // Wrong types of the members around the series: the document reader's failure, path and all.
        {"points an object", R"({"points":{"ts":1}})", Path::Document},
        {"points a number", R"({"points":3})", Path::Document},
        {"benchmark a list", R"({"benchmark":[]})", Path::Document},
        {"benchmark normalized as text", R"({"benchmark":{"normalized":"yes","points":[]}})", Path::Document},
        {"ok as number", R"({"ok":1,"points":[{"ts":1,"close":2}]})", Path::Document},
        {"interval null keeps its default", R"({"interval":null})", Path::Scanned},

        // Strings and escapes: in keys, in skipped values, in the members handed on.
        {"escaped keys",
         R"({"p\u006fints":[{"\u0074s":1,"clos\u0065":2,"raw\u005fclose":3}],"tick\u0065r":"A\"B\\C\/D\n\u00e9\ud83d\ude00"})",
         Path::Scanned},
        {"escapes in skipped strings", R"({"points":[{"ts":1,"close":2,"note":"\b\f\n\r\t\"\\\/\u20ac\ud834\udd1e"}]})",
         Path::Scanned},
        {"utf-8 text", "{\"points\":[{\"ts\":1,\"close\":2,\"n\":\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\"}],"
                       "\"ticker\":\"\xc3\xa9\"}",
         Path::Scanned},
        {"lone high surrogate", R"({"points":[{"ts":1,"close":2,"n":"\ud83d"}]})", Path::Document},
        {"lone low surrogate", R"({"points":[{"ts":1,"close":2,"n":"\ude00x"}]})", Path::Document},
        {"escaped nul", R"({"points":[{"ts":1,"close":2,"n":"a\u0000b"}]})", Path::Document},
        {"bad escape", R"({"points":[{"ts":1,"close":2,"n":"\x"}]})", Path::Document},
        {"short unicode escape", R"({"points":[{"ts":1,"close":2,"n":"\u12"}]})", Path::Document},
        {"raw control character", "{\"points\":[{\"ts\":1,\"close\":2,\"n\":\"a\tb\"}]}", Path::Document},
        {"invalid utf-8", "{\"points\":[{\"ts\":1,\"close\":2,\"n\":\"\xc3\x28\"}]}", Path::Document},
        {"overlong utf-8", "{\"points\":[{\"ts\":1,\"close\":2,\"n\":\"\xc0\xaf\"}]}", Path::Document},
        {"utf-8 surrogate", "{\"points\":[{\"ts\":1,\"close\":2,\"n\":\"\xed\xa0\x80\"}]}", Path::Document},
        {"utf-8 cut short", "{\"points\":[{\"ts\":1,\"close\":2,\"n\":\"\xe2\x82\"}]}", Path::Document},
        {"utf-8 lowest three-byte form", "{\"points\":[{\"ts\":1,\"close\":2,\"n\":\"\xe0\xa0\x80\"}]}", Path::Scanned},
        {"utf-8 overlong three-byte form", "{\"points\":[{\"ts\":1,\"close\":2,\"n\":\"\xe0\x9f\xbf\"}]}", Path::Document},
        {"utf-8 last before the surrogates", "{\"points\":[{\"ts\":1,\"close\":2,\"n\":\"\xed\x9f\xbf\"}]}", Path::Scanned},
        {"utf-8 lowest four-byte form", "{\"points\":[{\"ts\":1,\"close\":2,\"n\":\"\xf0\x90\x80\x80\"}]}", Path::Scanned},
        {"utf-8 overlong four-byte form", "{\"points\":[{\"ts\":1,\"close\":2,\"n\":\"\xf0\x8f\xbf\xbd\"}]}", Path::Document},
        {"utf-8 U+10FFFD", "{\"points\":[{\"ts\":1,\"close\":2,\"n\":\"\xf4\x8f\xbf\xbd\"}]}", Path::Scanned},
        {"utf-8 beyond U+10FFFF", "{\"points\":[{\"ts\":1,\"close\":2,\"n\":\"\xf4\x90\x80\x80\"}]}", Path::Document},

        // Duplicate keys: the document keeps the last.
        {"points twice", R"({"points":[{"ts":1,"close":1}],"points":[{"ts":2,"close":2},{"ts":3,"close":3}]})",
         Path::Scanned},
        {"points then null", R"({"points":[{"ts":1,"close":1}],"points":null})", Path::Scanned},
        {"null then points", R"({"points":null,"points":[{"ts":1,"close":1}]})", Path::Scanned},
        {"bad points then good", R"({"points":[{"ts":1}],"points":[{"ts":1,"close":1}]})", Path::Document},
        {"point keys twice", R"({"points":[{"ts":1,"close":1,"ts":5,"raw_close":2,"raw_close":null}]})",
         Path::Scanned},
        {"benchmark twice", R"({"benchmark":{"ticker":"A","points":[{"ts":1,"close":1}]},"benchmark":{"label":"B"}})",
         Path::Scanned},
        {"benchmark object then null", R"({"benchmark":{"points":[{"ts":1,"close":1}]},"benchmark":null})",
         Path::Scanned},
        {"benchmark null then object", R"({"benchmark":null,"benchmark":{"points":[{"ts":1,"close":1}]}})",
         Path::Scanned},
        {"scalar members twice", R"({"ticker":"A","ticker":"B","ok":false,"ok":true})", Path::Scanned},

        // Not JSON, or not an object: the document's own failure.
        {"empty body", "", Path::Document},
        {"html", "<html><body>502</body></html>", Path::Document},
        {"root array", "[]", Path::Document},
        {"root string", "\"x\"", Path::Document},
        {"truncated", R"({"points":[{"ts":1,"close":2},{"ts":3)", Path::Document},
        {"unclosed array", R"({"points":[{"ts":1,"close":2})", Path::Document},
        {"trailing comma", R"({"points":[{"ts":1,"close":2},]})", Path::Document},
        {"missing colon", R"({"points" [{"ts":1,"close":2}]})", Path::Document},
        {"garbage after", R"({"ok":true} x)", Path::Document},
        {"two objects", R"({"ok":true}{"ok":false})", Path::Document},
        {"single quotes", R"({'ok':true})", Path::Document},
        {"bad literal", R"({"ok":tru})", Path::Document},
        {"bad member after series", R"({"points":[{"ts":1,"close":2}],"ok":nul})", Path::Document},
        {"unquoted key", R"({ok:true})", Path::Document},
    };
    return cases;
}

} // namespace

// Looks only at the outcome, so it would still pass if the scanner refused every body; the next
// test catches that.
TEST(ChartBody, DecodesLikeTheDocument)
{
    // A fatal failure inside the helper returns from the helper only, so the remaining bodies are
    // still tried.
    for (const ChartBodyCase &c : chartBodies())
        expectSameAsDocument(c.body, c.name);
}

// Calls the scanner directly, with no fallback to hide behind. A body it reads but should leave
// alone is as much a failure as one it should read but refuses.
TEST(ChartBody, ScannerReadsWhatItShouldAndRefusesTheRest)
{
    for (const ChartBodyCase &c : chartBodies()) {
        SCOPED_TRACE(c.name);
        const auto scanned = ChartPayload::scanBody(c.body);
        EXPECT_EQ(scanned.has_value(), c.path == Path::Scanned);
        if (scanned) {
            // A scanned body must also be one the document reader accepts; the scanner may be
            // stricter but not more lenient. The ASSERT sits in the test body here, so a failure
            // ends the loop.
            const auto viaDocument = decodeJsonDocument<ChartPayload>(c.body);
            ASSERT_TRUE(viaDocument);
            EXPECT_EQ(*scanned, *viaDocument);
        }
    }
}

// Goes through scanBody so that the checks cannot be met by the document reader after a refusal.
TEST(ChartBody, ValuesAsRead)
{
    // Checks what equality alone would let through: the sign of zero, integers past 2^53, the decoded text.
    const auto chart = ChartPayload::scanBody(
        R"({"ticker":"A\u00e9","points":[{"ts":-0,"close":-0.0},{"ts":9007199254740993,"close":1e-2,"raw_close":null}],
            "benchmark":{"points":[{"ts":1,"close":2,"raw_close":3}]}})");
    ASSERT_TRUE(chart);
    // Guards the indexing of points 0 and 1 below.
    ASSERT_EQ(chart->points.size(), 2);
    // The sign bit is tested because -0.0 == 0.0 holds, so a plain comparison would accept either.
    EXPECT_FALSE(std::signbit(chart->points[0].ts));
    EXPECT_FALSE(std::signbit(chart->points[0].close)); // as the document: an integral -0.0 is the integer 0
    // The body has 2^53 + 1, which a double cannot hold; it lies midway between two doubles and
    // rounds to the even one, 2^53.
    EXPECT_EQ(chart->points[1].ts, 9007199254740992.0);
    // Exact equality is sound here, as 1e-2 and 0.01 denote the same decimal and so round to the
    // same double.
    EXPECT_EQ(chart->points[1].close, 0.01);
    EXPECT_FALSE(chart->points[1].rawClose);
    // The body is a raw string, so the scanner receives the escape as six characters and has to
    // decode it; in the expected text the compiler does that.
    EXPECT_EQ(chart->ticker, QStringLiteral("A\u00e9"));
    ASSERT_TRUE(chart->benchmark);
    // The braces fill ts, close and raw close in that order. The outer parentheses keep the macro
    // from splitting its arguments at the commas.
    EXPECT_EQ(chart->benchmark->points, (QList<MarketPoint>{{1, 2, 3}}));

    // Ties the two sign checks above to the document reader: if its treatment of negative zero
    // changed, the scanner would have to follow.
    const auto viaDocument = decodeJsonDocument<ChartPayload>(
        R"({"points":[{"ts":-0,"close":-0.0}]})");
    ASSERT_TRUE(viaDocument);
    EXPECT_EQ(std::signbit(viaDocument->points[0].ts), std::signbit(chart->points[0].ts));
    EXPECT_EQ(std::signbit(viaDocument->points[0].close), std::signbit(chart->points[0].close));
}

TEST(ChartBody, FixtureAndLargeSeries)
{
    const QByteArray fixture = quorvanta::test::fixtureBytes(QStringLiteral("market.chart.json"));
    // Checked on its own because the comparison below also passes when the scanner refuses the
    // fixture and the document reader does the work.
    EXPECT_TRUE(ChartPayload::scanBody(fixture));
    expectSameAsDocument(fixture, "market.chart.json");

    // A long intraday series in mixed number forms, with raw closes and a benchmark.
    QByteArray body = R"({"ok":true,"interval":"1m","points":[)";
    // Collected apart from body, since the benchmark's points can be written only after the main
    // list is closed.
    QByteArray bench;
    for (int i = 0; i < 5000; ++i) {
        // The comma goes before each point but the first; a trailing one would make the body
        // invalid and the scanner would refuse it.
        if (i) {
            body += ',';
            bench += ',';
        }
        // Points are 60 seconds apart, in line with the 1m interval. The last is 1765531600 + 4999
        // * 60 = 1765831540, which still fits a 32-bit int.
        const QByteArray ts = QByteArray::number(1765531600 + i * 60);
        // Seventeen significant digits are enough to carry a double through text unchanged.
        // raw_close is left out at i = 0, 3, 6 and so on, and is otherwise in exponent form,
        // 1.500000e-03 for i = 1, so present and absent fields alternate within one list.
        body += "{\"ts\":" + ts + ",\"close\":" + QByteArray::number(100 + i * 0.013, 'g', 17) +
                (i % 3 ? ",\"raw_close\":" + QByteArray::number(i * 1.5e-3, 'e', 6) : QByteArray()) + "}";
        // The benchmark has the same times with ".0" added and whole closes from 0 down to -4999,
        // which brings fractional and negative forms into the second list.
        bench += "{\"ts\":" + ts + ".0,\"close\":" + QByteArray::number(-i) + "}";
    }
    body += "],\"benchmark\":{\"normalized\":true,\"points\":[" + bench + "]}}";
    const auto scanned = ChartPayload::scanBody(body);
    ASSERT_TRUE(scanned);
    EXPECT_EQ(scanned->points.size(), 5000);
    // Holds only while the points contain no nested objects or lists, since the count takes in
    // inner braces and stops at the first closing bracket. A nested field added above would break
    // the equality without any fault in the values.
    EXPECT_EQ(scanned->points.capacity(), 5000); // reserved by the count, not grown
    // Run after the direct scan, so that equal values here are known to come from a body the
    // scanner can read.
    expectSameAsDocument(body, "large series");
}

// The count is a quick estimate for reserving space and not the number of elements, so nothing may
// rely on it as a length.
TEST(JsonScanner, CountsObjectsUpToTheFirstClosingBracket)
{
    // Three opening braces come before the first closing bracket, the nested one included,
    // although the list has two elements. The object in the second list lies beyond that bracket
    // and is not counted.
    JsonScanner s(R"([{"a":1},{"b":{"c":2}}] , [{}])");
    // The opening bracket has to be consumed first, so that counting starts inside the list.
    ASSERT_TRUE(s.take('['));
    EXPECT_EQ(s.countObjectsAhead(), 3);
    JsonScanner none("[]");
    ASSERT_TRUE(none.take('['));
    // A list that closes at once gives 0, so an empty series asks for no space.
    EXPECT_EQ(none.countObjectsAhead(), 0);
}
