/*
 * Pins the context revision, a digest over a canonical text of four snapshot fields, and the
 * helpers that build that text. Whole digests are compared first, then which fields count, then
 * the helpers one by one, so a digest that changes can be traced to the step behind it. The
 * remaining tests cover how numbers become text and how strictly a turn's reply is decoded,
 * including the one data point field that is read leniently.
 */
#include <voice/VoiceContextRevision.h>
#include <voice/VoiceMessages.h>

#include <gtest/gtest.h>

using namespace quorvanta;

namespace {

// Sets just the four fields that enter the revision; a test that needs others sets them on the
// result.
VoiceContextSnapshot snapshot(QStringList jobs, QString surface, QString focus, QStringList inputs)
{
    VoiceContextSnapshot s;
    s.activeJobs = std::move(jobs);
    s.currentSurface = std::move(surface);
    s.focusedEntity = std::move(focus);
    s.pendingInputs = std::move(inputs);
    return s;
}

} // namespace

// Known answers: the digests of the canonical texts, computed apart from this code.
TEST(VoiceRevision, KnownAnswers)
{
    struct Case
    {
        const char *name;
        VoiceContextSnapshot snapshot;
        const char *hex;
    };
    // Raw texts are given here, uncleaned and unsorted, so each digest covers cleaning, sorting,
    // escaping and hashing together.
    const QList<Case> cases = {
        {"one job on the research page", snapshot({"TCS"}, "research", "TCS", {}),
         "d98f530bb32a444f479ca8bfa8b47f45159da90888ec657388e6c6117e111208"},
        {"everything empty", snapshot({}, "", "", {}),
         "01ecb72c604c2ab7e8e5e8b491e224f5404746d5c2143dc5d7d5491a7caf1c08"},
        // A control character escaped, an accented letter kept, a line feed inside an entry not trimmed, and
        // code-point order above the basic plane (U+FF21 before U+1F600, the reverse of UTF-16 order).
        {"escapes and non-ASCII order",
         snapshot({" B ", "A"}, "news", QStringLiteral("\u0001\u00e9"),
                  {QStringLiteral("\U0001F600"), QStringLiteral("\uFF21"), QStringLiteral("line\nbreak")}),
         "42f54071f026d74aec0e0056f50e547ec1d912ca7de08fb52d51ff6e73589853"},
    };
    for (const Case &c : cases) {
        const QString revision = voiceContextRevision(c.snapshot);
        EXPECT_EQ(revision, QStringLiteral("sha256:") + QLatin1StringView(c.hex)) << c.name;
        // Seven characters for "sha256:" and 64 hex digits for the 32 bytes of the digest.
        EXPECT_EQ(revision.size(), 71) << c.name;
    }
}

TEST(VoiceRevision, OnlyTheFourFieldsCountAndListsAreCleanedBeforeSorting)
{
    const QString base = voiceContextRevision(snapshot({"A", "B"}, "research", "TCS", {"q1"}));
    // The jobs come down to "B" and "A": the no-break space is trimmed, and the empty, blank and
    // tab entries drop out. Sorting then gives the same list as the base, and the inputs shrink to
    // "q1".
    VoiceContextSnapshot other = snapshot({QStringLiteral(" B\u00a0"), "A", "", "  ", "\t"}, "research", "TCS",
                                          {"q1", " "});
    // These four assignments must leave the revision alone. A timestamp or an earlier revision
    // inside the digest would make equal contexts look different.
    other.warnings = {"something"};
    other.generatedAt = "2025-01-31T09:05:07Z";
    other.contextRevision = "sha256:old";
    other.portfolioSummary = {{"holdings", 3}};
    EXPECT_EQ(voiceContextRevision(other), base);

    // The surface and the subject are taken as they are: a space changes the revision.
    EXPECT_NE(voiceContextRevision(snapshot({"A", "B"}, "research ", "TCS", {"q1"})), base);
    // Repeated entries are kept, so "q1" twice is another context than "q1" once.
    EXPECT_NE(voiceContextRevision(snapshot({"A", "B"}, "research", "TCS", {"q1", "q1"})), base);
}

TEST(VoiceRevision, BuildingBlocks)
{
    // Cleaning keeps the given order, since sorting is a later step. Spaces are trimmed at the
    // ends but a line feed is not, so "x\n" stays whole.
    EXPECT_EQ(voiceCleanList({" B ", "A", "", "  ", QStringLiteral("x\n")}), (QStringList{"B", "A", "x\n"}));
    EXPECT_EQ(voiceCanonicalList({}), "[]");
    // Sorting goes by code point, not by alphabet: "B" is U+0042 and comes before "a", U+0061.
    EXPECT_EQ(voiceCanonicalList({"a", "B"}), "[\"B\",\"a\"]");
    EXPECT_EQ(voiceCanonicalString(QStringLiteral("q\"b\\t\tn\nr\r\u001f/\u007f")),
              QStringLiteral("\"q\\\"b\\\\t\\tn\\nr\\r\\u001f/\u007f\""));
    EXPECT_EQ(voiceCanonicalString(""), "\"\"");
    // A decomposed é sorts by its composed form (U+00E9, after "f"), and keeps its own form in the text.
    EXPECT_EQ(voiceCanonicalList({QStringLiteral("e\u0301"), QStringLiteral("f")}),
              QStringLiteral("[\"f\",\"e\u0301\"]"));
    // Two lower-case digits per byte, with leading zeros kept.
    EXPECT_EQ(digestHex(QByteArray::fromHex("00ff10")), "00ff10");
}

