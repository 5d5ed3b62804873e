/*
 * Pins how research, statement ingest, macro sheet, calibration, checklist, valuation and planning
 * replies are decoded from JSON, and how three request types are encoded. The decode tests hand a
 * fixture and a table to runMutationTable; a row holds edits at dotted paths, then either the
 * expected error text or nullptr and a check on the decoded value. Decoding "{}" after the table
 * pins the defaults. The encode tests use encoded(), which parses the bytes back so that keys and
 * values are compared instead of text.
 */
#include "WireFixture.h"

#include <model/CalibrationResponse.h>
#include <model/ResearchInputsResponse.h>
#include <model/StatementsIngestResult.h>
#include <model/ValuationResponse.h>

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace quorvanta;
using namespace quorvanta::testing;

// A wrong type inside one element fails the whole reply and the error names its path, while a null
// ok, a missing status or a missing list falls back to a default. Integer fields take 41.0 as 41.
TEST(ResearchInputs, Mutations)
{
    runMutationTable<ResearchInputsResponse>(QStringLiteral("research.inputs.json"), {
        {"as sent", {}, nullptr, [](const auto &r) {
             ASSERT_EQ(r.inputs.size(), 2);
             EXPECT_EQ(r.inputs[1].accepts, (QStringList{QStringLiteral("upload"), QStringLiteral("skip")}));
             EXPECT_EQ(r.inputs[0].dossierId, 7);
         }},
        {"inputs absent", {{"inputs", FieldEdit::Remove}}, nullptr, [](const auto &r) { EXPECT_TRUE(r.inputs.isEmpty()); }},
        {"ok null", {{"ok", FieldEdit::Set, "null"}}, nullptr, [](const auto &r) { EXPECT_FALSE(r.ok); }},
        {"status absent", {{"inputs.0.status", FieldEdit::Remove}}, nullptr,
         [](const auto &r) { EXPECT_EQ(r.inputs[0].status, QStringLiteral("pending")); }},
        {"value as string", {{"inputs.0.value", FieldEdit::Set, "\"5\""}}, "inputs.0.value is not a number"},
        {"id 41.0", {{"inputs.0.id", FieldEdit::Set, "41.0"}}, nullptr, [](const auto &r) { EXPECT_EQ(r.inputs[0].id, 41); }},
        {"element null", {{"inputs.1", FieldEdit::Set, "null"}}, "inputs.1 was null, expected an object"},
    });
    // kind and status are also compared with literals: equality with ResearchInput{} alone would
    // still hold if the struct's own defaults changed.
    const auto empty = decodeJson<ResearchInput>("{}");
    ASSERT_TRUE(empty);
    EXPECT_EQ(*empty, ResearchInput{});
    EXPECT_EQ(empty->kind, QStringLiteral("value"));
    EXPECT_EQ(empty->status, QStringLiteral("pending"));
}

TEST(ResearchInputResolution, Mutations)
{
    runMutationTable<ResearchInputResolution>(QStringLiteral("research.inputSubmit.json"), {
        {"as sent", {}, nullptr, [](const auto &r) {
             EXPECT_TRUE(r.ok);
             // stale is optional, so equality with false requires the key to be present and false;
             // a missing key gives nullopt, which the next row checks.
             EXPECT_EQ(r.stale, false);
             EXPECT_EQ(r.fetchId, 5512);
         }},
        {"stale absent", {{"stale", FieldEdit::Remove}}, nullptr, [](const auto &r) { EXPECT_EQ(r.stale, std::nullopt); }},
        {"input id 41.0", {{"input_id", FieldEdit::Set, "41.0"}}, nullptr, [](const auto &r) { EXPECT_EQ(r.inputId, 41); }},
        {"value as string", {{"value", FieldEdit::Set, "\"83500\""}}, "value is not a number"},
        {"ok absent", {{"ok", FieldEdit::Remove}}, nullptr, [](const auto &r) { EXPECT_FALSE(r.ok); }},
        {"rejection body", {{"ok", FieldEdit::Set, "false"}, {"error_code", FieldEdit::Set, "\"as_of_required\""}}, nullptr,
         [](const auto &r) { EXPECT_EQ(r.errorCode, QStringLiteral("as_of_required")); }},
    });
    EXPECT_EQ(*decodeJson<ResearchInputResolution>("{}"), ResearchInputResolution{});
}

