/*
 * Checks how replies to research actions, symbol search and portfolio activity decode, and which
 * error each bad value produces. Most tests hand runMutationTable a fixture name and rows that
 * hold a label, edits at dotted paths, and either the expected error text or nullptr with a check
 * on the decoded reply. The other checks decode literal bodies or compare the identity strings of
 * audit rows. The research and search replies accept an empty object, while the activity reply
 * insists on its top-level keys.
 */
#include "WireFixture.h"

#include <model/ActivityResponse.h>
#include <model/ResearchAdvanceResponse.h>

#include <gtest/gtest.h>

using namespace quorvanta;
using namespace quorvanta::testing;

TEST(ResearchActionReplies, EmptyObjectDecodesWithEveryFieldAbsent)
{
    // An empty object must equal a default-constructed reply, so making a top-level key required
    // in one of these types breaks its line here.
    EXPECT_EQ(*decodeJson<ResearchOpenResponse>("{}"), ResearchOpenResponse{});
    EXPECT_EQ(*decodeJson<ResearchAdvanceResponse>("{}"), ResearchAdvanceResponse{});
    EXPECT_EQ(*decodeJson<ResearchRestartResponse>("{}"), ResearchRestartResponse{});
    EXPECT_EQ(*decodeJson<ResearchRedoStageResponse>("{}"), ResearchRedoStageResponse{});
    EXPECT_EQ(*decodeJson<ResearchReportResponse>("{}"), ResearchReportResponse{});
    EXPECT_EQ(*decodeJson<ResearchReportDelivery>("{}"), ResearchReportDelivery{});
    EXPECT_EQ(*decodeJson<ResearchAuditResponse>("{}"), ResearchAuditResponse{});
    EXPECT_EQ(*decodeJson<SymbolSearchResponse>("{}"), SymbolSearchResponse{});
    EXPECT_EQ(*decodeJson<FalsifierSuggestResponse>("{}"), FalsifierSuggestResponse{});
    EXPECT_EQ(*decodeJson<BriefSetResponse>("{}"), BriefSetResponse{});

    // An audit that is present but empty decodes to an audit with nothing set, since its own keys
    // may be missing too. The absent "ok" does not stop the other fields from being read.
    const auto advance = decodeJson<ResearchAdvanceResponse>(R"({"next_action":"done","audit":{}})");
    ASSERT_TRUE(advance);
    EXPECT_EQ(advance->next_action, QStringLiteral("done"));
    EXPECT_EQ(advance->audit, ResearchAuditResponse{});
    EXPECT_FALSE(advance->ok);
}

TEST(ResearchActionReplies, AdvanceMutations)
{
    using Row = MutationRow<ResearchAdvanceResponse>;
    // The value of an edit is JSON text: "null" sets a null, "7.0" a number, and a string needs
    // its own inner quotes. Numbers inside a path are list positions. Being optional excuses a key
    // that is missing or null, not one of the wrong type, so a null next action passes and a
    // quoted run id fails.
    runMutationTable<ResearchAdvanceResponse>(QStringLiteral("research.advance.json"), {
        Row{"as sent", {}, nullptr, [](const auto &r) {
                EXPECT_EQ(r.next_action, QStringLiteral("wait_for_input"));
                EXPECT_EQ(r.pending_inputs->size(), 2);
                EXPECT_EQ(r.agent_run_id, 118);
            }},
        Row{"dossier_id 7.0", {{"dossier_id", FieldEdit::Set, "7.0"}}, nullptr, [](const auto &r) { EXPECT_EQ(r.dossier_id, 7); }},
        Row{"agent run as string", {{"agent_run_id", FieldEdit::Set, "\"118\""}}, "agent_run_id is not an integer"},
        Row{"next action null", {{"next_action", FieldEdit::Set, "null"}}, nullptr, [](const auto &r) { EXPECT_FALSE(r.next_action); }},
        Row{"ok as number", {{"ok", FieldEdit::Set, "1"}}, "ok is not a boolean"},
        Row{"accepts as text", {{"pending_inputs.0.accepts", FieldEdit::Set, "\"value\""}}, "pending_inputs.0.accepts is not a list"},
        Row{"audit item without paths",
            {{"audit", FieldEdit::Set, R"({"analysis":[{"severity":"low","category":"c","note":"n"}]})"}},
            "missing key paths under audit.analysis.0"},
        Row{"audit finding without note",
            {{"audit", FieldEdit::Set, R"({"findings":[{"severity":"low","written_path":"a","computed_path":"b"}]})"}},
            "missing key note under audit.findings.0"},
    });
}

