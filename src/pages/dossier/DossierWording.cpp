/*
 * Turns dossier replies into the words, glyphs, colours and yes-or-no answers the page shows. The
 * functions work on the values passed in and keep nothing between calls except a constant table of
 * stage labels, so they need no particular order. Absent optional fields are part of the normal
 * input: a function either falls back to a neutral wording or returns nothing, which tells the
 * caller to leave the line out. Stage names in the run status texts come from the same table as
 * the stage labels, so both stay in step when a label changes.
 */
#include "pages/dossier/DossierWording.h"
#include "core/PrintfText.h"

#include "app/kit/Money.h"
#include "pages/dossier/FindingsRules.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace quorvanta {

using namespace Qt::StringLiterals;

const QList<std::pair<QString, QString>> &dossierStageLabels()
{
    // A list rather than a hash, because the order of the stages matters. Each label needs its
    // "·": stageDisplayName cuts the number off there.
    static const QList<std::pair<QString, QString>> labels{
        {u"mandate"_s, u"1 · Mandate & Identity"_s},    {u"industry"_s, u"2 · Industry & Position"_s},
        {u"moat"_s, u"3 · Moat & Durability"_s},         {u"financials"_s, u"4 · Financial Quality"_s},
        {u"management"_s, u"5 · Management & Governance"_s}, {u"valuation"_s, u"6 · Valuation"_s},
        {u"premortem"_s, u"7 · Pre-mortem & Risks"_s},   {u"catalysts"_s, u"8 · Catalysts & Monitorables"_s},
        {u"synthesis"_s, u"9 · Synthesis & Verdict"_s},
    };
    return labels;
}

namespace {

// Strips spaces and tabs only; line breaks stay, which QString::trimmed would remove as well. A
// text of nothing but blanks comes out empty, since the two bounds stop where they meet.
QString trimSpacesAndTabs(const QString &text)
{
    qsizetype from = 0, to = text.size();
    while (from < to && (text[from] == u' ' || text[from] == u'\t'))
        ++from;
    while (to > from && (text[to - 1] == u' ' || text[to - 1] == u'\t'))
        --to;
    return text.mid(from, to - from);
}

} // namespace

QString stageDisplayName(const QString &stageKey)
{
    for (const auto &[key, label] : dossierStageLabels()) {
        if (key != stageKey)
            continue;
        // "1 · Mandate & Identity" splits into "1 " and " Mandate & Identity", and the trimmed
        // last piece is the name. A second "·" inside a name would cut off everything before it.
        const QStringList pieces = label.split(u'·', Qt::SkipEmptyParts);
        return trimSpacesAndTabs(pieces.isEmpty() ? label : pieces.last());
    }
    // A key outside the table is shown as it stands, so an unfamiliar stage still has a name.
    return stageKey;
}

QString stoppedRunLabel(double idleSeconds, bool paused, const QString &stageKey)
{
    if (!paused)
        return u"Not started"_s;
    // A negative or non-finite idle time counts as zero, so the duration label never receives one.
    const double idle = std::isfinite(idleSeconds) ? std::max(0.0, idleSeconds) : 0.0;
    return u"Stopped at "_s + stageDisplayName(stageKey) + u" — idle "_s + shortDurationLabel(idle);
}

QString runningStatusText(bool waiting, const QString &stageKey, int turns)
{
    if (waiting)
        return u"Waiting for the turn already running to finish — this one starts by itself"_s;
    return u"Working — "_s + stageDisplayName(stageKey) + u" · step "_s + QString::number(turns)
        + u" of 10 (9 stages + audit)"_s;
}

QString priceSourceLabel(const std::optional<QString> &priceSource)
{
    // An absent source and an unrecognised one end in the same "unknown" wording; a price is
    // called live only when the source says exactly that.
    const QString source = priceSource.value_or(QString());
    if (source == u"live"_s)
        return u"live price"_s;
    if (source == u"spot"_s || source == u"quote"_s)
        return u"quote"_s;
    if (source == u"close"_s)
        return u"daily close — not a live price"_s;
    if (source == u"stored"_s)
        return u"last broker sync — nothing newer available"_s;
    return u"price source unknown"_s;
}

