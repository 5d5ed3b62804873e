// The IPO pages' display rules, case by case from their boundaries: facts lines, issue windows, refresh
// times, stage states, number and price texts, demand rows, evidence texts and lenient values.
#include "pages/ipo/IpoRules.h"

#include <model/JsonReader.h>

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace quorvanta;
using namespace quorvanta::ipo;

namespace {

// The em dash (U+2014) that the cases below expect where a value is missing or cannot be read as a
// number; the text "n/a" as a row's value gives it, for example.
const QString kDash = QString(QChar(0x2014));

// Decodes one JSON literal into T. EXPECT is used because the ASSERT macros return without a value
// and so cannot stand in a function that returns one. After a failed decode the failure is
// recorded with the JSON, and the test runs on with a default-built T, so later failures in the
// same test may only follow from the first.
template<class T>
T decoded(const char *json)
{
    auto value = decodeJson<T>(QByteArray(json));
    EXPECT_TRUE(value.has_value()) << json;
    return value ? *value : T{};
}

// Keeps the two kinds of "nothing" apart: a null pointer becomes an absent optional, while ""
// becomes a present but empty string. Many rows below depend on that difference, so a null in a
// table must not be replaced by "".
std::optional<QString> text(const char *value)
{
    return value ? std::optional<QString>(QString::fromUtf8(value)) : std::nullopt;
}

} // namespace

TEST(IpoRules, FactsLinesDropOrKeepEmptyParts)
{
    struct Case
    {
        const char *board;
        QStringList exchanges;
        const char *status;
        QString list;    // the list page: present but empty parts are dropped
        QString dossier; // the dossier's title block: present parts stay, even empty
    };
    // An absent part leaves no trace in either line; a present but empty one shows only in the
    // dossier's. In the fourth row board and status are "", so the list line is just "NSE" and the
    // dossier line is " · NSE · ". Exchanges follow the same rule: an empty list adds nothing, but
    // a list holding one empty name adds an empty part, hence the leading separator in the last
    // row.
    const Case cases[] = {
        {"sme", {"NSE", "BSE"}, "open_now", "SME · NSE/BSE · Open Now", "SME · NSE/BSE · Open Now"},
        {nullptr, {}, nullptr, "", ""},
        {"mainboard", {}, nullptr, "MAINBOARD", "MAINBOARD"},
        {"", {"NSE"}, "", "NSE", " · NSE · "},
        {nullptr, {""}, "UPCOMING_issue", "Upcoming Issue", " · Upcoming Issue"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.list.toStdString());
        EXPECT_EQ(listFactsLine(text(c.board), c.exchanges, text(c.status)), c.list);
        IPOOffering offering;
        offering.board = text(c.board);
        offering.exchanges = c.exchanges;
        offering.status = text(c.status);
        EXPECT_EQ(dossierFactsLine(offering), c.dossier);
    }
    // Without an offering the line is empty. Qt compares a null QString and an empty one as equal,
    // so this passes for either.
    EXPECT_EQ(dossierFactsLine(std::nullopt), QString());
}