TEST(ResearchActionReplies, SmallReplyMutations)
{
    // Revision 3.0 is whole and reads as 3, but a quoted "2" is not converted. Losing "ok" leaves
    // the rest of the reply, such as the subject, intact.
    runMutationTable<ResearchRestartResponse>(QStringLiteral("research.restart.json"), {
        {"revision 3.0", {{"revision", FieldEdit::Set, "3.0"}}, nullptr, [](const auto &r) { EXPECT_EQ(r.revision, 3); }},
        {"prior revision as string", {{"prior_revision", FieldEdit::Set, "\"2\""}}, "prior_revision is not an integer"},
        {"ok absent", {{"ok", FieldEdit::Remove}}, nullptr, [](const auto &r) {
             EXPECT_FALSE(r.ok);
             EXPECT_EQ(r.subject, QStringLiteral("TCS"));
         }},
    });
    // 14.5 is refused, not cut to 14, so a count cannot change silently on the way in.
    runMutationTable<ResearchRedoStageResponse>(QStringLiteral("research.redoStage.json"), {
        {"evidence 14.5", {{"evidence_dropped", FieldEdit::Set, "14.5"}}, "evidence_dropped is not an integer"},
        {"stage as number", {{"stage", FieldEdit::Set, "5"}}, "stage is not a string"},
        {"prior status null", {{"prior_status", FieldEdit::Set, "null"}}, nullptr, [](const auto &r) { EXPECT_FALSE(r.prior_status); }},
    });
    // The text "true" is not taken for a boolean, while a null warning reads as absent and leaves
    // "created" as it was sent.
    runMutationTable<ResearchOpenResponse>(QStringLiteral("research.open.json"), {
        {"created as string", {{"created", FieldEdit::Set, "\"true\""}}, "created is not a boolean"},
        {"warning null", {{"subject_warning", FieldEdit::Set, "null"}}, nullptr, [](const auto &r) {
             EXPECT_FALSE(r.subject_warning);
             EXPECT_EQ(r.created, true);
         }},
    });
    // A null delivery and a missing one give the same result, no delivery. A delivery that is
    // present is checked in full, so a 1 for "delivered" fails the whole report. 412388.0 passes
    // as an integer, whereas 1e19 is whole but beyond 64 bits.
    runMutationTable<ResearchReportResponse>(QStringLiteral("research.report.json"), {
        {"as sent", {}, nullptr, [](const auto &r) {
             EXPECT_EQ(r.pages, 18);
             EXPECT_EQ(r.delivery->channel, QStringLiteral("telegram"));
         }},
        {"delivery null", {{"delivery", FieldEdit::Set, "null"}}, nullptr, [](const auto &r) { EXPECT_FALSE(r.delivery); }},
        {"delivery absent", {{"delivery", FieldEdit::Remove}}, nullptr, [](const auto &r) { EXPECT_FALSE(r.delivery); }},
        {"delivered as number", {{"delivery.delivered", FieldEdit::Set, "1"}}, "delivery.delivered is not a boolean"},
        {"bytes 412388.0", {{"bytes", FieldEdit::Set, "412388.0"}}, nullptr, [](const auto &r) { EXPECT_EQ(r.bytes, 412388); }},
        {"bytes beyond 64 bits", {{"bytes", FieldEdit::Set, "1e19"}}, "bytes is not an integer"},
    });
}