TEST(StatementsIngestResult, Mutations)
{
    // A null screens leaves the optional empty, but a bad value deeper inside it fails the reply,
    // and the error path runs through map keys and list indexes alike.
    runMutationTable<StatementsIngestResult>(QStringLiteral("fundamentals.statements.json"), {
        {"as sent", {}, nullptr, [](const auto &r) {
             EXPECT_EQ(r.written, 12);
             EXPECT_EQ(r.conflicts.at(0).identity(), QStringLiteral("2025-03-31|income|netIncome"));
             EXPECT_EQ(r.periods.at(0).identity(), QStringLiteral("FY25|2025-03-31"));
             EXPECT_EQ(r.screens->stillMissing.value(QStringLiteral("piotroski")).size(), 2);
         }},
        {"missing metric a number", {{"screens.still_missing.piotroski.0", FieldEdit::Set, "5"}},
         "screens.still_missing.piotroski.0 is not a string"},
        {"written 12.0", {{"written", FieldEdit::Set, "12.0"}}, nullptr, [](const auto &r) { EXPECT_EQ(r.written, 12); }},
        {"written absent", {{"written", FieldEdit::Remove}}, nullptr, [](const auto &r) { EXPECT_EQ(r.written, 0); }},
        {"yours as text", {{"conflicts.0.yours", FieldEdit::Set, "\"x\""}}, "conflicts.0.yours is not a number"},
        {"screens null", {{"screens", FieldEdit::Set, "null"}}, nullptr, [](const auto &r) { EXPECT_FALSE(r.screens); }},
        {"rejection body", {{"ok", FieldEdit::Set, "false"}, {"error_code", FieldEdit::Set, "\"csv_empty\""}}, nullptr,
         [](const auto &r) { EXPECT_EQ(r.errorCode, QStringLiteral("csv_empty")); }},
    });
    EXPECT_EQ(*decodeJson<StatementsIngestResult>("{}"), StatementsIngestResult{});
}

TEST(MacroSheetResult, Mutations)
{
    // Both maps are strict: one value of the wrong type in set or failed rejects the reply, with
    // the map key as the last part of the path. A missing still_unset list is just empty.
    runMutationTable<MacroSheetResult>(QStringLiteral("research.macroSheet.json"), {
        {"as sent", {}, nullptr, [](const auto &r) {
             EXPECT_EQ(r.set.value(QStringLiteral("repo_rate")), 5.5);
             EXPECT_EQ(r.failed.size(), 1);
         }},
        {"set value as text", {{"set.repo_rate", FieldEdit::Set, "\"5.5\""}}, "set.repo_rate is not a number"},
        {"failed reason as number", {{"failed.slr", FieldEdit::Set, "1"}}, "failed.slr is not a string"},
        {"fetch id 771.0", {{"fetch_id", FieldEdit::Set, "771.0"}}, nullptr, [](const auto &r) { EXPECT_EQ(r.fetchId, 771); }},
        {"still unset absent", {{"still_unset", FieldEdit::Remove}}, nullptr, [](const auto &r) { EXPECT_TRUE(r.stillUnset.isEmpty()); }},
    });
    EXPECT_EQ(*decodeJson<MacroSheetResult>("{}"), MacroSheetResult{});
}

