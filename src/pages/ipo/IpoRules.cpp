/*
 * Turns IPO wire records into the finished strings, tones and tile rows the IPO pages lay out. The
 * functions keep no state between calls: each reads its arguments, and the bigger builders (tiles,
 * table cells, comparison and demand rows) are put together from the small formatters for money,
 * dashes and labels. Two constant tables, stage aliases and stage labels, share one order of nine
 * positions, which ties tile lookup to progress text. Absent values end in a dash, a fixed phrase
 * or a left-out part, so callers need no checks of their own.
 */
#include "pages/ipo/IpoRules.h"

#include "app/kit/Money.h"

#include <ipo/IPOLenient.h>
#include <model/JsonReader.h>
#include <model/SafeExternalURL.h>

#include <QDateTime>
#include <QRegularExpression>

#include <cmath>
#include "core/PrintfText.h"

namespace quorvanta::ipo {

namespace {

const QString kMiddleDot = QStringLiteral(" · ");

// Without a currency the choice is left to Money's one-argument format. A currency that is present
// but empty still goes through the two-argument form, so the two cases are not merged here.
QString money(double amount, const std::optional<QString> &currency)
{
    if (currency)
        return Money::format(amount, QStringView(*currency));
    return Money::format(amount);
}

QString fixed2(double value)
{
    return printfText("%.2f", value);
}

QString multipleText(double value)
{
    return printfText("%.2fx", value);
}

// The formatter runs only on a present value, so a real zero prints as "0.00" or "0.00x" and is
// not taken for a missing one.
QString orDash(const std::optional<double> &value, QString (*format)(double))
{
    return value ? format(*value) : dash();
}

// The stage keys each position of the stage table answers to.
const QList<QStringList> &stageAliases()
{
    // Must keep the order of stageTable(): stageAt() reads the entry at position - 1, so a stage
    // moved or added in one table has to change in the other too. Keys are written in lower case
    // because stageAt() lowers the incoming key before it looks here.
    static const QList<QStringList> aliases{
        {QStringLiteral("identity"), QStringLiteral("timeline"), QStringLiteral("identity_timeline")},
        {QStringLiteral("business"), QStringLiteral("industry"), QStringLiteral("business_industry")},
        {QStringLiteral("offer"), QStringLiteral("offer_structure"), QStringLiteral("proceeds")},
        {QStringLiteral("financials"), QStringLiteral("restated_financials")},
        {QStringLiteral("earnings"), QStringLiteral("earnings_durability"), QStringLiteral("drivers")},
        {QStringLiteral("governance"), QStringLiteral("litigation")},
        {QStringLiteral("valuation"), QStringLiteral("price_band_valuation")},
        {QStringLiteral("demand"), QStringLiteral("market_signals"), QStringLiteral("gmp")},
        {QStringLiteral("synthesis"), QStringLiteral("verdict")},
    };
    return aliases;
}

// Plain substring search with case respected, so the caller lowers the text first. A short word
// also hits inside a longer one: "recurring" is found in "non-recurring", which makes the order of
// a caller's checks matter.
bool containsAny(const QString &text, std::initializer_list<const char *> words)
{
    for (const char *word : words) {
        if (text.contains(QLatin1StringView(word)))
            return true;
    }
    return false;
}

} // namespace

QString dash()
{
    return QString(QChar(0x2014));
}

QString humanised(const QString &key)
{
    QString text = key;
    text.replace(QLatin1Char('_'), QLatin1Char(' '));
    return capitalisedWords(text);
}

QString listFactsLine(const std::optional<QString> &board, const QStringList &exchanges,
                      const std::optional<QString> &status)
{
    QStringList parts;
    if (board && !board->isEmpty())
        parts << board->toUpper();
    if (!exchanges.isEmpty()) {
        // A list holding one empty name is not empty itself but joins to an empty text; the second
        // check keeps that from leaving a stray separator in the line.
        const QString joined = exchanges.join(QLatin1Char('/'));
        if (!joined.isEmpty())
            parts << joined;
    }
    if (status && !status->isEmpty())
        parts << humanised(*status);
    return parts.join(kMiddleDot);
}

QString issueWindowText(const std::optional<QString> &open, const std::optional<QString> &close,
                        const std::optional<QString> &listing)
{
    QStringList window;
    if (open)
        window << *open;
    if (close)
        window << *close;
    // The arrow appears only between two dates; a close date without an open date reads "Issue B".
    // The cases below go from most to least known, so the listing date stands alone only when the
    // window is empty.
    const QString text = window.join(QStringLiteral(" → "));
    if (!text.isEmpty() && listing)
        return QStringLiteral("Issue ") + text + QStringLiteral(" · Listing ") + *listing;
    if (!text.isEmpty())
        return QStringLiteral("Issue ") + text;
    if (listing)
        return QStringLiteral("Listing ") + *listing;
    return QStringLiteral("Schedule not yet verified");
}

QString refreshTimeText(const QString &text, const QTimeZone &zone)
{
    // Compiled once and kept for later calls. The pattern is anchored at both ends and has no
    // place for fractional seconds or a missing zone, so such texts are returned as they came.
    static const QRegularExpression internetTime(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(Z|[+-]\\d{2}:\\d{2})$"));
    if (!internetTime.match(text).hasMatch())
        return text;
    const QDateTime instant = QDateTime::fromString(text, Qt::ISODate);
    // The pattern checks digits, not the calendar: a month 13 passes it and is stopped here. A
    // valid time ending in T04:30:00Z reads "10:00" in a zone at +05:30.
    if (!instant.isValid())
        return text;
    return instant.toTimeZone(zone).toString(QStringLiteral("HH:mm"));
}

bool candidateHasDivider(const IPOCandidate &candidate, const QList<IPOCandidate> &list)
{
    // The empty check must come first, as last() may not be called on an empty list. Identities
    // are compared, not positions, so an earlier candidate with the last one's identity gets no
    // divider either.
    return !list.isEmpty() && candidate.identity() != list.last().identity();
}

const QList<StageLabel> &stageTable()
{
    // A row's index plus one is the stage number stageProgressLabel() prints, and the nine rows
    // match the "of 9" written out there. Adding a row means changing that text and stageAliases()
    // as well.
    static const QList<StageLabel> table{
        {QStringLiteral("identity"), QStringLiteral("Identity & timeline")},
        {QStringLiteral("business"), QStringLiteral("Business & industry")},
        {QStringLiteral("offer"), QStringLiteral("Offer & proceeds")},
        {QStringLiteral("financials"), QStringLiteral("Restated financials")},
        {QStringLiteral("earnings"), QStringLiteral("Earnings durability")},
        {QStringLiteral("governance"), QStringLiteral("Governance & litigation")},
        {QStringLiteral("valuation"), QStringLiteral("Price-band valuation")},
        {QStringLiteral("demand"), QStringLiteral("Demand, GMP & listing")},
        {QStringLiteral("synthesis"), QStringLiteral("Synthesis & scenarios")},
    };
    return table;
}

// The result points into the caller's optional, so it holds only while that state is neither
// replaced nor destroyed. An offering with another id does not end the search: the dossier's
// offering id is still tried.
const IPOStateResponse *heldOffering(const std::optional<IPOStateResponse> &state, const QString &offeringID)
{
    if (!state)
        return nullptr;
    if (state->offering && state->offering->id == offeringID)
        return &*state;
    if (state->dossier && state->dossier->offeringID == offeringID)
        return &*state;
    return nullptr;
}

// Takes the state by value, so the stamps are cleared in a copy and the caller's own state keeps
// them. Two states that differ only in these stamps come out alike.
IPOStateResponse withoutStamps(IPOStateResponse state)
{
    if (state.offering)
        state.offering->updatedAt.reset();
    if (state.dossier)
        state.dossier->updatedAt.reset();
    return state;
}

QString dossierFactsLine(const std::optional<IPOOffering> &offering)
{
    if (!offering)
        return {};
    QStringList parts;
    // Unlike listFactsLine(), only presence is tested here: an empty board with the status "open"
    // gives " · Open", separator included.
    if (offering->board)
        parts << offering->board->toUpper();
    if (!offering->exchanges.isEmpty())
        parts << offering->exchanges.join(QLatin1Char('/'));
    if (offering->status)
        parts << humanised(*offering->status);
    return parts.join(kMiddleDot);
}

StageStatusStyle stageStatusStyle(const std::optional<QString> &status)
{
    // A missing status becomes an empty text and, like an unknown one, falls through to the plain
    // muted circle. Case does not matter, since the comparison is made on the lowered text.
    const QString s = status ? status->toLower() : QString();
    if (s == QLatin1StringView("complete"))
        return {QStringLiteral("checkmark.circle.fill"), ThemeColor::up};
    if (s == QLatin1StringView("partial") || s == QLatin1StringView("abstained") ||
        s == QLatin1StringView("insufficient_data"))
        return {QStringLiteral("exclamationmark.circle.fill"), ThemeColor::caution};
    if (s == QLatin1StringView("running") || s == QLatin1StringView("in_progress"))
        return {QStringLiteral("circle.dotted"), ThemeColor::caution};
    return {QStringLiteral("circle"), ThemeColor::inkMuted};
}

bool isFiledStatus(const QString &status)
{
    // These are the statuses stageStatusStyle() draws with a filled icon; a change to one set
    // needs the same change in the other. A running stage is not filed.
    const QString s = status.toLower();
    return s == QLatin1StringView("complete") || s == QLatin1StringView("partial") ||
           s == QLatin1StringView("abstained") || s == QLatin1StringView("insufficient_data");
}

int filedCount(const QList<IPOStage> &stages)
{
    int count = 0;
    for (const IPOStage &stage : stages) {
        if (isFiledStatus(stage.status))
            ++count;
    }
    return count;
}

const IPOStage *stageAt(const QList<IPOStage> &stages, int position)
{
    // Positions count from 1, and this guard keeps the at() below within the alias table.
    if (position < 1 || position > stageAliases().size())
        return nullptr;
    const QStringList &keys = stageAliases().at(position - 1);
    // The first stage in the list with a matching key wins, so a later duplicate is not shown. For
    // position 8, a stage keyed "GMP" matches through the alias "gmp".
    for (const IPOStage &stage : stages) {
        if (keys.contains(stage.stageKey.toLower()))
            return &stage;
    }
    // No key matched, so the list's own order decides: position 3 takes the third entry whatever
    // its key, provided there are at least three. The pointer refers into the caller's list and
    // lasts no longer than it.
    if (stages.size() >= position)
        return &stages.at(position - 1);
    return nullptr;
}

QString stageTileStatus(const IPOStage *stage)
{
    return stage ? capitalisedWords(stage->status) : QStringLiteral("Pending");
}

QString stageProgressLabel(const std::optional<QString> &cursor)
{
    if (!cursor)
        return QStringLiteral("1 of 9");
    const QList<StageLabel> &table = stageTable();
    for (qsizetype i = 0; i < table.size(); ++i) {
        // Only the table's own keys match, and case counts. An alias such as "offer_structure" is
        // not looked up here and goes on to humanised().
        if (table.at(i).key == *cursor)
            return QString::number(i + 1) + QStringLiteral(" of 9 — ") + table.at(i).label;
    }
    return humanised(*cursor);
}

ThemeColor verificationTone(const std::optional<QString> &status)
{
    // Anything not listed below, a missing status included, gets the caution tone: unknown is
    // treated neither as confirmed nor as failed.
    const QString s = status ? status->toLower() : QString();
    if (s == QLatin1StringView("verified") || s == QLatin1StringView("audited"))
        return ThemeColor::up;
    if (s == QLatin1StringView("failed") || s == QLatin1StringView("conflict"))
        return ThemeColor::down;
    return ThemeColor::caution;
}

ThemeColor driverTone(const IPOEarningsDriver &driver)
{
    // Recurrence is read only when durability is absent; a durability that is present but empty
    // still wins and ends in the muted tone.
    const QString text = driver.durability.value_or(driver.recurrence.value_or(QString())).toLower();
    // The caution words have to be tested first: "non-recurring" contains "recurring" and would
    // otherwise be coloured as a lasting driver.
    if (containsAny(text, {"non-recurring", "temporary", "accounting", "cyclical", "one-time"}))
        return ThemeColor::caution;
    if (containsAny(text, {"structural", "recurring", "durable"}))
        return ThemeColor::up;
    return ThemeColor::inkMuted;
}

QString ipoNumberText(const IPOFinancialRow &row)
{
    // The normalised figure is preferred and the raw one is only the fallback.
    const std::optional<double> value = row.normalizedValue ? row.normalizedValue : row.value;
    if (!value)
        return dash();
    // A row with a currency returns here, so its scale is not printed. Without one, 12.5 with the
    // scale "million" reads "12.50 million".
    if (row.currency)
        return money(*value, row.currency);
    QString text = fixed2(*value);
    if (row.scale)
        text += QLatin1Char(' ') + *row.scale;
    return text;
}

QString priceBandText(const std::optional<IPOTerms> &terms)
{
    if (!terms)
        return dash();
    // A band needs both ends. With only a floor or only a cap the final issue price is tried, and
    // after that the dash.
    if (terms->priceFloor && terms->priceCap)
        return money(*terms->priceFloor, terms->currency) + QChar(0x2013) + money(*terms->priceCap, terms->currency);
    if (terms->finalIssuePrice)
        return money(*terms->finalIssuePrice, terms->currency);
    return dash();
}

std::optional<QString> runBlockedText(bool mutationBusy, const std::optional<QString> &researchRunSubject,
                                      const std::optional<QString> &ipoRunOfferingID, const QString &offeringID)
{
    // The order sets which reason is shown when several hold: a pending state change comes before
    // a research run, and that before another IPO's run.
    if (mutationBusy)
        return QStringLiteral("Finishing the last state change…");
    if (researchRunSubject)
        return *researchRunSubject +
               QStringLiteral(" research is running. The core analyses one thing at a time — wait for it, or press "
                              "Stop on its Research page.");
    // A run of this same offering is no obstacle by this rule, so the result is then none.
    if (ipoRunOfferingID && *ipoRunOfferingID != offeringID)
        return QStringLiteral("Another IPO analysis is running. The core analyses one thing at a time.");
    return std::nullopt;
}

QString runStatusText(bool waiting, const std::optional<QString> &cursor, int turns)
{
    // While waiting, stage and turn are left out. Otherwise the cursor "demand" at turn 4 gives
    // "Analysing stage 8 of 9 — Demand, GMP & listing · turn 4".
    if (waiting)
        return QStringLiteral("Waiting for the current model turn to finish…");
    return QStringLiteral("Analysing stage ") + stageProgressLabel(cursor) + QStringLiteral(" · turn ") +
           QString::number(turns);
}

QList<MetricTileText> priceAndDatesTiles(const IPOStateResponse &state)
{
    const std::optional<IPOTerms> &terms = state.terms;
    const std::optional<IPOOffering> &offering = state.offering;
    // Takes a pair of member pointers so that one rule serves the three date tiles: the terms'
    // date wins, the offering's fills in field by field, and the dash comes last. Opening and
    // closing dates may thus come from different records.
    const auto date = [&](std::optional<QString> IPOTerms::*fromTerms, std::optional<QString> IPOOffering::*fromOffering) {
        if (terms && ((*terms).*fromTerms))
            return *((*terms).*fromTerms);
        if (offering && ((*offering).*fromOffering))
            return *((*offering).*fromOffering);
        return dash();
    };
    return {
        {QStringLiteral("PRICE BAND"), priceBandText(terms)},
        {QStringLiteral("LOT SIZE"), terms && terms->lotSize ? QString::number(*terms->lotSize) : dash()},
        {QStringLiteral("OPENS"), date(&IPOTerms::openDate, &IPOOffering::openDate)},
        {QStringLiteral("CLOSES"), date(&IPOTerms::closeDate, &IPOOffering::closeDate)},
        {QStringLiteral("LISTING"), date(&IPOTerms::listingDate, &IPOOffering::listingDate)},
    };
}

QList<MetricTileText> issueTiles(const std::optional<IPOTerms> &terms)
{
    // The check of terms comes before any use of its fields, so missing terms give a dash in each
    // amount tile. A present zero is still formatted as money.
    const auto amount = [&](std::optional<double> IPOTerms::*field) {
        if (terms && ((*terms).*field))
            return money(*((*terms).*field), terms->currency);
        return dash();
    };
    return {
        {QStringLiteral("ISSUE SIZE"), amount(&IPOTerms::issueAmount)},
        {QStringLiteral("FRESH ISSUE"), amount(&IPOTerms::freshIssueAmount)},
        {QStringLiteral("OFS"), amount(&IPOTerms::ofsAmount)},
        {QStringLiteral("FACE VALUE"), amount(&IPOTerms::faceValue)},
        {QStringLiteral("REGISTRAR"), terms && terms->registrar ? *terms->registrar : dash()},
    };
}

QString sourceLinkLabel(const std::optional<QString> &url, const std::optional<qint64> &page)
{
    // Checked before the page number, so a row with a known page but no usable address shows the
    // dash and no link label.
    if (!safeExternalURL(url))
        return dash();
    if (page)
        return QStringLiteral("p.") + QString::number(*page) + QStringLiteral(" ↗");
    return QStringLiteral("Open ↗");
}

FinancialCells financialCells(const IPOFinancialRow &row)
{
    FinancialCells cells;
    cells.metric = row.rawLabel ? *row.rawLabel : humanised(row.metricKey);
    cells.period = row.fiscalLabel.value_or(dash());
    cells.value = ipoNumberText(row);
    QStringList basis;
    if (row.basis)
        basis << *row.basis;
    // Only an explicit true adds the word; false and unset leave the basis alone. A restated row
    // with the basis "consolidated" reads "consolidated · restated".
    if (row.restated == true)
        basis << QStringLiteral("restated");
    cells.basis = basis.join(kMiddleDot);
    // A verification status is shown as received and outranks the audited flag, which only picks
    // the fallback word.
    if (row.verificationStatus)
        cells.status = *row.verificationStatus;
    else
        cells.status = row.audited == true ? QStringLiteral("audited") : QStringLiteral("reported");
    cells.statusTone = verificationTone(row.verificationStatus);
    cells.source = sourceLinkLabel(row.sourceURL, row.sourcePage);
    return cells;
}

ComparisonText comparisonText(const IPOFinancialComparison &comparison)
{
    ComparisonText text;
    text.metric = humanised(comparison.metric);
    text.kind = comparison.comparison.toUpper();
    text.periods = comparison.previousPeriod.value_or(dash()) + QStringLiteral(" → ") +
                   comparison.currentPeriod.value_or(dash());
    if (comparison.growthPct) {
        // The format asks for a sign on gains too, so 12.5 becomes "+12.50%". Zero counts as
        // positive; without a growth figure the flag stays unset, which tells "not comparable"
        // from a fall.
        text.growth = printfFigure("%+.2f%%", *comparison.growthPct);
        text.growthPositive = *comparison.growthPct >= 0;
    } else {
        text.growth = QStringLiteral("not comparable");
    }
    return text;
}

QString timelineEventText(const IPOTimelineEvent &event)
{
    return event.label ? *event.label : humanised(event.eventType);
}

QString timelineDate(const IPOTimelineEvent &event)
{
    return event.effectiveAt.value_or(QStringLiteral("Date pending"));
}

std::optional<QString> confidenceText(double confidence)
{
    // The input is a fraction and the percentage is cut, not rounded: 0.876 gives 87.6 and then
    // "confidence 87%". Nothing is clamped, so 1.5 reads as 150%.
    const std::optional<qint64> whole = truncatedInt64(confidence * 100);
    if (!whole)
        return std::nullopt;
    return QStringLiteral("confidence ") + QString::number(*whole) + QLatin1Char('%');
}

QString driverCategoryLabel(const IPOEarningsDriver &driver)
{
    return humanised(driver.category);
}

QString driverDurabilityLabel(const IPOEarningsDriver &driver)
{
    // Durability before recurrence, the same order driverTone() uses, so the label and its colour
    // speak of the same field.
    if (driver.durability)
        return *driver.durability;
    if (driver.recurrence)
        return *driver.recurrence;
    return QStringLiteral("durability unresolved");
}

QString driverFooterLine(const IPOEarningsDriver &driver)
{
    QStringList parts;
    if (driver.origin)
        parts << *driver.origin;
    if (driver.cashNature)
        parts << *driver.cashNature;
    if (driver.confidence) {
        // A confidence without a usable percentage is left out whole, so the line gets no empty
        // part or extra separator.
        if (const auto text = confidenceText(*driver.confidence))
            parts << *text;
    }
    return parts.join(kMiddleDot);
}

QList<MetricTileText> valuationTiles(const IPOValuation &valuation)
{
    // Only the two market caps carry the currency. The EPS tile is a bare two-decimal number, and
    // a P/E of 18.456 reads "18.46x".
    const auto cap = [&](const std::optional<double> &value) {
        return value ? money(*value, valuation.currency) : dash();
    };
    return {
        {QStringLiteral("MARKET CAP · LOW"), cap(valuation.marketCapLow)},
        {QStringLiteral("MARKET CAP · HIGH"), cap(valuation.marketCapHigh)},
        {QStringLiteral("NORMALISED EPS"), orDash(valuation.normalisedEPS, fixed2)},
        {QStringLiteral("P/E · LOW"), orDash(valuation.peLow, multipleText)},
        {QStringLiteral("P/E · HIGH"), orDash(valuation.peHigh, multipleText)},
    };
}

QString readingTime(const std::optional<QString> &sourceUpdatedAt, const std::optional<QString> &fetchedAt)
{
    if (sourceUpdatedAt)
        return *sourceUpdatedAt;
    if (fetchedAt)
        return *fetchedAt;
    return QStringLiteral("unavailable");
}

QList<MultipleRowText> multipleRows(const QList<IPOSubscriptionSnapshot> &snapshots)
{
    QList<MultipleRowText> rows;
    for (const IPOSubscriptionSnapshot &snapshot : snapshots) {
        // Only an explicit false makes a snapshot final; an unset flag is shown as provisional, so
        // an unknown state is not presented as settled.
        const QString word = snapshot.provisional == false ? QStringLiteral("final") : QStringLiteral("provisional");
        const QString status = word + QStringLiteral(" · as of ") + readingTime(snapshot.sourceUpdatedAt, snapshot.fetchedAt);
        // The rows of one snapshot share its status text. A pair holding 2.5 becomes a row with
        // the label in capitals and the value "2.50x".
        for (const auto &[label, value] : snapshot.multiples())
            rows.append({label.toUpper(), multipleText(value), status});
    }
    return rows;
}

QString gmpQuoteTypeLabel(const IPOGMPObservation &observation)
{
    // The whole text goes to capitals here, where humanised() capitalises word by word:
    // "grey_market" reads "GREY MARKET".
    QString text = observation.quoteType;
    text.replace(QLatin1Char('_'), QLatin1Char(' '));
    return text.toUpper();
}

QString gmpProviderLine(const IPOGMPObservation &observation)
{
    // Both halves have a fallback, so the separator is in place even with nothing known: "unknown
    // source · unverified".
    return observation.provider.value_or(QStringLiteral("unknown source")) + kMiddleDot +
           observation.verificationStatus.value_or(QStringLiteral("unverified"));
}

QString gmpPremiumText(const IPOGMPObservation &observation)
{
    // A premium of zero is a real reading and is formatted as money; only a missing one gets the
    // dash.
    return observation.value ? money(*observation.value, observation.currency) : dash();
}

bool isVerifiedEvidence(const IPOEvidence &evidence)
{
    // The whole word is compared, so "Verified" passes while "unverified" does not; evidence
    // without a verification counts as not verified.
    return evidence.verification && evidence.verification->toLower() == QLatin1StringView("verified");
}

QString evidenceMetaLine(const IPOEvidence &evidence)
{
    QStringList parts;
    // Loops over pointers so the optionals are not copied: *part is the optional, **part its text.
    // The order here is the order in the line.
    for (const std::optional<QString> *part : {&evidence.title, &evidence.sourceTier, &evidence.publishedAt}) {
        if (*part)
            parts << **part;
    }
    return parts.join(kMiddleDot);
}

} // namespace quorvanta::ipo