TEST(IpoRules, IssueWindowAndRefreshTime)
{
    struct Window
    {
        const char *open, *close, *listing;
        QString expected;
    };
    // A lone date stands without the arrow, and both dates absent with no listing gives the "not
    // yet verified" text. Two present but empty dates still get their arrow, which leaves two
    // spaces in "Issue  → ": one after the word and one before the arrow.
    const Window windows[] = {
        {"A", "B", "C", "Issue A → B · Listing C"},
        {"A", nullptr, nullptr, "Issue A"},
        {nullptr, "B", nullptr, "Issue B"},
        {nullptr, nullptr, "C", "Listing C"},
        {nullptr, nullptr, nullptr, "Schedule not yet verified"},
        {"", nullptr, "C", "Listing C"}, // an empty open date joins to nothing
        {"", "", nullptr, "Issue  → "},
    };
    for (const Window &w : windows)
        EXPECT_EQ(issueWindowText(text(w.open), text(w.close), text(w.listing)), w.expected) << w.expected.toStdString();

    // India keeps one offset of +05:30 all year, so the expected clock times do not depend on the
    // season. The zone is looked up by its IANA name, so the machine running the test needs time
    // zone data that holds it.
    const QTimeZone india("Asia/Kolkata");
    const QTimeZone utc = QTimeZone::utc();
    struct Time
    {
        QString text;
        QTimeZone zone;
        QString expected;
    };
    // A full date and time with Z or an offset is converted to the given zone and cut to hours and
    // minutes: 09:30 UTC is 15:00 in India, and 09:30 at +05:30 is 04:00 UTC. Text that is refused
    // comes back unchanged, never blank or guessed: here a bare date, a time without seconds, 30
    // February and plain words.
    const Time times[] = {
        {"2025-03-10T09:30:00Z", india, "15:00"},
        {"2025-03-10T09:30:00Z", utc, "09:30"},
        {"2025-03-10T09:30:00+05:30", utc, "04:00"},
        {"2025-03-10T09:30:00.250Z", india, "2025-03-10T09:30:00.250Z"}, // fractions are refused
        {"2025-03-10", india, "2025-03-10"},
        {"2025-03-10T09:30Z", india, "2025-03-10T09:30Z"},
        {"2025-02-30T09:30:00Z", india, "2025-02-30T09:30:00Z"},
        {"yesterday", india, "yesterday"},
        {"", india, ""},
    };
    for (const Time &t : times)
        EXPECT_EQ(refreshTimeText(t.text, t.zone), t.expected) << t.text.toStdString();
}

TEST(IpoRules, CandidateDividerByIdentity)
{
    // One candidate is identified by its offering ID and the other only by its key, so both ways
    // of naming an offering are covered.
    IPOCandidate a;
    a.offeringID = "ipo_a";
    IPOCandidate b;
    b.offeringKey = "key_b";
    // Copied from b, so it keeps the key and differs only in its name. The name must play no part
    // in the identity.
    IPOCandidate sameAsLast = b;
    sameAsLast.canonicalName = "Another name";
    // The copy stands in the middle on purpose. The divider is left out by comparing identity with
    // the last entry, not by position, so a middle entry that shares the last one's identity loses
    // its divider too.
    const QList<IPOCandidate> list{a, sameAsLast, b};
    EXPECT_TRUE(candidateHasDivider(a, list));
    EXPECT_FALSE(candidateHasDivider(sameAsLast, list)) << "same identity as the last: no divider";
    EXPECT_FALSE(candidateHasDivider(b, list));
}

TEST(IpoRules, HeldOfferingCheck)
{
    // Each response built here is a temporary that dies at the end of its statement. The checks
    // therefore only compare the returned pointer with null and never follow it.
    const auto state = [](const char *json) { return std::optional<IPOStateResponse>(decoded<IPOStateResponse>(json)); };
    const QString id = "ipo_1";
    EXPECT_EQ(heldOffering(std::nullopt, id), nullptr);
    EXPECT_NE(heldOffering(state(R"({"ok":true,"offering":{"offering_id":"ipo_1"}})"), id), nullptr);
    EXPECT_NE(heldOffering(state(R"({"ok":true,"dossier":{"offering_id":"ipo_1"}})"), id), nullptr)
        << "no offering: the dossier's offering id decides";
    // A match on the dossier's ID is enough, even when an offering with a different ID is present.
    EXPECT_NE(heldOffering(state(R"({"ok":true,"offering":{"offering_id":"x"},"dossier":{"offering_id":"ipo_1"}})"), id),
              nullptr);
    EXPECT_EQ(heldOffering(state(R"({"ok":true,"offering":{"offering_id":"ipo_2"}})"), id), nullptr);
    // With no ID in the response at all, nothing can match, so the answer is null.
    EXPECT_EQ(heldOffering(state(R"({"ok":true})"), id), nullptr);
    EXPECT_EQ(heldOffering(state(R"({"ok":true,"offering":{"offering_id":"IPO_1"}})"), id), nullptr) << "exact text";
}