TEST(CalibrationResponse, Mutations)
{
    using Band = CalibrationResponse::BandSummary;
    // Strictness differs by block. A wrong type in ok, a by_band count or a skipped count rejects
    // the reply, while screen_health, by_margin_of_safety, age_days and status absorb it, each at
    // its own depth.
    runMutationTable<CalibrationResponse>(QStringLiteral("research.calibration.json"), {
        {"as sent", {}, nullptr, [](const auto &r) {
             EXPECT_EQ(r.byBand.size(), 2);
             EXPECT_EQ(r.screenHealth->kills, 18);
             EXPECT_EQ(r.ageDays->oldest, 402.5);
         }},
        {"kills as text", {{"screen_health.kills", FieldEdit::Set, "\"x\""}}, nullptr, [](const auto &r) {
             // One bad count drops the complete screenHealth block; the unrelated sample of 42
             // shows that the rest of the reply survives.
             EXPECT_FALSE(r.screenHealth);
             EXPECT_EQ(r.sample, 42);
         }},
        {"band n as text", {{"by_band.high.n", FieldEdit::Set, "\"x\""}}, "by_band.high.n is not an integer"},
        {"mos as number", {{"by_margin_of_safety", FieldEdit::Set, "5"}}, nullptr,
         [](const auto &r) { EXPECT_EQ(r.byMarginOfSafety, CalibrationResponse::MOS{}); }},
        {"mos met as text", {{"by_margin_of_safety.met", FieldEdit::Set, "\"x\""}}, nullptr, [](const auto &r) {
             // Only the bad band is lost here; notMet keeps its five numbers. If
             // by_margin_of_safety is not an object at all, the row above expects a present but
             // empty MOS.
             EXPECT_FALSE(r.byMarginOfSafety->met);
             EXPECT_EQ(r.byMarginOfSafety->notMet, (Band{22, 3.3, 1.9, -28.3, 22.5}));
         }},
        {"ages as number", {{"age_days", FieldEdit::Set, "5"}}, nullptr, [](const auto &r) { EXPECT_FALSE(r.ageDays); }},
        {"newest as text", {{"age_days.newest", FieldEdit::Set, "\"x\""}}, nullptr, [](const auto &r) {
             // Unlike screen_health, age_days loses only the bad field, so oldest is still 402.5;
             // the block disappears when it is not an object.
             EXPECT_FALSE(r.ageDays->newest);
             EXPECT_EQ(r.ageDays->oldest, 402.5);
         }},
        {"no_score as text", {{"skipped.no_score", FieldEdit::Set, "\"x\""}}, "skipped.no_score is not an integer"},
        {"skipped null", {{"skipped", FieldEdit::Set, "null"}}, nullptr, [](const auto &r) {
             EXPECT_EQ(r.skipped.noPriceThen, 0);
             EXPECT_EQ(r.skipped.noScore, 0);
         }},
        {"sample 42.0", {{"sample", FieldEdit::Set, "42.0"}}, nullptr, [](const auto &r) { EXPECT_EQ(r.sample, 42); }},
        {"status as number", {{"status", FieldEdit::Set, "3"}}, nullptr, [](const auto &r) { EXPECT_FALSE(r.status); }},
        {"ok as text", {{"ok", FieldEdit::Set, "\"true\""}}, "ok is not a boolean"},
    });
    const auto empty = decodeJson<CalibrationResponse>("{}");
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->ok);
    EXPECT_EQ(empty->sample, 0);
    EXPECT_TRUE(empty->byBand.isEmpty());
    // byMarginOfSafety must be unset here, not MOS{}, so a missing key can be told from a value of
    // the wrong type.
    EXPECT_FALSE(empty->screenHealth || empty->byMarginOfSafety || empty->ageDays || empty->benchmarkOK);
}

TEST(ChecklistResponse, Mutations)
{
    // applicable_total falls back to the decoded total, not to a fixed number: total 30 without it
    // gives 30, and with 28 sent the result is 28. A bad answered rejects the reply, but a bad
    // unanswered_phase only leaves that field absent.
    runMutationTable<ChecklistResponse>(QStringLiteral("research.checklist.json"), {
        {"as sent", {}, nullptr, [](const auto &r) {
             EXPECT_EQ(r.applicableTotal, 23);
             EXPECT_EQ(r.items.at(3).unansweredPhase, QStringLiteral("valuation"));
         }},
        {"applicable absent", {{"applicable_total", FieldEdit::Remove}}, nullptr, [](const auto &r) { EXPECT_EQ(r.applicableTotal, 24); }},
        {"total 30, applicable absent", {{"total", FieldEdit::Set, "30"}, {"applicable_total", FieldEdit::Remove}}, nullptr,
         [](const auto &r) { EXPECT_EQ(r.applicableTotal, 30); }},
        {"total 30, applicable 28", {{"total", FieldEdit::Set, "30"}, {"applicable_total", FieldEdit::Set, "28"}}, nullptr,
         [](const auto &r) { EXPECT_EQ(r.applicableTotal, 28); }},
        {"answered as text", {{"items.0.answered", FieldEdit::Set, "\"yes\""}}, "items.0.answered is not a boolean"},
        {"unanswered phase as number", {{"items.3.unanswered_phase", FieldEdit::Set, "5"}}, nullptr,
         [](const auto &r) { EXPECT_FALSE(r.items.at(3).unansweredPhase); }},
        {"item empty", {{"items.0", FieldEdit::Set, "{}"}}, nullptr, [](const auto &r) { EXPECT_EQ(r.items.at(0), ChecklistResponse::Item{}); }},
    });
    const auto empty = decodeJson<ChecklistResponse>("{}");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->total, 24);
    EXPECT_EQ(empty->applicableTotal, 24);
}