TEST(ResearchActionReplies, AuditMutations)
{
    // Counts sit in a map keyed by category, and each value follows the integer rule: 1.0 passes,
    // 1.5 and a quoted "1" do not. An empty "paths" list is valid even though a missing one is an
    // error. The timestamp is a real number, so an integral value also fits, and an empty object
    // does not stand in for an empty list of findings.
    runMutationTable<ResearchAuditResponse>(QStringLiteral("research.audit.json"), {
        {"as sent", {}, nullptr, [](const auto &r) {
             EXPECT_EQ(r.category_counts->size(), 2);
             EXPECT_EQ(r.analysis->at(1).paths, QStringList());
         }},
        {"count 1.0", {{"category_counts.sourcing", FieldEdit::Set, "1.0"}}, nullptr,
         [](const auto &r) { EXPECT_EQ(r.category_counts->value(QStringLiteral("sourcing")), 1); }},
        {"count as text", {{"category_counts.sourcing", FieldEdit::Set, "\"1\""}}, "category_counts.sourcing is not an integer"},
        {"count 1.5", {{"category_counts.sourcing", FieldEdit::Set, "1.5"}}, "category_counts.sourcing is not an integer"},
        {"written path null", {{"findings.0.written_path", FieldEdit::Set, "null"}}, "findings.0.written_path was null, expected a string"},
        {"severity missing", {{"analysis.0.severity", FieldEdit::Remove}}, "missing key severity under analysis.0"},
        {"created_ts integral", {{"created_ts", FieldEdit::Set, "1765531200"}}, nullptr,
         [](const auto &r) { EXPECT_EQ(r.created_ts, 1765531200.0); }},
        {"findings as object", {{"findings", FieldEdit::Set, "{}"}}, "findings is not a list"},
    });
}

TEST(ResearchActionReplies, AuditRowIdentities)
{
    using Item = ResearchAuditResponse::AnalysisItem;
    using Finding = ResearchAuditResponse::Finding;
    // The identity joins category, paths and note with bars and leaves the severity out. With no
    // paths, their place stays as an empty part, giving "c||n".
    const Item item{QStringLiteral("high"), QStringLiteral("c"), {QStringLiteral("p1"), QStringLiteral("p2")}, QStringLiteral("n")};
    EXPECT_EQ(item.identity(), QStringLiteral("c|p1|p2|n"));
    EXPECT_EQ((Item{QStringLiteral("low"), QStringLiteral("c"), {}, QStringLiteral("n")}).identity(), QStringLiteral("c||n"));

    // Changing only the severity keeps the identity but breaks equality, so the two comparisons
    // answer different questions: whether it is the same row, and whether it has changed.
    Item lower = item;
    lower.severity = QStringLiteral("low");
    EXPECT_EQ(lower.identity(), item.identity());
    EXPECT_NE(lower, item);

    // A finding is identified by its second, third and fourth fields. An empty fourth one still
    // leaves the closing bar.
    EXPECT_EQ((Finding{QStringLiteral("low"), QStringLiteral("w"), QStringLiteral("k"), {}}).identity(), QStringLiteral("w|k|"));
}

TEST(ResearchActionReplies, SymbolSearchMutations)
{
    // Each result must have a name and a yahoo symbol, and a null does not count as one. A missing
    // list and an empty list stay distinct: the first reads as absent, the second as present with
    // no rows. The added "limit" is not a key this reply reads, so its odd value has no effect.
    runMutationTable<SymbolSearchResponse>(QStringLiteral("market.search.json"), {
        {"as sent", {}, nullptr, [](const auto &r) {
             ASSERT_EQ(r.results->size(), 3);
             EXPECT_EQ(r.results->at(0).identity(), QStringLiteral("TCS.NS"));
         }},
        {"row without name", {{"results.1.name", FieldEdit::Remove}}, "missing key name under results.1"},
        {"row with null name", {{"results.0.name", FieldEdit::Set, "null"}}, "results.0.name was null, expected a string"},
        {"row without yahoo symbol", {{"results.2.yahoo_symbol", FieldEdit::Remove}}, "missing key yahoo_symbol under results.2"},
        {"results absent", {{"results", FieldEdit::Remove}}, nullptr, [](const auto &r) { EXPECT_FALSE(r.results); }},
        {"results empty", {{"results", FieldEdit::Set, "[]"}}, nullptr, [](const auto &r) {
             // Stops here if the list is absent, because the next line dereferences it.
             ASSERT_TRUE(r.results);
             EXPECT_TRUE(r.results->isEmpty());
         }},
        {"extra key ignored", {{"limit", FieldEdit::Set, "\"x\""}}, nullptr, [](const auto &r) { EXPECT_EQ(r.query, QStringLiteral("tata")); }},
    });
}