TEST(IpoRules, StageStatusesLookupAndProgress)
{
    struct Style
    {
        const char *status;
        QString icon;
        ThemeColor color;
        bool filed;
    };
    // Case is ignored, and a missing status looks the same as "pending". "Filed" is wider than
    // complete: partial, abstained and insufficient_data count as well, although they share the
    // caution colour with the running states, which do not. The colour alone therefore cannot tell
    // whether a stage is filed.
    const Style styles[] = {
        {"complete", "checkmark.circle.fill", ThemeColor::up, true},
        {"COMPLETE", "checkmark.circle.fill", ThemeColor::up, true},
        {"partial", "exclamationmark.circle.fill", ThemeColor::caution, true},
        {"Abstained", "exclamationmark.circle.fill", ThemeColor::caution, true},
        {"insufficient_data", "exclamationmark.circle.fill", ThemeColor::caution, true},
        {"running", "circle.dotted", ThemeColor::caution, false},
        {"in_progress", "circle.dotted", ThemeColor::caution, false},
        {"pending", "circle", ThemeColor::inkMuted, false},
        {nullptr, "circle", ThemeColor::inkMuted, false},
    };
    for (const Style &s : styles) {
        SCOPED_TRACE(s.status ? s.status : "<none>");
        EXPECT_EQ(stageStatusStyle(text(s.status)), (StageStatusStyle{s.icon, s.color}));
        // isFiledStatus is given plain text here, so the row without a status is skipped and its
        // filed value is not read.
        if (s.status) {
            EXPECT_EQ(isFiledStatus(QString::fromUtf8(s.status)), s.filed);
        }
    }

    const auto stage = [](const char *key, const char *status) {
        IPOStage s;
        s.stageKey = key;
        s.status = status;
        return s;
    };
    // By alias first (any case), else by position; a stage may show on two tiles.
    const QList<IPOStage> stages{stage("Timeline", "COMPLETE"), stage("x1", "insufficient_data"),
                                 stage("PROCEEDS", "partial"), stage("x2", "running")};
    // Positions count from 1, so 1 to 4 give indexes 0 to 3. Position 5 finds neither an alias nor
    // an entry in a list of four, and 0 and 10 lie outside the nine stages. Addresses are compared
    // because the result points into the caller's list, which must outlive it. The list is const,
    // so indexing it cannot detach its storage and move the elements.
    EXPECT_EQ(stageAt(stages, 1), &stages[0]);
    EXPECT_EQ(stageAt(stages, 2), &stages[1]);
    EXPECT_EQ(stageAt(stages, 3), &stages[2]);
    EXPECT_EQ(stageAt(stages, 4), &stages[3]);
    EXPECT_EQ(stageAt(stages, 5), nullptr);
    EXPECT_EQ(stageAt(stages, 0), nullptr);
    EXPECT_EQ(stageAt(stages, 10), nullptr);
    // The tile text raises the first letter and lowers the rest but keeps underscores, unlike the
    // progress label below, which turns "final_review" into "Final Review". No stage at all reads
    // as "Pending".
    EXPECT_EQ(stageTileStatus(stageAt(stages, 1)), "Complete");
    EXPECT_EQ(stageTileStatus(stageAt(stages, 2)), "Insufficient_data");
    EXPECT_EQ(stageTileStatus(nullptr), "Pending");
    // COMPLETE, insufficient_data and partial are counted; running is not.
    EXPECT_EQ(filedCount(stages), 3);
    // The parentheses choose the constructor that repeats one value eleven times. The copies share
    // a key, so this also shows that duplicates are counted one by one.
    QList<IPOStage> eleven(11, stage("identity", "complete"));
    EXPECT_EQ(filedCount(eleven), 11) << "not capped at nine";

    // With no current stage the label falls back to the first number and has no title. A known key
    // gives number and title, while an unknown one is only tidied into words and gets no number.
    EXPECT_EQ(stageProgressLabel(std::nullopt), "1 of 9");
    EXPECT_EQ(stageProgressLabel(QString("offer")), "3 of 9 — Offer & proceeds");
    EXPECT_EQ(stageProgressLabel(QString("synthesis")), "9 of 9 — Synthesis & scenarios");
    EXPECT_EQ(stageProgressLabel(QString("final_review")), "Final Review");
    EXPECT_EQ(stageProgressLabel(QString("Offer")), "Offer") << "the table's keys compare exactly";
    // The status line embeds the progress label and adds the turn. When the first argument is
    // true, the waiting text replaces all of it, whatever the stage and turn.
    EXPECT_EQ(runStatusText(false, std::nullopt, 1), "Analysing stage 1 of 9 · turn 1");
    EXPECT_EQ(runStatusText(true, QString("offer"), 4), "Waiting for the current model turn to finish…");
}