// Worked example: price 80, high 100, low 50 and average cost 60 give "The price is 20.0% below
// the 52-week high, 60.0% above the low, sitting at 60% of the year's range, your entry at 20%."
// Parts whose figures are missing are left out, and with no part left there is no sentence.
std::optional<QString> pricePositionSentence(const EnrichedHolding &holding, const PriceLevels &levels)
{
    // The holding's own price comes first and the last close stands in for it; with neither there
    // is nothing to place.
    const std::optional<double> price = holding.price ? holding.price : levels.lastClose;
    if (!price)
        return std::nullopt;
    const double p = *price;
    QStringList parts;
    const std::optional<double> high = levels.high52w, low = levels.low52w;
    if (high && *high > 0) {
        const double d = (p - *high) / *high * 100;
        parts << printfNumber("%.1f%% ", std::fabs(d)) + (d < 0 ? u"below"_s : u"above"_s)
                + u" the 52-week high"_s;
    }
    if (low) {
        const double l = *low;
        if (l > 0)
            parts << printfNumber("%.1f%% above the low", (p - l) / l * 100);
        // A high above the low keeps the span positive, so the divisions below are valid.
        if (high && *high > l) {
            const double span = *high - l;
            // The extremes may be older than the price: with a range of 50 to 100, a price of 110
            // would be at 120% and is held at 100%. The entry price is clamped in the same way.
            parts << printfNumber("sitting at %.0f%% of the year's range", std::clamp((p - l) / span, 0.0, 1.0) * 100);
            if (holding.avg_cost)
                parts << printfNumber("your entry at %.0f%%",
                                           std::clamp((*holding.avg_cost - l) / span, 0.0, 1.0) * 100);
        }
    }
    if (parts.isEmpty())
        return std::nullopt;
    return u"The price is "_s + parts.join(u", "_s) + u'.';
}

QString extremesBasisSentence(const PriceLevels &levels)
{
    // Any basis other than "ohlc", an absent one included, gets the cautious wording about closing
    // prices.
    const QString basis = levels.basis == u"ohlc"_s
        ? u"Extremes from intraday highs and lows"_s
        : u"Extremes from closing prices only — the true intraday high is higher"_s;
    const QString span = levels.windowDays ? QString::number(*levels.windowDays) + u" days of bars"_s
                                           : u"an unknown span"_s;
    return basis + u", over "_s + span + u" from "_s + levels.provider.value_or(u"the provider"_s) + u'.';
}

QString auditModelLabel(const ResearchAuditResponse &audit)
{
    // A missing independence flag counts as not independent, so the stronger claim needs an
    // explicit true.
    return audit.model.value_or(u"unknown model"_s)
        + (audit.independent.value_or(false) ? u" · independent model"_s : u" · fresh context"_s);
}

QHash<QString, ResearchStage> stagesByKey(const QList<ResearchStage> &stages)
{
    QHash<QString, ResearchStage> byKey;
    for (const ResearchStage &stage : stages) {
        // The first stage with a key wins; a plain insert would let a later duplicate replace it.
        if (!byKey.contains(stage.stage_key))
            byKey.insert(stage.stage_key, stage);
    }
    return byKey;
}

QHash<QString, QString> stageStatusByKey(const QList<ResearchStage> &stages)
{
    QHash<QString, QString> byKey;
    for (const ResearchStage &stage : stages) {
        // Keeps the first duplicate just as stagesByKey does, so status and stage describe the
        // same entry. A missing status becomes "pending", which stageStatusGlyph shows as not
        // started.
        if (!byKey.contains(stage.stage_key))
            byKey.insert(stage.stage_key, stage.status.value_or(u"pending"_s));
    }
    return byKey;
}