TEST(ResearchActionReplies, BriefSheetMutations)
{
    // A candidate must have its text. The second candidate in the fixture is expected to have no
    // true "failing" flag, yet a flag that is given must be a real boolean.
    runMutationTable<FalsifierSuggestResponse>(QStringLiteral("research.briefSuggest.json"), {
        {"as sent", {}, nullptr, [](const auto &r) {
             EXPECT_EQ(r.candidates->size(), 2);
             EXPECT_FALSE(r.candidates->at(1).failing);
         }},
        {"candidate without text", {{"candidates.1.text", FieldEdit::Remove}}, "missing key text under candidates.1"},
        {"failing as text", {{"candidates.0.failing", FieldEdit::Set, "\"no\""}}, "candidates.0.failing is not a boolean"},
    });
    // The buy-more answer is free text, so a boolean is refused. A null is allowed for the whole
    // brief but not for an entry inside its list of falsifiers.
    runMutationTable<BriefSetResponse>(QStringLiteral("research.briefSet.json"), {
        {"as sent", {}, nullptr, [](const auto &r) { EXPECT_TRUE(r.brief->isFiled()); }},
        {"buy-more answer as flag", {{"brief.buy_more_if_down_30pct", FieldEdit::Set, "true"}},
         "brief.buy_more_if_down_30pct is not a string"},
        {"falsifier null", {{"brief.falsifiers.1", FieldEdit::Set, "null"}}, "brief.falsifiers.1 was null, expected a string"},
        {"brief null", {{"brief", FieldEdit::Set, "null"}}, nullptr, [](const auto &r) { EXPECT_FALSE(r.brief); }},
    });
}

TEST(ActivityResponse, Mutations)
{
    // Here "ok", "count" and "transactions" are required, so a null "ok" is an error, unlike an
    // optional field in the research replies. Inside a transaction the rule is loose: {} decodes
    // to a default one and a null fee reads as absent, but a quoted quantity still fails.
    runMutationTable<ActivityResponse>(QStringLiteral("portfolio.activity.json"), {
        {"as sent", {}, nullptr, [](const auto &r) {
             EXPECT_EQ(r.count, 2);
             EXPECT_EQ(r.transactions.at(1).fee, std::nullopt);
             EXPECT_EQ(r.transactions.at(0).qty, 10.0);
         }},
        {"count missing", {{"count", FieldEdit::Remove}}, "missing key count"},
        {"ok null", {{"ok", FieldEdit::Set, "null"}}, "ok was null, expected a boolean"},
        {"transactions missing", {{"transactions", FieldEdit::Remove}}, "missing key transactions"},
        {"count 2.0", {{"count", FieldEdit::Set, "2.0"}}, nullptr, [](const auto &r) { EXPECT_EQ(r.count, 2); }},
        {"qty as string", {{"transactions.0.qty", FieldEdit::Set, "\"10\""}}, "transactions.0.qty is not a number"},
        {"fee null", {{"transactions.0.fee", FieldEdit::Set, "null"}}, nullptr,
         [](const auto &r) { EXPECT_FALSE(r.transactions.at(0).fee); }},
        {"id 901.0", {{"transactions.0.id", FieldEdit::Set, "901.0"}}, nullptr, [](const auto &r) { EXPECT_EQ(r.transactions.at(0).id, 901); }},
        {"empty transaction", {{"transactions.1", FieldEdit::Set, "{}"}}, nullptr,
         [](const auto &r) { EXPECT_EQ(r.transactions.at(1), ActivityTransaction{}); }},
    });
    // All three required keys are missing, yet only one is reported: decoding ends at the first
    // failure, and "ok" is read before the others.
    EXPECT_EQ(decodeJson<ActivityResponse>("{}").error().describe(), QStringLiteral("missing key ok"));
    // An empty list satisfies the required key, so an account without activity decodes normally.
    const auto empty = decodeJson<ActivityResponse>(R"({"ok":true,"transactions":[],"count":0})");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->transactions.isEmpty());
}