TEST(IpoRules, RunBlockedTextInOrder)
{
    const QString here = "ipo_1";
    // The calls keep the lower-ranked reasons set while higher ones are removed, so each result
    // shows which reason wins: the pending state change, then running research, then another IPO's
    // run.
    EXPECT_EQ(runBlockedText(true, QString("TCS"), QString("ipo_2"), here), "Finishing the last state change…");
    EXPECT_EQ(runBlockedText(false, QString("TCS"), QString("ipo_2"), here),
              "TCS research is running. The core analyses one thing at a time — wait for it, or press Stop on its "
              "Research page.");
    EXPECT_EQ(runBlockedText(false, std::nullopt, QString("ipo_2"), here),
              "Another IPO analysis is running. The core analyses one thing at a time.");
    // A run of this very offering does not block its own page, so the result is absent, just as
    // when nothing runs.
    EXPECT_EQ(runBlockedText(false, std::nullopt, here, here), std::nullopt);
    EXPECT_EQ(runBlockedText(false, std::nullopt, std::nullopt, here), std::nullopt);
}

TEST(IpoRules, TonesOfVerificationAndDrivers)
{
    struct Tone
    {
        const char *status;
        ThemeColor color;
    };
    // Case is ignored. A status that is neither good nor bad, such as "reported", gets the same
    // caution colour as a missing one.
    for (const Tone &t : {Tone{"verified", ThemeColor::up}, Tone{"AUDITED", ThemeColor::up},
                          Tone{"failed", ThemeColor::down}, Tone{"Conflict", ThemeColor::down},
                          Tone{"reported", ThemeColor::caution}, Tone{nullptr, ThemeColor::caution}})
        EXPECT_EQ(verificationTone(text(t.status)), t.color) << (t.status ? t.status : "<none>");

    struct Driver
    {
        const char *durability, *recurrence;
        ThemeColor color;
    };
    // Durability decides whenever it is present: "durable demand" stays up beside "one-time", and
    // "mixed" stays muted beside "recurring". Recurrence is used only when durability is absent.
    // "Non-Recurring gain" contains the word "recurring" yet must come out as caution, so a search
    // for the favourable word must not be allowed to win first.
    const Driver drivers[] = {
        {"Non-Recurring gain", nullptr, ThemeColor::caution}, {"structural", nullptr, ThemeColor::up},
        {"durable demand", "one-time", ThemeColor::up},       {"mixed", "recurring", ThemeColor::inkMuted},
        {nullptr, "recurring", ThemeColor::up},               {nullptr, "Cyclical", ThemeColor::caution},
        {nullptr, nullptr, ThemeColor::inkMuted},             {"accounting reclass", nullptr, ThemeColor::caution},
    };
    for (const Driver &d : drivers) {
        IPOEarningsDriver driver;
        driver.durability = text(d.durability);
        driver.recurrence = text(d.recurrence);
        EXPECT_EQ(driverTone(driver), d.color) << (d.durability ? d.durability : "-") << " / "
                                               << (d.recurrence ? d.recurrence : "-");
    }
}