TEST(ValuationResponse, Mutations)
{
    // A screen takes its range figures from detail.sensitivity if that decodes, and from its own
    // top-level keys otherwise. The two sources are not mixed, so a low and a median come from the
    // same place.
    runMutationTable<ValuationResponse>(QStringLiteral("research.valuation.json"), {
        {"as sent", {}, nullptr, [](const auto &r) {
             const auto dcf = r.screens.value(QStringLiteral("dcf"));
             EXPECT_EQ(dcf.low, 3400.0);
             EXPECT_EQ(r.screens.value(QStringLiteral("reverse_dcf")).median, 9.8);
             EXPECT_EQ(r.screens.value(QStringLiteral("epv")).missing, QStringList{QStringLiteral("ebit_5y")});
         }},
        {"sensitivity wins over top level",
         {{"screens.dcf.low", FieldEdit::Set, "10"}, {"screens.dcf.median", FieldEdit::Set, "11"}, {"screens.dcf.detail.sensitivity.median", FieldEdit::Set, "null"}},
         nullptr, [](const auto &r) {
             // The top level says low 10 and median 11, while sensitivity has its own low and a
             // null median. The result is 3400 and no median: the block is used as a whole and 11
             // does not fill the gap.
             const auto dcf = r.screens.value(QStringLiteral("dcf"));
             EXPECT_EQ(dcf.low, 3400.0);
             EXPECT_FALSE(dcf.median);
         }},
        {"sensitivity null", {{"screens.dcf.low", FieldEdit::Set, "10"}, {"screens.dcf.detail.sensitivity", FieldEdit::Set, "null"}}, nullptr,
         [](const auto &r) { EXPECT_EQ(r.screens.value(QStringLiteral("dcf")).low, 10.0); }},
        {"detail as text", {{"screens.dcf.high", FieldEdit::Set, "20"}, {"screens.dcf.detail", FieldEdit::Set, "\"x\""}}, nullptr,
         [](const auto &r) { EXPECT_EQ(r.screens.value(QStringLiteral("dcf")).high, 20.0); }},
        {"sensitivity low as text", {{"screens.dcf.low", FieldEdit::Set, "10"}, {"screens.dcf.detail.sensitivity.low", FieldEdit::Set, "\"x\""}},
         nullptr, [](const auto &r) {
             // A text low makes the sensitivity block unusable, so the top-level low of 10 is
             // used. The block's median is discarded with it and the top level supplies none.
             const auto dcf = r.screens.value(QStringLiteral("dcf"));
             EXPECT_EQ(dcf.low, 10.0);
             EXPECT_FALSE(dcf.median);
         }},
        {"top-level median as text", {{"screens.reverse_dcf.median", FieldEdit::Set, "\"x\""}}, nullptr, [](const auto &r) {
             // At the top level a bad median costs only itself: low stays 7.5. Wrong types in
             // missing or name, by contrast, reject the reply.
             const auto s = r.screens.value(QStringLiteral("reverse_dcf"));
             EXPECT_FALSE(s.median);
             EXPECT_EQ(s.low, 7.5);
         }},
        {"missing as text", {{"screens.epv.missing", FieldEdit::Set, "\"x\""}}, "screens.epv.missing is not a list"},
        {"screen name as number", {{"screens.epv.name", FieldEdit::Set, "1"}}, "screens.epv.name is not a string"},
        {"hurdle as text", {{"roic_hurdle_pct", FieldEdit::Set, "\"12\""}}, nullptr, [](const auto &r) { EXPECT_FALSE(r.roicHurdlePct); }},
        {"input as number", {{"inputs_used.price", FieldEdit::Set, "4012.5"}}, "inputs_used.price is not a string"},
        {"ok as text", {{"ok", FieldEdit::Set, "\"true\""}}, "ok is not a boolean"},
    });
    const auto screen = decodeJson<ValuationResponse::Screen>("{}");
    ASSERT_TRUE(screen);
    EXPECT_EQ(*screen, ValuationResponse::Screen{});
}