QString coverageHelpText(const std::optional<ResearchStage> &stage)
{
    // Without both counts, or with fewer than one required field, the general sentence is used,
    // which avoids texts such as "0 of 0".
    if (!stage || !stage->coverage_filled || !stage->coverage_required || *stage->coverage_required < 1)
        return u"Schema fields filled with supported evidence"_s;
    return QString::number(*stage->coverage_filled) + u" of "_s + QString::number(*stage->coverage_required)
        + u" schema fields filled with supported evidence"_s;
}

std::optional<QString> detailSubject(const ResearchListResponse &detail)
{
    // The dossier's own subject outranks the one on the reply, and an empty string counts as
    // absent in both places.
    if (detail.dossier && !detail.dossier->subject.isEmpty())
        return detail.dossier->subject;
    if (detail.subject && !detail.subject->isEmpty())
        return detail.subject;
    return std::nullopt;
}

bool dossierFrozen(const std::optional<ResearchListResponse> &detail)
{
    if (!detail)
        return false;
    // Either sign is enough: a frozen entry on the reply or a dossier whose status is
    // "invalidated". With no reply at all the answer is no.
    return detail->frozen.has_value() || (detail->dossier && detail->dossier->status == u"invalidated"_s);
}

bool briefFiled(const DecisionBrief &brief)
{
    // An override files the brief whatever else it holds. Otherwise it takes an edge sentence that
    // is not blank and three distinct falsifiers.
    if (brief.overridden.value_or(false))
        return true;
    if (brief.edge_sentence.value_or(QString()).trimmed().isEmpty())
        return false;
    // The same falsifier written twice proves nothing new: only distinct ones count.
    QSet<QString> distinct;
    for (const QString &falsifier : brief.falsifiers.value_or(QStringList())) {
        // Whitespace is collapsed and case folded before comparing, so "Margin falls" and " margin
        // FALLS " count once; with one more falsifier that makes two, and the brief is not filed.
        const QString text = falsifier.simplified();
        if (!text.isEmpty())
            distinct.insert(text.toCaseFolded());
    }
    return distinct.size() >= 3;
}

std::optional<QString> fastKillText(const ResearchListResponse &detail)
{
    if (!detail.prescreen || detail.prescreen->verdict != u"kill"_s)
        return std::nullopt;
    const bool overridden = detail.prescreen->overridden.value_or(false);
    // The reasons are joined between two fixed parts: "A" and "B" without an override read
    // "Fast-kill screen failed. A; B. The nine-stage gauntlet was not run." The closing part
    // brings the full stop, so the reasons should not end in one.
    return (overridden ? u"Fast-kill screen failed — opened anyway. "_s : u"Fast-kill screen failed. "_s)
        + detail.prescreen->kill_reasons.value_or(QStringList()).join(u"; "_s)
        + (overridden ? u". The checks stand as computed."_s : u". The nine-stage gauntlet was not run."_s);
}

bool briefMissing(const ResearchListResponse &detail)
{
    if (detail.brief && briefFiled(*detail.brief))
        return false;
    const QList<ResearchStage> stages = detail.stages.value_or(QList<ResearchStage>());
    // True for an empty list as well, so a dossier with no stages and no filed brief counts as
    // missing it. One complete stage is enough to end that.
    return std::none_of(stages.cbegin(), stages.cend(),
                        [](const ResearchStage &s) { return s.status == u"complete"_s; });
}

bool litePath(const ResearchListResponse &detail)
{
    return detail.dossier && detail.dossier->mode == u"lite"_s;
}

QString supplyDataLabel(qsizetype pending)
{
    return pending > 0 ? u"Supply data ("_s + QString::number(pending) + u" pending)"_s : u"Supply data"_s;
}