TEST(IpoRules, NumberAndPriceTexts)
{
    struct Row
    {
        const char *json;
        QString expected;
    };
    // unit_normalized_value wins over value (8 over 7), but a null one falls back to value. Rupees
    // are grouped the Indian way, 12,34,567.89, and dollars in threes. A currency that is present
    // but empty gives the rupee sign, while an absent one gives no sign. Unreadable text yields
    // the dash alone, without the scale after it.
    const Row rows[] = {
        {R"({"unit_normalized_value":12.5,"scale":"cr"})", "12.50 cr"},
        {R"({"unit_normalized_value":12.5,"currency":""})", "₹12.50"},
        {R"({"value":1234567.891,"currency":"INR"})", "₹12,34,567.89"},
        {R"({"value":"1,234.5","unit_normalized_value":null,"currency":"usd"})", "$1,234.50"},
        {R"({"value":7,"unit_normalized_value":8})", "8.00"},
        {R"({"value":-0.5})", "-0.50"},
        {R"({"value":"n/a","scale":"cr"})", kDash},
        {R"({})", kDash},
    };
    for (const Row &r : rows)
        EXPECT_EQ(ipoNumberText(decoded<IPOFinancialRow>(r.json)), r.expected) << r.json;

    struct Band
    {
        const char *json;
        QString expected;
    };
    // A final issue price replaces the band: floor 95 with final 99 shows only 99. A cap without a
    // floor gives the dash, not half a band. Unlike the row numbers above, prices take the rupee
    // sign when no currency is given.
    const Band bands[] = {
        {R"({"price_floor":"₹ 95","price_cap":100})", "₹95.00–₹100.00"},
        {R"({"price_band":{"min":95,"max":100},"currency":"USD"})", "$95.00–$100.00"},
        {R"({"price_floor":95,"final_issue_price":99})", "₹99.00"},
        {R"({"price_cap":100})", kDash},
        {R"({})", kDash},
    };
    for (const Band &b : bands)
        EXPECT_EQ(priceBandText(decoded<IPOTerms>(b.json)), b.expected) << b.json;
    EXPECT_EQ(priceBandText(std::nullopt), kDash);
}

TEST(IpoRules, OfferTilesFallBackToTheOffering)
{
    // Joins both tile groups in page order, so the indexes used below follow the list of labels.
    const auto tiles = [](const IPOStateResponse &s) {
        QList<MetricTileText> all = priceAndDatesTiles(s);
        all += issueTiles(s.terms);
        return all;
    };
    const QList<MetricTileText> empty = tiles(decoded<IPOStateResponse>(R"({"ok":true})"));
    // ASSERT ends the test here on a wrong size; the loop below would otherwise index past the
    // labels.
    ASSERT_EQ(empty.size(), 10);
    const QStringList labels{"PRICE BAND", "LOT SIZE", "OPENS",       "CLOSES", "LISTING",
                             "ISSUE SIZE", "FRESH ISSUE", "OFS", "FACE VALUE", "REGISTRAR"};
    for (qsizetype i = 0; i < empty.size(); ++i) {
        EXPECT_EQ(empty[i].label, labels[i]);
        EXPECT_EQ(empty[i].value, kDash) << labels[i].toStdString();
    }

    // The terms lack an opening and a listing date but hold an empty closing date, so one response
    // covers both the fallback and its limit. Amounts may be numbers or formatted text:
    // 12500000000 and "₹ 4,00,00,00,000" both end up grouped as three digits and then pairs, with
    // two decimals. OFS is left out and must stay a dash, not become zero.
    const QList<MetricTileText> filled = tiles(decoded<IPOStateResponse>(R"({"ok":true,
        "offering":{"offering_id":"o","open_date":"2026-01-05","close_date":"2026-01-07","listing_date":"2026-01-12"},
        "terms":{"close_date":"","lot_size":"1,500","issue_amount":12500000000,"fresh_issue_amount":"₹ 4,00,00,00,000",
                 "face_value":2,"registrar":"KFin Technologies"}})"));
    EXPECT_EQ(filled[1].value, "1500") << "no group separator";
    EXPECT_EQ(filled[2].value, "2026-01-05") << "the offering's date when the terms lack one";
    EXPECT_EQ(filled[3].value, "") << "an empty terms date is present and wins";
    EXPECT_EQ(filled[4].value, "2026-01-12");
    EXPECT_EQ(filled[5].value, "₹12,50,00,00,000.00");
    EXPECT_EQ(filled[6].value, "₹4,00,00,00,000.00");
    EXPECT_EQ(filled[7].value, kDash);
    EXPECT_EQ(filled[8].value, "₹2.00");
    EXPECT_EQ(filled[9].value, "KFin Technologies");
}

