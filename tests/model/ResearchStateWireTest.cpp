/*
 * Pins the decoding of the research state reply, which comes either for one subject or as a list
 * of dossiers and fills a ResearchListResponse in both cases. Whole fixtures and "{}" are decoded
 * first, then a mutation table checks what a bad value costs: the complete reply for the strict
 * keys, or just a field for the subject keys. The remaining tests decode nested records on their
 * own, where an error is returned instead of absorbed, and check the identities of rows and frozen
 * items.
 */
#include "WireFixture.h"

#include <model/ResearchListResponse.h>

#include <gtest/gtest.h>

using namespace quorvanta;
using namespace quorvanta::testing;

using Row = MutationRow<ResearchListResponse>;

TEST(ResearchListResponse, SubjectFormFixtureDecodesWhole)
{
    const auto r = decodeJsonValue<ResearchListResponse>(loadFixture(QStringLiteral("research.state.json")));
    ASSERT_TRUE(r) << r.error().describe().toStdString();
    ASSERT_TRUE(r->dossier);
    EXPECT_EQ(r->dossier->subject, QStringLiteral("TCS"));
    // The dossier carries sector_labelled as the integer 1, while the reply's own key of that name
    // is the boolean checked below. Neither converts into the other: the table refuses true for
    // the first, and 1 leaves the second absent.
    EXPECT_EQ(r->dossier->sector_labelled, 1);
    ASSERT_TRUE(r->stages);
    EXPECT_EQ(r->stages->size(), 9);
    // Three nested optionals are tested from left to right before the reference below is taken,
    // because reading through an empty one is undefined behaviour.
    ASSERT_TRUE(r->verdict && r->verdict->computed && r->verdict->computed->monitorables);
    const auto &monitorables = *r->verdict->computed->monitorables;
    ASSERT_EQ(monitorables.size(), 2);
    // Just metric is required in a monitorable; the other three fields stay empty here, and the
    // second row fills frequency.
    EXPECT_EQ(monitorables[0], (Monitorable{QStringLiteral("Quarterly TCV"), {}, {}, {}}));
    EXPECT_EQ(monitorables[1].frequency, QStringLiteral("quarterly"));
    EXPECT_EQ(r->sectorLabelled, true);
    ASSERT_TRUE(r->frozen);
    EXPECT_EQ(r->frozen->items.size(), 1);
    ASSERT_TRUE(r->revisions);
    EXPECT_EQ(r->revisions->at(1).current, true);
    EXPECT_EQ(r->staleness->windows->value(QStringLiteral("industry")), 90.0);
    EXPECT_FALSE(r->dossiers);
}

TEST(ResearchListResponse, ListFormLeavesSubjectFieldsEmpty)
{
    const auto r = decodeJsonValue<ResearchListResponse>(loadFixture(QStringLiteral("types/ResearchListResponse.list.json")));
    ASSERT_TRUE(r) << r.error().describe().toStdString();
    ASSERT_TRUE(r->dossiers);
    EXPECT_EQ(r->dossiers->size(), 2);
    EXPECT_FALSE(r->dossier);
    EXPECT_FALSE(r->stages);
    EXPECT_FALSE(r->staleness);
    // Absent, not false: a list reply makes no statement on staleness, and readers must be able to
    // tell that from a subject known to be fresh.
    EXPECT_FALSE(r->stale);
    EXPECT_FALSE(r->sectorLabelled);
}

TEST(ResearchListResponse, EmptyObjectDecodesWithEveryFieldAbsent)
{
    // No key is required at the top level, so an empty object is a valid reply and not an error.
    // Required keys exist only inside the nested records.
    const auto r = decodeJson<ResearchListResponse>("{}");
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, ResearchListResponse{});
}

