/*
 * Checks that each listed reply fixture decodes with its type, then pins down the functions that
 * turn decoded values into what a view shows. Only the first test reads fixtures; the others build
 * their inputs in code and compare the results with tables of expected values. For an optional
 * argument, empty braces in a row mean the value is absent, which is kept apart from a text that
 * is present but blank. Rows are checked with EXPECT, so one wrong row does not hide the rows
 * after it.
 */
#include "WireFixture.h"

#include <model/ActivityResponse.h>
#include <model/CalibrationResponse.h>
#include <model/ResearchAdvanceResponse.h>
#include <model/ResearchListResponse.h>
#include <model/StatementsIngestResult.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace quorvanta;
using namespace quorvanta::testing;

namespace {

// Turns the decode result round: nullopt on success, the decoder's error text on failure.
// Comparing with nullopt then prints that text when a fixture stops decoding. The signature does
// not mention T, so instances for different types can share one table.
template<class T>
std::optional<QString> failureOf(const QString &fixture)
{
    const auto r = decodeJsonValue<T>(loadFixture(fixture));
    return r ? std::nullopt : std::optional<QString>(r.error().describe());
}

// Gives a present value even for "", so a row can tell an empty code from a missing one.
std::optional<QString> s(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

TEST(WireFixtures, EveryReplyFixtureDecodesAsItsOperationsReply)
{
    // The element type is spelled out so that each &failureOf<T> converts to the same plain
    // function pointer, whatever T is. A file name may include a subfolder of the wire folder, as
    // the types/ rows do.
    const std::vector<std::pair<QString, std::optional<QString> (*)(const QString &)>> table = {
        {QStringLiteral("research.state.json"), &failureOf<ResearchListResponse>},
        {QStringLiteral("research.advance.json"), &failureOf<ResearchAdvanceResponse>},
        {QStringLiteral("research.restart.json"), &failureOf<ResearchRestartResponse>},
        {QStringLiteral("research.redoStage.json"), &failureOf<ResearchRedoStageResponse>},
        {QStringLiteral("research.open.json"), &failureOf<ResearchOpenResponse>},
        {QStringLiteral("research.report.json"), &failureOf<ResearchReportResponse>},
        {QStringLiteral("research.audit.json"), &failureOf<ResearchAuditResponse>},
        {QStringLiteral("market.search.json"), &failureOf<SymbolSearchResponse>},
        {QStringLiteral("research.briefSuggest.json"), &failureOf<FalsifierSuggestResponse>},
        {QStringLiteral("research.briefSet.json"), &failureOf<BriefSetResponse>},
        {QStringLiteral("portfolio.activity.json"), &failureOf<ActivityResponse>},
        {QStringLiteral("research.inputs.json"), &failureOf<ResearchInputsResponse>},
        {QStringLiteral("research.inputSubmit.json"), &failureOf<ResearchInputResolution>},
        {QStringLiteral("fundamentals.statements.json"), &failureOf<StatementsIngestResult>},
        {QStringLiteral("research.macroSheet.json"), &failureOf<MacroSheetResult>},
        {QStringLiteral("research.calibration.json"), &failureOf<CalibrationResponse>},
        {QStringLiteral("research.checklist.json"), &failureOf<ChecklistResponse>},
        {QStringLiteral("research.valuation.json"), &failureOf<ValuationResponse>},
        {QStringLiteral("planning.catalog.json"), &failureOf<PlanningCatalog>},
        {QStringLiteral("types/ValuationFindings.json"), &failureOf<ValuationFindings>},
        {QStringLiteral("types/ResearchListResponse.list.json"), &failureOf<ResearchListResponse>},
    };
    for (const auto &[fixture, decode] : table)
        EXPECT_EQ(decode(fixture), std::nullopt) << fixture.toStdString();
}

// Pins when a brief counts as filed: either overridden is true, or there is a non-blank edge
// sentence together with enough non-blank falsifiers. Three are enough; two and a blank one are
// not.
TEST(DecisionBrief, IsFiled)
{
    const QStringList three = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    // Leaves research_question unset, so no row built here can owe its result to the question; the
    // row for that field uses its own brief below.
    auto brief = [](std::optional<QString> edge, std::optional<QStringList> falsifiers, std::optional<bool> overridden = {}) {
        DecisionBrief b;
        b.edge_sentence = std::move(edge);
        b.falsifiers = std::move(falsifiers);
        b.overridden = overridden;
        return b;
    };
    DecisionBrief questionOnly;
    questionOnly.research_question = QStringLiteral("Why?");
    struct Case
    {
        const char *name;
        DecisionBrief brief;
        bool filed;
    };
    // An override of true files a brief with nothing else in it. An override of false does not
    // force the answer to false: it falls through to the content rule, which gives true with an
    // edge and three falsifiers and false with neither. Whitespace alone is no edge, while a
    // no-break space and an em space around real text do no harm.
    const Case cases[] = {
        {"only overridden", brief({}, {}, true), true},
        {"empty", DecisionBrief{}, false},
        {"blank edge, five falsifiers", brief(QStringLiteral(" \n\t"), three + three), false},
        {"one falsifier blank", brief(QStringLiteral("edge"), QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral(" ")}), false},
        {"three non-blank", brief(QStringLiteral("edge"), three), true},
        {"unicode space around edge", brief(QStringLiteral("\u00a0edge\u2003"), three), true},
        {"edge absent", brief({}, three), false},
        {"falsifiers absent", brief(QStringLiteral("edge"), {}), false},
        {"overridden false falls through", brief(QStringLiteral("edge"), three, false), true},
        {"overridden false, nothing else", brief({}, {}, false), false},
        {"question alone", questionOnly, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.brief.isFiled(), c.filed) << c.name;
}

// Pins the order in which the phase is decided. A missing dossier wins over everything, even
// running with begun stages; running then wins over a closed status; a closed status wins over
// begun stages; and only then do the stages separate NotStarted from InProgress.
TEST(ResearchDossier, PhaseSummary)
{
    using Kind = DossierPhase::Kind;
    // A fixed clock makes the idle time exact. The update at 1765531000 lies 600 seconds before
    // it, the expected idle value; the one at 1765532000 lies 400 seconds after it and is expected
    // as 0, not -400.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'765'531'600, QTimeZone::utc());
    // Returns an optional so that these rows and the nullopt row can fill the same field of Case.
    auto dossier = [](std::optional<QString> status, std::optional<QString> cursor, std::optional<double> updated) {
        ResearchDossier d;
        d.id = 7;
        d.subject = QStringLiteral("TCS");
        d.status = std::move(status);
        d.stage_cursor = std::move(cursor);
        d.updated_ts = updated;
        return std::optional<ResearchDossier>(d);
    };
    auto stage = [](std::optional<QString> status) {
        ResearchStage st;
        st.stage_key = QStringLiteral("mandate");
        st.status = std::move(status);
        return st;
    };
    const QString moat = QStringLiteral("moat");
    // The two lists differ only in their first stage, complete against pending. The second stage
    // has no status in either, so the pending list also shows that an absent status does not count
    // as begun.
    const QList<ResearchStage> begun = {stage(QStringLiteral("complete")), stage({})};
    const QList<ResearchStage> pending = {stage(QStringLiteral("pending")), stage({})};
    struct Case
    {
        const char *name;
        std::optional<ResearchDossier> dossier;
        QList<ResearchStage> stages;
        bool running;
        DossierPhase phase;
    };
    // The stage name follows the cursor, with two fallbacks: mandate when there is no dossier or
    // no cursor, and audit when a closed dossier is running. Idle seconds are expected only for
    // InProgress: the pending row has the same update time as the ten-minute row but expects 0.
    const Case cases[] = {
        {"no dossier", std::nullopt, begun, true, {Kind::NotStarted, QStringLiteral("mandate"), 0}},
        {"closed", dossier(QStringLiteral("closed"), moat, {}), begun, false, {Kind::Closed, {}, 0}},
        {"closed while running", dossier(QStringLiteral("done"), moat, {}), begun, true, {Kind::Running, QStringLiteral("audit"), 0}},
        {"status absent is open", dossier({}, moat, {}), {}, false, {Kind::NotStarted, moat, 0}},
        {"running", dossier(QStringLiteral("open"), moat, {}), begun, true, {Kind::Running, moat, 0}},
        {"running without cursor", dossier(QStringLiteral("open"), {}, {}), {}, true, {Kind::Running, QStringLiteral("mandate"), 0}},
        {"all pending", dossier(QStringLiteral("open"), moat, 1'765'531'000.0), pending, false, {Kind::NotStarted, moat, 0}},
        {"ten minutes idle", dossier(QStringLiteral("open"), moat, 1'765'531'000.0), begun, false, {Kind::InProgress, moat, 600}},
        {"updated in the future", dossier(QStringLiteral("open"), moat, 1'765'532'000.0), begun, false, {Kind::InProgress, moat, 0}},
        {"no update time", dossier(QStringLiteral("open"), moat, {}), begun, false, {Kind::InProgress, moat, 0}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ResearchDossier::phaseSummary(c.dossier, c.stages, c.running, now), c.phase) << c.name;
}

// The label keeps the two largest units and cuts off the rest without rounding; under an hour it
// shows minutes alone. For example 86400 + 3600 + 61 seconds is one day, one hour, one minute and
// one second, and reads "1d 1h".
TEST(ShortDurationLabel, Labels)
{
    // The last three rows cover doubles that no integer can hold. NaN reads as zero. Infinity and
    // 1e300 both stop at the largest signed 64-bit count of seconds, 9223372036854775807, which
    // divided by 86400 gives 106751991167300 days and a remainder of 15 hours.
    const struct
    {
        double seconds;
        const char *label;
    } cases[] = {
        {0, "0m"},
        {59.9, "0m"},
        {3599, "59m"},
        {3600, "1h 0m"},
        {86399, "23h 59m"},
        {86400, "1d 0h"},
        {86400 + 3600 + 61, "1d 1h"},
        {30 * 86400 + 23 * 3600, "30d 23h"},
        {std::numeric_limits<double>::quiet_NaN(), "0m"},
        {std::numeric_limits<double>::infinity(), "106751991167300d 15h"},
        {1e300, "106751991167300d 15h"},
    };
    // The rows have no names, so the input is printed to identify the one that failed.
    for (const auto &c : cases)
        EXPECT_EQ(shortDurationLabel(c.seconds).toStdString(), c.label) << c.seconds;
}

// The lookup takes the first stage whose key is exactly "valuation" and parses its findings text.
// Text that is not a JSON object, or that holds no numeric base, must give no base rather than an
// error or a zero.
TEST(ResearchStage, ValuationFindings)
{
    auto stage = [](const char *key, std::optional<QString> findings) {
        ResearchStage s;
        s.stage_key = QString::fromUtf8(key);
        s.findings_json = std::move(findings);
        return s;
    };
    const QString full = QStringLiteral(R"({"fair_value_range":{"bear":3100,"base":3950,"bull":4800},"upside_pct":-1.6,"verdict":"fair"})");
    const QString onlyBase = QStringLiteral(R"({"fair_value_range":{"base":3950}})");
    struct Case
    {
        const char *name;
        QList<ResearchStage> stages;
        std::optional<double> base;
    };
    // When the first valuation stage has no findings the search ends there: the second one holds a
    // base of 3950, yet nothing is expected. A base written as the text "3950" is not converted to
    // a number either.
    const Case cases[] = {
        {"no stages", {}, std::nullopt},
        {"first valuation stage", {stage("moat", full), stage("valuation", full)}, 3950.0},
        {"only base", {stage("valuation", onlyBase)}, 3950.0},
        {"first valuation has no findings", {stage("valuation", {}), stage("valuation", full)}, std::nullopt},
        {"key compared exactly", {stage("Valuation", full)}, std::nullopt},
        {"no base", {stage("valuation", QStringLiteral(R"({"fair_value_range":{"bear":1,"bull":2}})"))}, std::nullopt},
        {"no range", {stage("valuation", QStringLiteral(R"({"verdict":"cheap"})"))}, std::nullopt},
        {"not JSON", {stage("valuation", QStringLiteral("base: 3950"))}, std::nullopt},
        {"an array", {stage("valuation", QStringLiteral("[1,2]"))}, std::nullopt},
        {"base as text", {stage("valuation", QStringLiteral(R"({"fair_value_range":{"base":"3950"}})"))}, std::nullopt},
    };
    for (const Case &c : cases) {
        const auto v = ResearchStage::valuationFindings(c.stages);
        // The range is read without a check, so a result that is present must carry one. Findings
        // without a range, as in the verdict-only row, therefore have to come back as no result at
        // all.
        EXPECT_EQ(v ? v->fair_value_range->base : std::nullopt, c.base) << c.name;
    }
    // Numbers missing from the findings stay absent, so a view can leave them out instead of
    // showing 0.
    const auto only = ResearchStage::valuationFindings({stage("valuation", onlyBase)});
    EXPECT_FALSE(only->fair_value_range->bear);
    EXPECT_FALSE(only->upside_pct);
}

// The message is chosen in steps: the fixed text of a known code, then the detail sent with the
// reply, then a general sentence that quotes the code, and last the same sentence without one.
TEST(ResearchInputResolution, ErrorMessage)
{
    struct Case
    {
        std::optional<QString> code;
        std::optional<QString> detail;
        const char *message;
    };
    // A known code beats the detail, so "ignored detail" never appears. Codes are compared with
    // case, which sends Upload_Empty to the general sentence. An empty code is still a code and
    // leaves empty brackets, while an absent one leaves no brackets.
    const Case cases[] = {
        {s("upload_empty"), s("ignored detail"), "The upload is empty."},
        {s("as_of_required"), {}, "A timestamp is required — a value without one is never accepted."},
        {s("pdf_no_extractable_text"), {}, "No text layer found in the PDF — scanned documents are out of scope (no OCR)."},
        {s("Upload_Empty"), {}, "The core rejected the input (Upload_Empty)."},
        {s("quota"), s("Try later."), "Try later."},
        {s("quota"), {}, "The core rejected the input (quota)."},
        {{}, s("Bad value."), "Bad value."},
        {{}, {}, "The core rejected the input."},
        {s(""), {}, "The core rejected the input ()."},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ResearchInputResolution::errorMessage(c.code, c.detail).toStdString(), c.message);
}

// Follows the same steps as the input messages with one exception: bad_request without a detail
// gives the general sentence without quoting the code, whereas rate_limited is quoted in brackets.
TEST(MacroSheetResult, ErrorMessage)
{
    struct Case
    {
        std::optional<QString> code;
        std::optional<QString> detail;
        const char *message;
    };
    const Case cases[] = {
        {s("no_dossier"), s("ignored"),
         "No open dossier for this subject — open it in Research first. The macro values themselves are then shared by every dossier."},
        {s("macro_source_label_required"), {}, "Name the document — e.g. \"RBI Monetary Policy Statement, 2026-08-06\"."},
        {s("macro_source_host_invalid"), {},
         "The source host must be a bare hostname you read the figure on — e.g. rbi.org.in, with no https:// and no path."},
        {s("bad_request"), s("drivers must be numbers"), "drivers must be numbers"},
        {s("bad_request"), {}, "The core rejected the request."},
        {s("rate_limited"), {}, "The core rejected the request (rate_limited)."},
        {s("rate_limited"), s("Slow down."), "Slow down."},
        {{}, {}, "The core rejected the request."},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MacroSheetResult::errorMessage(c.code, c.detail).toStdString(), c.message);
}

TEST(MacroDriverLabels, LooksUpByKey)
{
    // The exact size means that adding or removing a driver has to be matched here.
    EXPECT_EQ(macroDriverLabels().size(), 11);
    EXPECT_EQ(macroDriverLabels().value(QStringLiteral("usdinr")), QStringLiteral("USD/INR"));
    EXPECT_EQ(macroDriverLabels().value(QStringLiteral("systemic_liquidity")), QString::fromUtf8("Systemic liquidity (\xE2\x82\xB9 cr)"));
    // Asked through contains because value() on a missing key would just return an empty text.
    EXPECT_FALSE(macroDriverLabels().contains(QStringLiteral("gdp")));
}

// One instant is written in four zones, so only the offset differs: 05:00 UTC plus 5:30 is 10:30
// in Kolkata, plus 5:45 is 10:45 in Kathmandu. New York is on summer time in October, hence -04:00
// and 01:00. UTC is written as Z, not as +00:00.
TEST(IsoTimestampFormatter, WritesLocalTimeWithOffset)
{
    const QDateTime instant = QDateTime::fromString(QStringLiteral("2026-10-09T05:00:00Z"), Qt::ISODate);
    struct Case
    {
        QTimeZone zone;
        const char *text;
    };
    const Case cases[] = {
        {QTimeZone("Asia/Kolkata"), "2026-10-09T10:30:00+05:30"},
        {QTimeZone::utc(), "2026-10-09T05:00:00Z"},
        {QTimeZone("America/New_York"), "2026-10-09T01:00:00-04:00"},
        {QTimeZone("Asia/Kathmandu"), "2026-10-09T10:45:00+05:45"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isoTimestampFormatter(instant, c.zone).toStdString(), c.text);
}