TEST(IpoRules, FinancialCellsAndComparisons)
{
    struct Cells
    {
        const char *json;
        QString metric, period, basis, status;
        ThemeColor tone;
        QString source;
    };
    // The status text falls back to the audited flag, but the tone does not: the second row reads
    // "audited" in the caution colour, although verificationTone gives a status of "AUDITED" the
    // up colour. The source cell needs an http or https link. With a page it reads "p.12 ↗",
    // without one "Open ↗", and an ftp link or none gives the dash.
    const Cells cells[] = {
        {R"({"metric_key":"revenue_from_operations","fiscal_label":"FY25","basis":"consolidated","restated":true,
            "verification_status":"verified","source_url":"http://www.sebi.gov.in/drhp.pdf","source_page":12})",
         "Revenue From Operations", "FY25", "consolidated · restated", "verified", ThemeColor::up, "p.12 ↗"},
        {R"({"raw_label":"PAT","audited":true,"restated":false,"source_url":"https://nseindia.com/x"})", "PAT", kDash,
         "", "audited", ThemeColor::caution, "Open ↗"},
        {R"({"metric":"ebitda","audited":false,"basis":"standalone","source_url":"ftp://x/y"})", "Ebitda", kDash,
         "standalone", "reported", ThemeColor::caution, kDash},
        {R"({"verification_status":"conflict","source_page":"inf"})", "Metric", kDash, "", "conflict",
         ThemeColor::down, kDash},
    };
    for (const Cells &c : cells) {
        SCOPED_TRACE(c.json);
        const FinancialCells got = financialCells(decoded<IPOFinancialRow>(c.json));
        EXPECT_EQ(got.metric, c.metric);
        EXPECT_EQ(got.period, c.period);
        EXPECT_EQ(got.basis, c.basis);
        EXPECT_EQ(got.status, c.status);
        EXPECT_EQ(got.statusTone, c.tone);
        EXPECT_EQ(got.source, c.source);
    }

    struct Growth
    {
        const char *json;
        QString metric, kind, periods, growth;
        std::optional<bool> positive;
    };
    // Zero growth counts as positive and carries a plus sign. Missing growth reads "not
    // comparable" even when basis_comparable is true, and its sign stays absent instead of false,
    // so it is not taken for a fall.
    const Growth growths[] = {
        {R"({"comparison":"yoy","metric":"net_profit","previous_period":"FY24","current_period":"FY25","growth_pct":0})",
         "Net Profit", "YOY", "FY24 → FY25", "+0.00%", true},
        {R"({"comparison":"interim","metric":"revenue","growth_pct":-3.456})", "Revenue", "INTERIM",
         kDash + " → " + kDash, "-3.46%", false},
        {R"({"basis_comparable":true})", "Metric", "COMPARISON", kDash + " → " + kDash, "not comparable",
         std::nullopt},
    };
    for (const Growth &g : growths) {
        SCOPED_TRACE(g.json);
        const ComparisonText got = comparisonText(decoded<IPOFinancialComparison>(g.json));
        EXPECT_EQ(got.metric, g.metric);
        EXPECT_EQ(got.kind, g.kind);
        EXPECT_EQ(got.periods, g.periods);
        EXPECT_EQ(got.growth, g.growth);
        EXPECT_EQ(got.growthPositive, g.positive);
    }

    // Without a label the event type is turned into words, and a missing date gets a text of its
    // own instead of the dash.
    const IPOTimelineEvent bare = decoded<IPOTimelineEvent>(R"({"event_type":"drhp_filed"})");
    EXPECT_EQ(timelineEventText(bare), "Drhp Filed");
    EXPECT_EQ(timelineDate(bare), "Date pending");
    const IPOTimelineEvent labelled = decoded<IPOTimelineEvent>(R"({"label":"RHP filed","date":"2026-01-02"})");
    EXPECT_EQ(timelineEventText(labelled), "RHP filed");
    EXPECT_EQ(timelineDate(labelled), "2026-01-02");
}