// The group a key belongs to decides the damage: quality_score as text loses the complete reply,
// stale as text loses only stale.
TEST(ResearchListResponse, FirstKeySetFailsTheReplySubjectKeysOnlyTheirField)
{
    // In the strict group null means absent for an optional field but is an error for a required
    // one or a list element: dossier.status null passes, dossier.id null gives "dossier.id was
    // null, expected an integer". A missing required key is reported with the path of its parent.
    // Integers take 64.0 but refuse 64.5 and the text "64".
    runMutationTable<ResearchListResponse>(QStringLiteral("research.state.json"), {
        // First key set: strict, every field optional.
        Row{"ok absent", {{"ok", FieldEdit::Remove}}, nullptr, [](const auto &r) { EXPECT_FALSE(r.ok); }},
        Row{"stages null", {{"stages", FieldEdit::Set, "null"}}, nullptr, [](const auto &r) { EXPECT_FALSE(r.stages); }},
        Row{"completed as text", {{"completed", FieldEdit::Set, "\"moat\""}}, "completed is not a list"},
        Row{"evidence_count 64.0", {{"evidence_count", FieldEdit::Set, "64.0"}}, nullptr,
            [](const auto &r) { EXPECT_EQ(r.evidence_count, 64); }},
        Row{"evidence_count 64.5", {{"evidence_count", FieldEdit::Set, "64.5"}}, "evidence_count is not an integer"},
        Row{"evidence_count as string", {{"evidence_count", FieldEdit::Set, "\"64\""}}, "evidence_count is not an integer"},
        Row{"subject as number", {{"subject", FieldEdit::Set, "7"}}, "subject is not a string"},
        Row{"dossier without subject", {{"dossier.subject", FieldEdit::Remove}}, "missing key subject under dossier"},
        Row{"dossier id null", {{"dossier.id", FieldEdit::Set, "null"}}, "dossier.id was null, expected an integer"},
        Row{"dossier id as string", {{"dossier.id", FieldEdit::Set, "\"12\""}}, "dossier.id is not an integer"},
        Row{"dossier status null", {{"dossier.status", FieldEdit::Set, "null"}}, nullptr,
            [](const auto &r) { EXPECT_FALSE(r.dossier->status); }},
        Row{"dossier sector_labelled true", {{"dossier.sector_labelled", FieldEdit::Set, "true"}},
            "dossier.sector_labelled is not an integer"},
        Row{"dossier sector_labelled 1.0", {{"dossier.sector_labelled", FieldEdit::Set, "1.0"}}, nullptr,
            [](const auto &r) { EXPECT_EQ(r.dossier->sector_labelled, 1); }},
        Row{"dossier brief falsifier null", {{"dossier.brief.falsifiers.1", FieldEdit::Set, "null"}},
            "dossier.brief.falsifiers.1 was null, expected a string"},
        Row{"stage without stage_key", {{"stages.2.stage_key", FieldEdit::Remove}}, "missing key stage_key under stages.2"},
        Row{"stage findings as object", {{"stages.0.findings_json", FieldEdit::Set, "{}"}}, "stages.0.findings_json is not a string"},
        Row{"monitorable without metric", {{"verdict.computed.monitorables.1.metric", FieldEdit::Remove}},
            "missing key metric under verdict.computed.monitorables.1"},
        Row{"monitorable as number", {{"verdict.computed.monitorables.0", FieldEdit::Set, "5"}},
            "verdict.computed.monitorables.0 is not an object"},
        Row{"monitorable null", {{"verdict.computed.monitorables.0", FieldEdit::Set, "null"}},
            "verdict.computed.monitorables.0 was null, expected an object"},
        Row{"quality score as string", {{"verdict.computed.quality_score", FieldEdit::Set, "\"7.5\""}},
            "verdict.computed.quality_score is not a number"},
        Row{"mos_met as string", {{"verdict.computed.mos_met", FieldEdit::Set, "\"no\""}}, "verdict.computed.mos_met is not a boolean"},
        Row{"pros as strings", {{"verdict.computed.pros.0", FieldEdit::Set, "\"cash\""}}, "verdict.computed.pros.0 is not an object"},
        Row{"red flags null", {{"verdict.computed.red_flags", FieldEdit::Set, "null"}}, nullptr,
            [](const auto &r) { EXPECT_FALSE(r.verdict->computed->red_flags); }},
        Row{"scenario as number", {{"verdict.computed.bear_base_bull.bear", FieldEdit::Set, "1"}},
            "verdict.computed.bear_base_bull.bear is not a string"},
        Row{"audit finding without note", {{"audit.findings.0.note", FieldEdit::Remove}}, "missing key note under audit.findings.0"},
        Row{"audit category count 1.5", {{"audit.category_counts.consistency", FieldEdit::Set, "1.5"}},
            "audit.category_counts.consistency is not an integer"},
        Row{"pending input without kind", {{"pending_inputs.0.kind", FieldEdit::Remove}}, nullptr,
            [](const auto &r) { EXPECT_EQ(r.pending_inputs->at(0).kind, QStringLiteral("value")); }},
        Row{"pending input id as string", {{"pending_inputs.0.id", FieldEdit::Set, "\"41\""}}, "pending_inputs.0.id is not an integer"},
        Row{"agent run id missing", {{"latest_agent_run.id", FieldEdit::Remove}}, "missing key id under latest_agent_run"},
        Row{"prescreen check missing as text", {{"prescreen.checks.0.missing", FieldEdit::Set, "\"x\""}},
            "prescreen.checks.0.missing is not a list"},
        // Subject keys: a bad value leaves only its own field absent.
        Row{"stale as string", {{"stale", FieldEdit::Set, "\"yes\""}}, nullptr, [](const auto &r) {
                EXPECT_FALSE(r.stale);
                EXPECT_TRUE(r.dossier);
            }},
        Row{"frozen as list", {{"frozen", FieldEdit::Set, "[]"}}, nullptr, [](const auto &r) {
                // An empty list is still the wrong type for a record, so frozen is absent while
                // staleness and verdict are untouched.
                EXPECT_FALSE(r.frozen);
                EXPECT_TRUE(r.staleness);
                EXPECT_TRUE(r.verdict);
            }},
        Row{"one tripwire a string", {{"tripwires.0", FieldEdit::Set, "\"x\""}}, nullptr, [](const auto &r) { EXPECT_FALSE(r.tripwires); }},
        Row{"sector_labelled 1", {{"sector_labelled", FieldEdit::Set, "1"}}, nullptr, [](const auto &r) {
                EXPECT_FALSE(r.sectorLabelled);
                EXPECT_EQ(r.sectorChanged, false);
            }},
        Row{"sector as number", {{"sector", FieldEdit::Set, "3"}}, nullptr, [](const auto &r) {
                EXPECT_FALSE(r.sector);
                EXPECT_EQ(r.sectorSource, QStringLiteral("nse"));
            }},
        Row{"frozen pinned alias", {{"frozen.pinned_items", FieldEdit::Rename, "pinned"}}, nullptr,
            [](const auto &r) { EXPECT_EQ(r.frozen->items.size(), 1); }},
        Row{"frozen pinned items as text", {{"frozen.pinned_items", FieldEdit::Set, "\"x\""}}, nullptr,
            [](const auto &r) { EXPECT_FALSE(r.frozen); }},
        Row{"frozen hits as text", {{"frozen.hits", FieldEdit::Set, "\"2\""}}, nullptr, [](const auto &r) {
                // Leniency goes one level deeper for some members: bad hits, or a bad tier in a
                // pinned item, drop just themselves, whereas a bad pinned_items list or item title
                // takes frozen with it.
                EXPECT_FALSE(r.frozen->hits);
                EXPECT_EQ(r.frozen->trigger, QStringLiteral("red_flag_news"));
            }},
        Row{"frozen hits 2.0", {{"frozen.hits", FieldEdit::Set, "2.0"}}, nullptr, [](const auto &r) { EXPECT_EQ(r.frozen->hits, 2); }},
        Row{"pinned item title as number", {{"frozen.pinned_items.0.title", FieldEdit::Set, "5"}}, nullptr,
            [](const auto &r) { EXPECT_FALSE(r.frozen); }},
        Row{"pinned item tier as number", {{"frozen.pinned_items.0.tier", FieldEdit::Set, "1"}}, nullptr,
            [](const auto &r) { EXPECT_FALSE(r.frozen->items.at(0).tier); }},
        Row{"staleness window as text", {{"staleness.windows.industry", FieldEdit::Set, "\"90\""}}, nullptr, [](const auto &r) {
                // windows is dropped as a whole for one text value, but aged_stages is kept. A bad
                // stage key in aged_stages, as the next row shows, removes the complete staleness
                // record.
                ASSERT_TRUE(r.staleness);
                EXPECT_FALSE(r.staleness->windows);
                EXPECT_EQ(r.staleness->agedStages.size(), 1);
            }},
        Row{"aged stage key as number", {{"staleness.aged_stages.0.stage", FieldEdit::Set, "5"}}, nullptr,
            [](const auto &r) { EXPECT_FALSE(r.staleness); }},
        Row{"revision current as text", {{"revisions.0.current", FieldEdit::Set, "\"no\""}}, nullptr,
            [](const auto &r) { EXPECT_FALSE(r.revisions); }},
        Row{"revision created_ts as text", {{"revisions.0.created_ts", FieldEdit::Set, "\"x\""}}, nullptr, [](const auto &r) {
                // created_ts is lenient, so the row and its stageCursor remain. current is strict:
                // one bad value there drops the complete revisions list, not just the row.
                EXPECT_FALSE(r.revisions->at(0).createdTs);
                EXPECT_EQ(r.revisions->at(0).stageCursor, QStringLiteral("synthesis"));
            }},
        Row{"tripwire revision as text", {{"tripwires.0.revision", FieldEdit::Set, "\"2\""}}, nullptr,
            [](const auto &r) { EXPECT_FALSE(r.tripwires->at(0).revision); }},
        Row{"tripwire text as number", {{"tripwires.0.text", FieldEdit::Set, "1"}}, nullptr, [](const auto &r) { EXPECT_FALSE(r.tripwires); }},
    });
}