std::optional<EnrichedHolding> matchedHolding(const std::optional<PortfolioOverview> &overview, const QString &subject)
{
    if (!overview)
        return std::nullopt;
    // Both symbols are upper-cased, so case does not matter; the first match wins and is returned
    // as a copy.
    const QString wanted = subject.toUpper();
    for (const EnrichedHolding &holding : overview->holdings) {
        if (holding.symbol.toUpper() == wanted)
            return holding;
    }
    return std::nullopt;
}

// Expects bear, base and bull in ascending order. The comparisons are strict, so a value on a
// boundary stays inside the range: with 10, 20 and 30, a value of 10 is between bear and base,
// while 20 and 30 are between base and bull.
PriceZone priceZone(double value, double bear, double base, double bull)
{
    if (value < bear)
        return {u"below the bear case"_s, u"below the dossier's whole range"_s};
    if (value > bull)
        return {u"above the bull case"_s, u"above the dossier's whole range"_s};
    if (value < base)
        return {u"between bear and base"_s, u"under its base case"_s};
    return {u"between base and bull"_s, u"over its base case"_s};
}

QString signedPercent1(double value)
{
    // The value is already in percent, so 3 reads "+3.0%"; coverageText takes a fraction instead.
    return printfFigure("%+.1f%%", value);
}

QString signedPercent2(double value)
{
    return printfFigure("%+.2f%%", value);
}

QString noHistoryNote(const std::optional<PriceLevels> &levels100)
{
    const QString reason = levels100 && levels100->error ? *levels100->error : u"the provider returned none"_s;
    return u"No price history for the range — "_s + reason + u". Nothing here is inferred from the last price."_s;
}

QString screenTitle(const QString &key)
{
    return QString(key).replace(u'_', u' ');
}

ScreenFigure screenFigure(const ValuationResponse::Screen &screen)
{
    // With no value the text is a reason rather than a figure, and the flag set to true tells the
    // two apart.
    if (!screen.value)
        return {screen.reason.value_or(u"abstained"_s), true};
    // The range needs all three figures and then takes the place of the single value; if one is
    // missing, the value stands alone.
    if (screen.low && screen.median && screen.high)
        return {Money::plain(*screen.low) + u" – "_s + Money::plain(*screen.median) + u" – "_s + Money::plain(*screen.high),
                false};
    return {Money::plain(*screen.value), false};
}

QString exportFileName(const std::optional<QString> &path)
{
    const QString name = path ? QFileInfo(*path).fileName() : QString();
    // Covers an absent path and one ending in a slash, whose file name is empty.
    return name.isEmpty() ? u"dossier.pdf"_s : name;
}

QString exportSizeText(qint64 bytes)
{
    // Whole kilobytes of 1024 bytes: 204800 bytes read "200 KB", and a file of 400 bytes reads "0
    // KB".
    return printfNumber("%.0f KB", double(bytes) * (1.0 / 1024.0));
}

QString exportFailureText(const ResearchReportResponse &reply)
{
    return reply.detail.value_or(reply.error_code.value_or(u"Export failed."_s));
}

std::optional<DeliveryLine> deliveryLine(const ResearchReportResponse &reply, bool deliverRequested)
{
    if (!reply.delivery)
        return std::nullopt;
    // A delivery that succeeded is reported whether or not this request asked for it; a failed one
    // is reported only when it did.
    if (reply.delivery->delivered.value_or(false))
        return DeliveryLine{true, u"Delivered via "_s + reply.delivery->channel.value_or(u"telegram"_s)};
    if (!deliverRequested)
        return std::nullopt;
    return DeliveryLine{false, u"Delivery failed: "_s + reply.delivery->error.value_or(u"unknown"_s)};
}

ThemeColor auditSeverityColour(const QString &severity)
{
    if (severity == u"high"_s)
        return ThemeColor::danger;
    if (severity == u"medium"_s)
        return ThemeColor::warn;
    return ThemeColor::inkSecondary;
}

QString auditCategoryLabel(const QString &category)
{
    return capitalizedWords(QString(category).replace(u'_', u' '));
}