TEST(VoiceTurnParts, NumberTexts)
{
    // Two decimals at most, with trailing zeros dropped: -2.50 gives "-2.5" and 99.999 gives
    // "100". 0.125 is exact in binary, so it is a true tie, and it goes to 0.13. A result that
    // rounds to zero loses its minus sign, and 1e20 is written out without an exponent.
    const QList<std::pair<double, QString>> cases = {
        {7, "7"}, {7.0, "7"}, {3.14159, "3.14"}, {0.1, "0.1"}, {-2.50, "-2.5"}, {12.5, "12.5"}, {0.125, "0.13"},
        {1234.5678, "1234.57"}, {99.999, "100"}, {-0.0, "0"}, {-0.001, "0"}, {-3, "-3"}, {1e20, "100000000000000000000"},
    };
    for (const auto &[x, text] : cases)
        EXPECT_EQ(VoiceDataPoint::numberText(x), text) << x;
}

TEST(VoiceTurnParts, TurnReplyDecodesStrictlyButReadsADataPointValueLeniently)
{
    // Each case is a whole reply body and whether it decodes. One bad field refuses the entire
    // reply, not just the entry it stands in.
    struct Case
    {
        const char *name;
        const char *body;
        bool decodes;
    };
    // Unknown enum words, wrong types and a client action lacking either id are refused, while an
    // absent risk class is fine. A receipt id given as text is refused in a citation but does not
    // stop a data point from decoding.
    const QList<Case> cases = {
        {"empty object", "{}", true},
        {"unknown freshness", R"({"data_points":[{"freshness":"live"}]})", false},
        {"last close", R"({"data_points":[{"freshness":"last_close"}]})", true},
        {"unknown risk class", R"({"client_actions":[{"action_id":"a","call_id":"c","risk_class":"huge"}]})", false},
        {"no risk class", R"({"client_actions":[{"action_id":"a","call_id":"c"}]})", true},
        {"action without call id", R"({"client_actions":[{"action_id":"a"}]})", false},
        {"action without action id", R"({"client_actions":[{"call_id":"c"}]})", false},
        {"citation receipt id as text", R"({"citations":[{"receipt_id":"7"}]})", false},
        {"data point receipt id as text", R"({"data_points":[{"receipt_id":"7"}]})", true},
        {"data point value true", R"({"data_points":[{"value":true}]})", true},
        {"number as text elsewhere", R"({"ok":"true"})", false},
        {"argument that is not text", R"({"client_actions":[{"action_id":"a","call_id":"c","arguments":{"n":1}}]})", false},
        {"policy of the wrong shape", R"({"policy":[]})", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(decodeJson<VoiceTurnResponse>(QByteArray(c.body)).has_value(), c.decodes) << c.name;

    // Four data points take the four routes of a value: a number to be rounded, a text, a boolean
    // and a whole number.
    const auto reply = decodeJson<VoiceTurnResponse>(QByteArray(R"({"turn_id":"t1","data_points":[
        {"field":"price","value":3.14159,"freshness":"last_close"},{"value":"7.5 %"},{"value":true},{"value":7.0}],
        "client_actions":[{"action_id":"app_navigate","call_id":"c1","arguments":{"target":"news"},
        "risk_class":"none","requires_confirmation":false}],"policy":{"research_only":true}})"));
    ASSERT_TRUE(reply.has_value());
    // Must hold before the at() calls below, which need an index in range.
    ASSERT_EQ(reply->dataPoints->size(), 4);
    EXPECT_EQ(reply->dataPoints->at(0).value, "3.14");
    EXPECT_EQ(reply->dataPoints->at(0).freshness, VoiceDataPoint::Freshness::lastClose);
    // Text is passed on as it came, with no number formatting.
    EXPECT_EQ(reply->dataPoints->at(1).value, "7.5 %");
    // A boolean is neither number nor text, so the value is left unset. The data point itself
    // stays in the list, and the later ones keep their positions.
    EXPECT_FALSE(reply->dataPoints->at(2).value.has_value());
    EXPECT_EQ(reply->dataPoints->at(3).value, "7");
    ASSERT_EQ(reply->clientActions->size(), 1);
    EXPECT_EQ(reply->clientActions->at(0).argument("target"), "news");
    EXPECT_EQ(reply->clientActions->at(0).riskClass, VoiceRiskClass::none);
    EXPECT_EQ(reply->policy->researchOnly, true);
}