TEST(ResearchFreshness, DefaultsOfEmptyRecords)
{
    const auto staleness = decodeJson<ResearchStaleness>("{}");
    ASSERT_TRUE(staleness);
    EXPECT_EQ(*staleness, ResearchStaleness{});

    // The element is an empty object, so stage itself may be missing even though a value of the
    // wrong type is refused.
    const auto aged = decodeJson<ResearchStaleness>(R"({"aged_stages":[{}]})");
    ASSERT_TRUE(aged);
    EXPECT_EQ(aged->agedStages.at(0), ResearchStaleness::AgedStage{});

    const auto tripwire = decodeJson<TripwireRow>("{}");
    ASSERT_TRUE(tripwire);
    EXPECT_EQ(*tripwire, TripwireRow{});

    const auto revision = decodeJson<RevisionSummary>("{}");
    ASSERT_TRUE(revision);
    // A revision without a number counts as 1, while a missing id stays 0; literals are used so
    // that a changed default is noticed.
    EXPECT_EQ(revision->revision, 1);
    EXPECT_EQ(revision->id, 0);
    EXPECT_FALSE(revision->current);

    const auto frozen = decodeJson<FrozenPayload>("{}");
    ASSERT_TRUE(frozen);
    EXPECT_EQ(*frozen, FrozenPayload{});
}