TEST(PlanningCatalog, Mutations)
{
    runMutationTable<PlanningCatalog>(QStringLiteral("planning.catalog.json"), {
        {"as sent", {}, nullptr, [](const auto &r) { EXPECT_EQ(r.ops.size(), 4); }},
        {"cap absent", {{"lite_position_cap_pct", FieldEdit::Remove}}, nullptr, [](const auto &r) { EXPECT_EQ(r.litePositionCapPct, 5.0); }},
        {"cap integer", {{"lite_position_cap_pct", FieldEdit::Set, "10"}}, nullptr, [](const auto &r) { EXPECT_EQ(r.litePositionCapPct, 10.0); }},
        {"cap as text", {{"lite_position_cap_pct", FieldEdit::Set, "\"5\""}}, "lite_position_cap_pct is not a number"},
        {"op as number", {{"ops.0", FieldEdit::Set, "1"}}, "ops.0 is not a string"},
    });
    // The cap is written out as 5.0 so that a changed default in PlanningCatalog fails here;
    // comparing with a default-constructed value would not notice.
    EXPECT_EQ(*decodeJson<PlanningCatalog>("{}"), (PlanningCatalog{false, {}, 5.0, {}}));
}

namespace {

// An encoding failure is recorded with its message and yields an empty object, so the caller's
// checks can go on without reading a missing value. EXPECT is needed since ASSERT macros only work
// in functions returning void.
QJsonObject encoded(const auto &value)
{
    const auto bytes = encodeJson(value);
    EXPECT_TRUE(bytes) << (bytes ? "" : bytes.error().message().toStdString());
    return bytes ? QJsonDocument::fromJson(*bytes).object() : QJsonObject{};
}

} // namespace

// Fields left unset are omitted, not sent as null, so a skip answer has exactly two keys and a
// value answer adds only what was assigned.
TEST(ResearchInputSubmit, WritesOnlyTheKeysOfItsAnswer)
{
    ResearchInputSubmit skipAnswer;
    skipAnswer.input_id = 42;
    skipAnswer.mode = QStringLiteral("skip");
    const QJsonObject skip = encoded(skipAnswer);
    EXPECT_EQ(skip, (QJsonObject{{QStringLiteral("input_id"), 42}, {QStringLiteral("mode"), QStringLiteral("skip")}}));

    ResearchInputSubmit value;
    value.input_id = 41;
    value.mode = QStringLiteral("value");
    value.value = 83500.0;
    value.as_of = QStringLiteral("2026-10-09T18:30:00+05:30");
    value.source_label = QStringLiteral("");
    const QJsonObject typed = encoded(value);
    // QJsonObject::keys() is sorted, so the list is alphabetical and not in the order of
    // assignment above.
    EXPECT_EQ(typed.keys(), (QStringList{QStringLiteral("as_of"), QStringLiteral("input_id"), QStringLiteral("mode"),
                                         QStringLiteral("source_label"), QStringLiteral("value")}));
    EXPECT_TRUE(typed.value(QStringLiteral("input_id")).isDouble());

    // JSON has no notation for NaN, so the encoder refuses and names the field. encodeJson is
    // called directly because encoded() would report the intended refusal as a test failure.
    value.value = std::numeric_limits<double>::quiet_NaN();
    const auto refused = encodeJson(value);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().path, QStringLiteral("value"));
}

TEST(DataSheetRequests, WriteEveryKey)
{
    // In contrast to ResearchInputSubmit, these requests write keys for fields still at their
    // default: the untouched request has all seven, dry_run as false among them.
    const QJsonObject statements = encoded(StatementsIngestRequest{});
    EXPECT_EQ(statements.size(), 7);
    EXPECT_EQ(statements.value(QStringLiteral("csv")), QJsonValue(QString()));
    EXPECT_EQ(statements.value(QStringLiteral("dry_run")), QJsonValue(false));

    MacroSheetRequest macro{QStringLiteral("HDFCBANK"), QStringLiteral("rbi.org.in"), QStringLiteral("RBI MPS"),
                            QStringLiteral("2026-08-06"), {}, QStringLiteral("repo rate 5.50")};
    // The fifth initializer leaves drivers empty; it is still written, as an empty object, and
    // counts among the six keys.
    const QJsonObject empty = encoded(macro);
    EXPECT_EQ(empty.size(), 6);
    EXPECT_EQ(empty.value(QStringLiteral("drivers")), QJsonValue(QJsonObject{}));

    macro.drivers = {{QStringLiteral("repo_rate"), 5.5}, {QStringLiteral("crr"), 3}};
    EXPECT_EQ(encoded(macro).value(QStringLiteral("drivers")).toObject().value(QStringLiteral("crr")), QJsonValue(3.0));

    // Infinity is refused as NaN is; the path ends in the map key, so the caller can tell which
    // driver is at fault.
    macro.drivers.insert(QStringLiteral("usdinr"), std::numeric_limits<double>::infinity());
    const auto refused = encodeJson(macro);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().path, QStringLiteral("drivers.usdinr"));
}
