// The dossier page's texts: stage names, run labels, price sentences, banners, export, audit, verdict and
// stage-list lines.

#include "pages/dossier/DossierWording.h"

#include <gtest/gtest.h>

namespace quorvanta {
namespace {

using namespace Qt::StringLiterals;

// Each helper turns plain values into one finished line, so the expected strings are exact, dashes
// and middle dots included. The run and reader tests match the "Working — " and "Stopped at "
// openings of these texts, so a change of wording here reaches them too.
TEST(DossierWording, StageNamesAndRunLabels)
{
    EXPECT_EQ(stageDisplayName(u"valuation"_s), u"Valuation"_s);
    EXPECT_EQ(stageDisplayName(u"mandate"_s), u"Mandate & Identity"_s);
    // The audit runs as the tenth step but is not one of the nine labelled stages, so its key
    // comes back as it is instead of a display name.
    EXPECT_EQ(stageDisplayName(u"audit"_s), u"audit"_s);
    EXPECT_EQ(dossierStageLabels().size(), 9);

    // Idle time comes in seconds: 3540 / 60 is 59 minutes, and 90000 is 25 hours, printed as 1d
    // 1h. An idle time of zero still prints, as 0m.
    EXPECT_EQ(stoppedRunLabel(3540, true, u"moat"_s), u"Stopped at Moat & Durability — idle 59m"_s);
    EXPECT_EQ(stoppedRunLabel(90000, true, u"moat"_s), u"Stopped at Moat & Durability — idle 1d 1h"_s);
    EXPECT_EQ(stoppedRunLabel(0, true, u"moat"_s), u"Stopped at Moat & Durability — idle 0m"_s);
    // With the started flag false, neither the idle time nor the stage counts, even though both
    // are given here.
    EXPECT_EQ(stoppedRunLabel(3540, false, u"moat"_s), u"Not started"_s);
    // A nonsensical idle time reads as none rather than failing.
    EXPECT_EQ(stoppedRunLabel(std::nan(""), true, u"moat"_s), u"Stopped at Moat & Durability — idle 0m"_s);

    EXPECT_EQ(runningStatusText(false, u"mandate"_s, 1), u"Working — Mandate & Identity · step 1 of 10 (9 stages + audit)"_s);
    // The step number is printed as it comes and is not capped: step 12 stands beside the fixed
    // total of 10.
    EXPECT_EQ(runningStatusText(false, u"audit"_s, 12), u"Working — audit · step 12 of 10 (9 stages + audit)"_s);
    // Waiting takes precedence: the stage and the step are left out of the line altogether.
    EXPECT_EQ(runningStatusText(true, u"mandate"_s, 3),
              u"Waiting for the turn already running to finish — this one starts by itself"_s);
}

TEST(DossierWording, PriceSources)
{
    // The source is matched by exact case, so "LIVE" falls through to the unknown text just as an
    // absent source does. A source that is not recognised must never read as a live price.
    const std::pair<std::optional<QString>, QString> cases[] = {
        {u"live"_s, u"live price"_s},
        {u"spot"_s, u"quote"_s},
        {u"quote"_s, u"quote"_s},
        {u"close"_s, u"daily close — not a live price"_s},
        {u"stored"_s, u"last broker sync — nothing newer available"_s},
        {u"LIVE"_s, u"price source unknown"_s},
        {std::nullopt, u"price source unknown"_s},
    };
    for (const auto &[source, text] : cases)
        EXPECT_EQ(priceSourceLabel(source), text);
}

TEST(DossierWording, PricePositionSentence)
{
    // Worked through: (100 − 80) / 100 is 20% below the high, (80 − 50) / 50 is 60% above the low,
    // and the place in the range is (80 − 50) / (100 − 50), or 60%. The entry uses the same range:
    // (60 − 50) / 50 gives 20%.
    EnrichedHolding h;
    h.price = 80;
    h.avg_cost = 60;
    PriceLevels l;
    l.high52w = 100;
    l.low52w = 50;
    EXPECT_EQ(pricePositionSentence(h, l),
              u"The price is 20.0% below the 52-week high, 60.0% above the low, sitting at 60% of the year's range, "
              "your entry at 20%."_s);

    // Places in the range are held to 0–100% while the distances are not. A price of 120 would sit
    // at 140% of the range and reads 100%; an entry of 40 would sit at −20% and reads 0%. The
    // distance above the low still prints its full 140.0%.
    h.price = 120;
    h.avg_cost = 40;
    EXPECT_EQ(pricePositionSentence(h, l),
              u"The price is 20.0% above the 52-week high, 140.0% above the low, sitting at 100% of the year's range, "
              "your entry at 0%."_s);

    // Below the low the sign is printed; at the high it reads 0.0% above.
    h.price = 40;
    // Without a high there is no range to place the price in, so only the distance from the low is
    // left: (40 − 50) / 50 is −20%.
    h.avg_cost.reset();
    l.high52w.reset();
    EXPECT_EQ(pricePositionSentence(h, l), u"The price is -20.0% above the low."_s);
    h.price = 100;
    l.high52w = 100;
    // A range of no width would mean dividing by zero when placing the price, so that part has to
    // be dropped.
    l.low52w = 100; // high equal to low: only the two percentage parts
    EXPECT_EQ(pricePositionSentence(h, l), u"The price is 0.0% above the 52-week high, 0.0% above the low."_s);

    // No price: the last close stands in; neither: nothing.
    h.price.reset();
    // The close of 90 is measured against the high of 100 that is still set. An empty PriceLevels
    // then takes away both the close and the extremes, which leaves no sentence.
    l.lastClose = 90;
    l.low52w.reset();
    EXPECT_EQ(pricePositionSentence(h, l), u"The price is 10.0% below the 52-week high."_s);
    EXPECT_FALSE(pricePositionSentence(h, PriceLevels{}));
    // The other way round: a price with no extreme to compare it with gives no sentence either.
    EnrichedHolding priced;
    priced.price = 10;
    EXPECT_FALSE(pricePositionSentence(priced, PriceLevels{}));
}

TEST(DossierWording, ExtremesAuditModelCoverage)
{
    PriceLevels l;
    // Missing details are named as unknown rather than left out, and an absent basis gets the
    // closing-price wording, the weaker claim of the two.
    EXPECT_EQ(extremesBasisSentence(l),
              u"Extremes from closing prices only — the true intraday high is higher, over an unknown span from the provider."_s);
    // The basis is matched by exact case: "OHLC" still reads as closing prices, and only "ohlc"
    // below earns the intraday sentence.
    l.basis = u"OHLC"_s;
    l.windowDays = 365;
    l.provider = u"yahoo"_s;
    EXPECT_EQ(extremesBasisSentence(l),
              u"Extremes from closing prices only — the true intraday high is higher, over 365 days of bars from yahoo."_s);
    l.basis = u"ohlc"_s;
    EXPECT_EQ(extremesBasisSentence(l), u"Extremes from intraday highs and lows, over 365 days of bars from yahoo."_s);

    ResearchAuditResponse a;
    // With independence not stated, the label claims no more than a fresh context; "independent
    // model" needs the flag to be true.
    EXPECT_EQ(auditModelLabel(a), u"unknown model · fresh context"_s);
    a.model = u"m1"_s;
    a.independent = true;
    EXPECT_EQ(auditModelLabel(a), u"m1 · independent model"_s);

    EXPECT_EQ(coverageHelpText(std::nullopt), u"Schema fields filled with supported evidence"_s);
    ResearchStage s;
    // A required count of zero has nothing to count against, so the general help text is used, as
    // it is with no stage at all.
    s.coverage_filled = 0;
    s.coverage_required = 0;
    EXPECT_EQ(coverageHelpText(s), u"Schema fields filled with supported evidence"_s);
    s.coverage_filled = 3;
    s.coverage_required = 12;
    EXPECT_EQ(coverageHelpText(s), u"3 of 12 schema fields filled with supported evidence"_s);
}

TEST(DossierWording, StagesByKeyKeepTheFirst)
{
    // Two stages share the key "moat" with different statuses, so the result shows which one was
    // kept. The third has no status, which the status map reads as "pending".
    ResearchStage a, b, c;
    a.stage_key = u"moat"_s;
    a.status = u"complete"_s;
    b.stage_key = u"moat"_s;
    b.status = u"partial"_s;
    c.stage_key = u"mandate"_s;
    const QList<ResearchStage> stages{a, b, c};
    EXPECT_EQ(stagesByKey(stages).value(u"moat"_s).status, u"complete"_s);
    EXPECT_EQ(stageStatusByKey(stages).value(u"moat"_s), u"complete"_s);
    EXPECT_EQ(stageStatusByKey(stages).value(u"mandate"_s), u"pending"_s);
    EXPECT_TRUE(stagesByKey({}).isEmpty());
}

TEST(DossierWording, Banners)
{
    ResearchListResponse d;
    EXPECT_FALSE(fastKillText(d));
    d.prescreen = ResearchPrescreen{};
    // The verdict is matched by exact case, so "Kill" raises no banner and "kill" does.
    d.prescreen->verdict = u"Kill"_s;
    EXPECT_FALSE(fastKillText(d));
    d.prescreen->verdict = u"kill"_s;
    EXPECT_EQ(fastKillText(d), u"Fast-kill screen failed. . The nine-stage gauntlet was not run."_s);
    d.prescreen->kill_reasons = QStringList{u"ROIC below 8%"_s, u"debt rising"_s};
    // The override changes both ends of the text: the opening adds "opened anyway", and the
    // closing no longer says the gauntlet was not run. The reasons are joined with semicolons.
    d.prescreen->overridden = true;
    EXPECT_EQ(fastKillText(d),
              u"Fast-kill screen failed — opened anyway. ROIC below 8%; debt rising. The checks stand as computed."_s);

    // No brief and no stages have been set at this point, and the failed prescreen does not stop
    // the brief from being asked for.
    EXPECT_TRUE(briefMissing(d));
    ResearchDossier dossier;
    dossier.mode = u"lite"_s;
    d.dossier = dossier;
    EXPECT_TRUE(litePath(d));
    // An absent mode counts as the full path; only a stated "lite" takes the short one.
    d.dossier->mode.reset();
    EXPECT_FALSE(litePath(d));
}

TEST(DossierWording, BriefNeedsThreeDistinctFalsifiers)
{
    struct Case
    {
        std::optional<QString> edge;
        QStringList falsifiers;
        std::optional<bool> overridden;
        bool filed;
    };
    // Falsifiers are compared with case and spacing evened out, and blank ones are not counted.
    // "Margin falls" and " margin  falls " are therefore one, which with "b" makes two, short of
    // the three needed. An edge sentence of white space alone counts as missing. An override files
    // the brief with neither part present.
    const Case cases[] = {
        {u"edge"_s, {u"a"_s, u"b"_s}, std::nullopt, false},
        {u"edge"_s, {u"a"_s, u"b"_s, u"c"_s}, std::nullopt, true},
        {u"edge"_s, {u"a"_s, u"b"_s, u"  "_s, u"\n"_s}, std::nullopt, false},
        {u"edge"_s, {u"a"_s, u"a"_s, u"a"_s}, std::nullopt, false},
        {u"edge"_s, {u"Margin falls"_s, u" margin  falls "_s, u"b"_s}, std::nullopt, false},
        {u" \n "_s, {u"a"_s, u"b"_s, u"c"_s}, std::nullopt, false},
        {std::nullopt, {}, true, true},
    };
    for (const Case &c : cases) {
        DecisionBrief b;
        b.edge_sentence = c.edge;
        b.falsifiers = c.falsifiers;
        b.overridden = c.overridden;
        EXPECT_EQ(briefFiled(b), c.filed) << c.falsifiers.join(u'|').toStdString();
    }

    // A complete stage ends the prompt, filed brief or not.
    ResearchListResponse d;
    ResearchStage done;
    done.stage_key = u"mandate"_s;
    done.status = u"complete"_s;
    d.stages = QList<ResearchStage>{done};
    EXPECT_FALSE(briefMissing(d));
}

TEST(DossierWording, FrozenAndSubject)
{
    EXPECT_FALSE(dossierFrozen(std::nullopt));
    ResearchListResponse d;
    EXPECT_FALSE(dossierFrozen(d));
    // The presence of the payload is enough, even when it is empty. Without it the dossier's
    // status decides: "invalidated" freezes it, "closed" does not.
    d.frozen = FrozenPayload{};
    EXPECT_TRUE(dossierFrozen(d));
    d.frozen.reset();
    d.dossier = ResearchDossier{};
    d.dossier->status = u"invalidated"_s;
    EXPECT_TRUE(dossierFrozen(d));
    d.dossier->status = u"closed"_s;
    EXPECT_FALSE(dossierFrozen(d));

    EXPECT_FALSE(detailSubject(ResearchListResponse{}));
    // The dossier exists here but names no subject, so the response's own is used. Once the
    // dossier has one, it wins.
    d.subject = u"TCS"_s;
    EXPECT_EQ(detailSubject(d), u"TCS"_s);
    d.dossier->subject = u"INFY"_s;
    EXPECT_EQ(detailSubject(d), u"INFY"_s);
}

TEST(DossierWording, PositionTexts)
{
    PortfolioOverview overview;
    EnrichedHolding a, b;
    // Both holdings match "Reliance" when case is ignored; the quantities 1 and 2 tell them apart
    // and show that the first in the list is taken.
    a.symbol = u"reliance"_s;
    a.qty = 1;
    b.symbol = u"RELIANCE"_s;
    b.qty = 2;
    overview.holdings = {a, b};
    EXPECT_EQ(matchedHolding(overview, u"Reliance"_s)->qty, 1);
    EXPECT_FALSE(matchedHolding(overview, u"TCS"_s));
    EXPECT_FALSE(matchedHolding(std::nullopt, u"TCS"_s));

    struct Case
    {
        double v;
        const char *zone;
        const char *relation;
    };
    // The edges decide the zones for bear 80, base 100 and bull 130. A value equal to bear or bull
    // is still inside the range, and one equal to base belongs to the upper half, so 100 reads
    // "over its base case".
    const Case zones[] = {
        {79, "below the bear case", "below the dossier's whole range"},
        {80, "between bear and base", "under its base case"},
        {100, "between base and bull", "over its base case"},
        {130, "between base and bull", "over its base case"},
        {131, "above the bull case", "above the dossier's whole range"},
    };
    for (const Case &c : zones) {
        const PriceZone z = priceZone(c.v, 80, 100, 130);
        EXPECT_EQ(z.zone, QString::fromUtf8(c.zone)) << c.v;
        EXPECT_EQ(z.relation, QString::fromUtf8(c.relation)) << c.v;
    }
    EXPECT_EQ(signedPercent2(0), u"+0.00%"_s);
    // Negative zero is not below zero, so it takes the plus sign. The sign comes from the value
    // before rounding.
    EXPECT_EQ(signedPercent2(-0.0), u"+0.00%"_s);
    EXPECT_EQ(signedPercent2(-0.004), u"-0.00%"_s); // a fall too small to show keeps its sign
    EXPECT_EQ(signedPercent1(-0.04), u"-0.0%"_s);
    EXPECT_EQ(signedPercent1(0.04), u"+0.0%"_s);
    EXPECT_EQ(signedPercent1(-4.06), u"-4.1%"_s);

    // The provider's own error is placed in the sentence when there is one; otherwise a fixed
    // phrase says that nothing was returned.
    PriceLevels refused;
    refused.error = u"no bars for the symbol"_s;
    EXPECT_EQ(noHistoryNote(refused),
              u"No price history for the range — no bars for the symbol. Nothing here is inferred from the last price."_s);
    EXPECT_EQ(noHistoryNote(PriceLevels{}),
              u"No price history for the range — the provider returned none. Nothing here is inferred from the last price."_s);
    EXPECT_EQ(supplyDataLabel(0), u"Supply data"_s);
    EXPECT_EQ(supplyDataLabel(2), u"Supply data (2 pending)"_s);
}

TEST(DossierWording, ValuationScreens)
{
    EXPECT_EQ(screenTitle(u"graham_number"_s), u"graham number"_s);
    // The screen is filled in step by step, each field changing what is shown: a reason replaces
    // the bare "abstained", and a value replaces the reason, which stays set but is no longer
    // shown.
    ValuationResponse::Screen s;
    EXPECT_EQ(screenFigure(s).text, u"abstained"_s);
    EXPECT_TRUE(screenFigure(s).abstained);
    s.reason = u"no EPS on file"_s;
    EXPECT_EQ(screenFigure(s).text, u"no EPS on file"_s);
    s.value = 1234.5;
    EXPECT_EQ(screenFigure(s).text, u"1,234.50"_s);
    EXPECT_FALSE(screenFigure(s).abstained);
    // Low and high alone do not make a range. The single value stays until the median is there as
    // well, and then the three figures replace it.
    s.low = 1000;
    s.high = 1500;
    EXPECT_EQ(screenFigure(s).text, u"1,234.50"_s);
    s.median = 1200;
    EXPECT_EQ(screenFigure(s).text, u"1,000.00 – 1,200.00 – 1,500.00"_s);
}

TEST(DossierWording, ExportTexts)
{
    EXPECT_EQ(exportFileName(u"/data/reports/ACME-7.pdf"_s), u"ACME-7.pdf"_s);
    EXPECT_EQ(exportFileName(std::nullopt), u"dossier.pdf"_s);
    // A path ending in a slash has no file name, so it gets the same default as an absent path.
    EXPECT_EQ(exportFileName(u"/data/reports/"_s), u"dossier.pdf"_s);
    // Sizes are in units of 1024 bytes, rounded to whole ones: 153600 / 1024 is 150, and 1536 /
    // 1024 is 1.5, shown as 2.
    EXPECT_EQ(exportSizeText(153600), u"150 KB"_s);
    EXPECT_EQ(exportSizeText(1536), u"2 KB"_s);
    EXPECT_EQ(exportSizeText(0), u"0 KB"_s);

    ResearchReportResponse r;
    // The most telling text wins: the detail over the error code, and the code over the general
    // sentence.
    EXPECT_EQ(exportFailureText(r), u"Export failed."_s);
    r.error_code = u"no_findings"_s;
    EXPECT_EQ(exportFailureText(r), u"no_findings"_s);
    r.detail = u"Nothing filed yet."_s;
    EXPECT_EQ(exportFailureText(r), u"Nothing filed yet."_s);

    // The second argument matters only for a delivery that failed: true shows the failure, false
    // keeps quiet about it. A success is shown even with false, and with no delivery on record
    // there is no line.
    EXPECT_FALSE(deliveryLine(r, true));
    r.delivery = ResearchReportDelivery{};
    r.delivery->delivered = true;
    EXPECT_EQ(deliveryLine(r, false)->text, u"Delivered via telegram"_s);
    r.delivery->channel = u"tg:42"_s;
    EXPECT_EQ(deliveryLine(r, false)->text, u"Delivered via tg:42"_s);
    r.delivery->delivered = false;
    EXPECT_EQ(deliveryLine(r, true)->text, u"Delivery failed: unknown"_s);
    EXPECT_FALSE(deliveryLine(r, true)->delivered);
    EXPECT_FALSE(deliveryLine(r, false));
}

TEST(DossierWording, AuditTexts)
{
    EXPECT_EQ(auditSeverityColour(u"high"_s), ThemeColor::danger);
    EXPECT_EQ(auditSeverityColour(u"medium"_s), ThemeColor::warn);
    // Severities are matched by exact case, and any other value takes the secondary ink colour,
    // the empty one included.
    EXPECT_EQ(auditSeverityColour(u"High"_s), ThemeColor::inkSecondary);
    EXPECT_EQ(auditSeverityColour(QString()), ThemeColor::inkSecondary);
    EXPECT_EQ(auditCategoryLabel(u"coverage_gap"_s), u"Coverage Gap"_s);
    // Each word is lowered before its first letter is raised, so a key in capitals reads the same
    // way as one in small letters.
    EXPECT_EQ(auditCategoryLabel(u"CROSS_STAGE"_s), u"Cross Stage"_s);
    EXPECT_FALSE(auditDroppedLine(std::nullopt));
    // Zero dropped findings is as silent as an unknown number; the line starts at one, with the
    // noun in the singular.
    EXPECT_FALSE(auditDroppedLine(0));
    EXPECT_EQ(auditDroppedLine(1),
              u"1 unusable finding discarded — each named a field this dossier does not have, or a number it does not contain."_s);
    EXPECT_TRUE(auditDroppedLine(2)->startsWith(u"2 unusable findings discarded — "_s));

    ResearchAuditResponse a;
    EXPECT_EQ(auditFailureText(a), u"The audit did not complete."_s);
    a.error_code = u"request_failed"_s;
    a.detail = u"The core could not be reached."_s;
    EXPECT_EQ(auditFailureText(a), u"The core could not be reached."_s);
}

TEST(DossierWording, VerdictLines)
{
    ConvictionScorecard c;
    EXPECT_FALSE(weightsLine(c));
    // Only a positive unknown weight gives a line; absent, zero and negative all give none.
    c.weight_unknown = 0;
    EXPECT_FALSE(weightsLine(c));
    c.weight_unknown = -1;
    EXPECT_FALSE(weightsLine(c));
    c.weight_unknown = 12;
    // The scored weight is not worked out from the unknown one: with 12 unknown and nothing else
    // set it prints 0, not 88.
    EXPECT_EQ(weightsLine(c), u"scored over 0 of 100 weight — 12 could not be scored and was removed from the "
                              "denominator, not defaulted"_s);

    ConvictionScorecard::HardFlag f;
    EXPECT_EQ(hardFlagLine(f), u"⚠  — "_s);
    f.flag = u"a_b_c"_s;
    f.detail = u"d"_s;
    EXPECT_EQ(hardFlagLine(f), u"⚠ a b c — d"_s);

    QualityBreakdown q;
    q.financial = 6.31;
    q.news = 0;
    // News that moved the score by nothing gives no chip, even with a financial figure present.
    EXPECT_FALSE(qualityChipText(q));
    q.news = -0.4;
    // The sign of the news figure becomes the operator between the two figures, and the figure
    // itself is printed without it: −0.4 reads "− 0.4 news".
    EXPECT_EQ(qualityChipText(q)->figures, u"6.3 financials − 0.4 news"_s);
    EXPECT_EQ(qualityChipText(q)->rows, u"0 news rows"_s);
    q.news = 0.4;
    q.rows_counted = 1;
    EXPECT_EQ(qualityChipText(q)->figures, u"6.3 financials + 0.4 news"_s);
    EXPECT_EQ(qualityChipText(q)->rows, u"1 news row"_s);
    // 6.25 lies exactly halfway in binary too, and the tie goes to the even digit, giving 6.2 and
    // not 6.3.
    q.financial = 6.25;
    q.rows_counted = 2;
    EXPECT_EQ(qualityChipText(q)->figures, u"6.2 financials + 0.4 news"_s);
    EXPECT_EQ(qualityChipText(q)->rows, u"2 news rows"_s);
}

TEST(DossierWording, StageListGlyphsAndCoverage)
{
    EXPECT_EQ(stageStatusGlyph(u"complete"_s).accessibleName, u"complete"_s);
    // The run test looks for this spoken name on the row of a stage filed as partial.
    EXPECT_EQ(stageStatusGlyph(u"partial"_s).accessibleName, u"filed with gaps"_s);
    EXPECT_EQ(stageStatusGlyph(u"running"_s).symbol, u"circle"_s);
    EXPECT_EQ(stageStatusGlyph(u"pending"_s).accessibleName, u"not started"_s);

    EXPECT_EQ(coverageText(0.456), u"46%"_s);
    EXPECT_EQ(coverageAccessibleName(0.456), u"coverage 46 percent"_s);
    // The shown and the spoken figure round a tie differently: 12.5 goes to the even 12 in the
    // text and up to 13 in the accessible name.
    EXPECT_EQ(coverageText(0.125), u"12%"_s);
    EXPECT_EQ(coverageAccessibleName(0.125), u"coverage 13 percent"_s);
    // A hundred times this value fits no integer type, yet the name must still come back with some
    // text.
    EXPECT_FALSE(coverageAccessibleName(1e300).isEmpty());

    ResearchStage s;
    EXPECT_FALSE(hasFindings(s));
    // The findings are judged by their raw text, not parsed: exactly "{}" or an empty string means
    // none, while the leading space in " {}" below is enough to count as findings.
    s.findings_json = u"{}"_s;
    EXPECT_FALSE(hasFindings(s));
    s.findings_json = QString();
    EXPECT_FALSE(hasFindings(s));
    s.findings_json = u" {}"_s;
    EXPECT_TRUE(hasFindings(s));
}

} // namespace
} // namespace quorvanta