TEST(ResearchFreshness, FrozenItemsComeFromPinnedItemsBeforePinned)
{
    // The key that is present wins, not the one with content: an empty pinned_items hides the item
    // in pinned. A null one counts as absent, so the next case does read pinned.
    const auto emptyFirst = decodeJson<FrozenPayload>(R"({"pinned_items":[],"pinned":[{"title":"a"}]})");
    ASSERT_TRUE(emptyFirst);
    EXPECT_TRUE(emptyFirst->items.isEmpty());

    const auto nullFirst = decodeJson<FrozenPayload>(R"({"pinned_items":null,"pinned":[{"title":"SEBI order"}]})");
    ASSERT_TRUE(nullFirst);
    ASSERT_EQ(nullFirst->items.size(), 1);
    EXPECT_EQ(nullFirst->items[0].title, QStringLiteral("SEBI order"));
    EXPECT_EQ(nullFirst->items[0].url, QString());

    // Decoded alone, the record returns its error. Inside ResearchListResponse the same bad list
    // shows up only as an absent frozen, as the table checks.
    const auto bad = decodeJson<FrozenPayload>(R"({"pinned_items":"x"})");
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().describe(), QStringLiteral("pinned_items is not a list"));
}

TEST(ResearchFreshness, FrozenItemsGetAFreshIdentityOnEveryDecode)
{
    const QByteArray withItem = R"({"subject":"TCS","pinned_items":[{"title":"t","url":"https://example.in/a"}]})";
    const auto a = decodeJson<FrozenPayload>(withItem);
    const auto b = decodeJson<FrozenPayload>(withItem);
    ASSERT_TRUE(a && b);
    // boxID is made during decoding and does not come from the JSON, so the same item differs
    // between two decodes.
    EXPECT_NE(a->items[0].boxID, b->items[0].boxID);
    EXPECT_FALSE(a->items[0].boxID.isNull());
    // boxID takes part in equality, so payloads with items are unequal even when decoded from
    // identical bytes. Code that detects changes by comparing such payloads would see one after
    // every decode.
    EXPECT_NE(*a, *b);

    const QByteArray withoutItems = R"({"subject":"TCS","hits":2})";
    EXPECT_EQ(*decodeJson<FrozenPayload>(withoutItems), *decodeJson<FrozenPayload>(withoutItems));
}