TEST(IpoRules, DriversAndConfidenceWithLenientValues)
{
    struct Confidence
    {
        double value;
        std::optional<QString> expected;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // The percentage is cut, not rounded: 0.876 becomes 87.6 and then 87. Infinite, NaN and
    // oversized values give no text, because converting a double that does not fit to an integer
    // is undefined in C++. 9.3e16 times 100 is 9.3e18, just above the 64-bit limit of about
    // 9.22e18.
    const Confidence confidences[] = {
        {0.876, "confidence 87%"}, {1, "confidence 100%"}, {-0.5, "confidence -50%"}, {0.42, "confidence 42%"},
        {0, "confidence 0%"},      {inf, std::nullopt},    {-inf, std::nullopt},       {std::nan(""), std::nullopt},
        {1e300, std::nullopt},     {9.3e16, std::nullopt}, // beyond 64 bits once multiplied by 100
    };
    for (const Confidence &c : confidences)
        EXPECT_EQ(confidenceText(c.value), c.expected) << c.value;

    struct Driver
    {
        const char *json;
        QString category, durability, footer;
    };
    // An empty durability is present and stays empty even with a recurrence beside it; only an
    // absent one falls back to recurrence and then to "durability unresolved". The footer joins
    // origin, cash nature and confidence and drops what is missing. Confidence sent as the text
    // "NaN" or "inf" still decodes but adds no part, while "₹ 0.9" is read as 0.9 and shows 90%.
    const Driver drivers[] = {
        {R"({"category":"one_time","origin":"Land sale","confidence":0.42})", "One Time", "durability unresolved",
         "Land sale · confidence 42%"},
        {R"({"driver_category":"policy_beneficiary","durability":"","recurrence":"recurring"})", "Policy Beneficiary",
         "", ""},
        {R"({"recurrence":"Recurring","cash_nature":"cash","confidence":"NaN"})", "Unclassified", "Recurring", "cash"},
        {R"({"origin":"ops","cash_nature":"accrual","confidence":"inf"})", "Unclassified", "durability unresolved",
         "ops · accrual"},
        {R"({"confidence":"₹ 0.9"})", "Unclassified", "durability unresolved", "confidence 90%"},
    };
    for (const Driver &d : drivers) {
        SCOPED_TRACE(d.json);
        const IPOEarningsDriver driver = decoded<IPOEarningsDriver>(d.json);
        EXPECT_EQ(driverCategoryLabel(driver), d.category);
        EXPECT_EQ(driverDurabilityLabel(driver), d.durability);
        EXPECT_EQ(driverFooterLine(driver), d.footer);
    }
}

TEST(IpoRules, ValuationTiles)
{
    // Numbers sent as text are read despite separators and a trailing space. Market caps take the
    // rupee sign by default, the EPS has no sign, and ratios are rounded to two decimals before
    // the "x": 23.456 gives 23.46x.
    const QList<MetricTileText> all = valuationTiles(decoded<IPOValuation>(
        R"({"market_cap_at_band":{"low":"4,250 ","high":4600.5},"eps":{"normalized":12.5},"pe_at_band":{"low":23.456,"high":"25"}})"));
    const QList<MetricTileText> expected{{"MARKET CAP · LOW", "₹4,250.00"},
                                         {"MARKET CAP · HIGH", "₹4,600.50"},
                                         {"NORMALISED EPS", "12.50"},
                                         {"P/E · LOW", "23.46x"},
                                         {"P/E · HIGH", "25.00x"}};
    EXPECT_EQ(all, expected);
    const QList<MetricTileText> none = valuationTiles(decoded<IPOValuation>(R"({"gmp_excluded":false})"));
    // The five tiles stay in place without data, so the layout does not depend on what was
    // decoded.
    ASSERT_EQ(none.size(), 5);
    for (const MetricTileText &tile : none)
        EXPECT_EQ(tile.value, kDash) << tile.label.toStdString();
    // The currency inside the market cap object sets both the sign and the grouping: ten million
    // dollars is split in threes, not the Indian way.
    EXPECT_EQ(valuationTiles(decoded<IPOValuation>(R"({"market_cap_at_band":{"low":1e7,"currency":"usd"}})"))[0].value,
              "$10,000,000.00");
}

TEST(IpoRules, DemandRowsAndGreyMarket)
{
    // One snapshot can add several rows. The first gives TOTAL from its category and multiple, and
    // QIB from its own field, both with the same time. The third skips the unreadable nii_x and
    // shows 1,204.5 without a group separator. The last has no category and counts as TOTAL.
    // Without the provisional flag a row reads as provisional, so only an explicit false makes it
    // final.
    const auto snapshots = decoded<QList<IPOSubscriptionSnapshot>>(R"([
        {"category":"total","multiple":3.2,"qib_x":10,"source_updated_at":"2026-01-07 17:00 IST","provisional":false},
        {"category":"retail","fetched_at":"2026-01-06T10:00:00Z"},
        {"total_x":"1,204.5","nii_x":"n/a","retail_x":0.456},
        {"multiple":2}])");
    const QList<MultipleRowText> expected{
        {"TOTAL", "3.20x", "final · as of 2026-01-07 17:00 IST"},
        {"QIB", "10.00x", "final · as of 2026-01-07 17:00 IST"},
        {"TOTAL", "1204.50x", "provisional · as of unavailable"},
        {"RETAIL", "0.46x", "provisional · as of unavailable"},
        {"TOTAL", "2.00x", "provisional · as of unavailable"},
    };
    EXPECT_EQ(multipleRows(snapshots), expected) << "a snapshot without multiples adds no row";
    EXPECT_TRUE(multipleRows({}).isEmpty());
    // The second time is the fallback when the first is absent.
    EXPECT_EQ(readingTime(std::nullopt, QString("f")), "f");

    const IPOGMPObservation bare = decoded<IPOGMPObservation>(R"({})");
    EXPECT_EQ(gmpQuoteTypeLabel(bare), "GMP");
    EXPECT_EQ(gmpProviderLine(bare), "unknown source · unverified");
    EXPECT_EQ(gmpPremiumText(bare), kDash) << "never a zero premium";
    // The premium arrives as text with a currency sign and is still read as a number; the quote
    // type has its underscores turned into spaces and is put in capitals.
    const IPOGMPObservation quoted = decoded<IPOGMPObservation>(
        R"({"quote_type":"subject_to_sauda","provider":"Desk A","verification_status":"reviewed","gmp":"₹ 42"})");
    EXPECT_EQ(gmpQuoteTypeLabel(quoted), "SUBJECT TO SAUDA");
    EXPECT_EQ(gmpProviderLine(quoted), "Desk A · reviewed");
    EXPECT_EQ(gmpPremiumText(quoted), "₹42.00");
}

TEST(IpoRules, EvidenceVerificationAndMeta)
{
    struct Case
    {
        const char *json;
        bool verified;
        QString meta;
    };
    // Only the whole word "verified" in the verification field counts, in any case and without
    // trimming, so " verified" fails, and so does a verdict of "official_verified". In the meta
    // line absent parts vanish but an empty date stays, which leaves the trailing separator in
    // "NSE notice · ".
    const Case cases[] = {
        {R"({"verification":"Verified","title":"RHP","source_tier":"regulator","published_at":"2026-01-02"})", true,
         "RHP · regulator · 2026-01-02"},
        {R"({"verdict":"official_verified","source_type":"exchange"})", false, "exchange"},
        {R"({"verification":" verified"})", false, ""},
        {R"({"source":"NSE notice","published_at":""})", false, "NSE notice · "},
        {R"({})", false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        const IPOEvidence evidence = decoded<IPOEvidence>(c.json);
        EXPECT_EQ(isVerifiedEvidence(evidence), c.verified);
        EXPECT_EQ(evidenceMetaLine(evidence), c.meta);
    }
}