std::optional<QString> auditDroppedLine(const std::optional<qint64> &dropped)
{
    // Absent, zero and negative counts all give no line.
    if (!dropped || *dropped <= 0)
        return std::nullopt;
    return QString::number(*dropped) + u" unusable finding"_s + (*dropped == 1 ? QString() : u"s"_s)
        + u" discarded — each named a field this dossier does not have, or a number it does not contain."_s;
}

QString auditFailureText(const ResearchAuditResponse &audit)
{
    return audit.detail.value_or(audit.error_code.value_or(u"The audit did not complete."_s));
}

std::optional<QString> weightsLine(const ConvictionScorecard &conviction)
{
    // Written as a negated "greater than" so that NaN is turned away too. With 85 available and 15
    // unknown the line begins "scored over 85 of 100 weight — 15 could not be scored".
    if (!conviction.weight_unknown || !(*conviction.weight_unknown > 0))
        return std::nullopt;
    return printfNumbers("scored over %.0f of 100 weight — %.0f could not be scored and was removed from the "
                             "denominator, not defaulted",
                             conviction.weight_available.value_or(0), *conviction.weight_unknown);
}

QString hardFlagLine(const ConvictionScorecard::HardFlag &flag)
{
    // value_or returns a copy, so the replacement leaves the flag itself untouched.
    return u"⚠ "_s + flag.flag.value_or(QString()).replace(u'_', u' ') + u" — "_s + flag.detail.value_or(QString());
}

std::optional<QualityChipText> qualityChipText(const std::optional<QualityBreakdown> &breakdown)
{
    if (!breakdown || !breakdown->financial || !breakdown->news || *breakdown->news == 0)
        return std::nullopt;
    const double news = *breakdown->news;
    // The sign is written apart from the magnitude, so it reads as an operator between the two
    // figures: 7.5 and -1.2 give "7.5 financials − 1.2 news". News of exactly zero has already
    // been turned away above.
    const QString sign = news < 0 ? u"−"_s : u"+"_s;
    QualityChipText text;
    text.figures = printfNumber("%.1f financials ", *breakdown->financial) + sign
        + printfNumber(" %.1f news", std::fabs(news));
    const qint64 rows = breakdown->rows_counted.value_or(0);
    text.rows = rows == 1 ? u"1 news row"_s : QString::number(rows) + u" news rows"_s;
    return text;
}

StatusGlyph stageStatusGlyph(const QString &status)
{
    if (status == u"complete"_s)
        return {u"checkmark.circle.fill"_s, ThemeColor::ok, u"complete"_s};
    if (status == u"partial"_s)
        return {u"circle.lefthalf.filled"_s, ThemeColor::warn, u"filed with gaps"_s};
    // "pending" and any unfamiliar status end here.
    return {u"circle"_s, ThemeColor::inkMuted, u"not started"_s};
}

QString coverageText(double coverage)
{
    return printfNumber("%.0f%%", coverage * 100);
}

QString coverageAccessibleName(double coverage)
{
    // Rounded before the conversion to an integer, which would otherwise cut 84.6 down to 84. The
    // limit checked below lies just under the largest qint64, since converting a larger double is
    // undefined.
    const double percent = std::round(coverage * 100);
    // Out of the whole-number range (or not finite) the figure reads as it stands.
    if (!std::isfinite(percent) || std::fabs(percent) >= 9.2e18)
        return u"coverage "_s + Money::shortestDescription(percent) + u" percent"_s;
    return u"coverage "_s + QString::number(qint64(percent)) + u" percent"_s;
}

bool hasFindings(const std::optional<ResearchStage> &stage)
{
    if (!stage || !stage->findings_json)
        return false;
    const QString &text = *stage->findings_json;
    // Compares the text without parsing it: only an empty string and exactly "{}" count as no
    // findings.
    return !text.isEmpty() && text != u"{}"_s;
}

} // namespace quorvanta