TEST(ResearchVerdict, EmptyRecordsDecodeWithEveryFieldAbsent)
{
    EXPECT_EQ(*decodeJson<VerdictComputed>("{}"), VerdictComputed{});
    EXPECT_EQ(*decodeJson<ResearchVerdict>("{}"), ResearchVerdict{});
    EXPECT_EQ(*decodeJson<ResearchPrescreen>("{}"), ResearchPrescreen{});
    EXPECT_EQ(*decodeJson<ConvictionScorecard>("{}"), ConvictionScorecard{});
    const auto pros = decodeJson<ProsConItem>(R"({"stage":"moat"})");
    ASSERT_TRUE(pros);
    EXPECT_FALSE(pros->point);
}

TEST(ResearchVerdict, RowIdentities)
{
    // An empty ProsConItem has an empty identity, in contrast to the other row types below, which
    // generate one; two such items cannot be told apart by it.
    EXPECT_EQ(ProsConItem{}.identity(), QString());
    EXPECT_EQ((ProsConItem{QStringLiteral("Net cash"), {}}).identity(), QStringLiteral("Net cash"));
    EXPECT_EQ((RedFlagItem{QStringLiteral("Pledge"), {}}).identity(), QStringLiteral("Pledge"));

    // Rows without their key get a new identifier every time they are asked.
    const RedFlagItem anonymous;
    // The result is kept in a variable because each call makes another identifier, and the format
    // checks must look at one string. 36 characters is the length of a UUID without braces: 32 hex
    // digits and 4 hyphens.
    const QString first = anonymous.identity();
    EXPECT_EQ(first.size(), 36);
    EXPECT_EQ(first, first.toUpper());
    EXPECT_NE(first, anonymous.identity());
    EXPECT_NE(ConvictionScorecard::Gate{}.identity(), ConvictionScorecard::Gate{}.identity());
    EXPECT_NE(ConvictionScorecard::HardFlag{}.identity(), ConvictionScorecard::HardFlag{}.identity());
    EXPECT_NE(ResearchPrescreen::Check{}.identity(), ResearchPrescreen::Check{}.identity());

    ConvictionScorecard::Category category;
    // The order of choice is category, then label, then a new identifier. The fields are filled in
    // reverse so that each step shows the weaker choice being overridden: first a fresh value,
    // then Governance, then governance.
    EXPECT_NE(category.identity(), category.identity());
    category.label = QStringLiteral("Governance");
    EXPECT_EQ(category.identity(), QStringLiteral("Governance"));
    category.category = QStringLiteral("governance");
    EXPECT_EQ(category.identity(), QStringLiteral("governance"));
}
