/*
 * Turns a stage's findings, held as a JSON object, into an ordered list of display items and the
 * texts inside them. One pass follows the stage's own key order and a second picks up the
 * remaining keys that no rule claims. A single shape decision looks at special keys first and at
 * the JSON type afterwards; a value that fits no shape yields nothing. Structured rows stay JSON
 * objects inside their item, and separate calls split them into title, figures, short and long
 * texts. The lookup tables are function-local statics, built on first use and only read
 * afterwards.
 */
#include "pages/dossier/FindingsRules.h"
#include "core/PrintfText.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QSet>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace quorvanta {

namespace {

using namespace Qt::StringLiterals;

constexpr qsizetype kShortTextLimit = 140;   // a finding's text up to this many characters reads as a pair
constexpr qsizetype kRowLongFieldFrom = 160; // a structured row's text from this length reads as a paragraph

// Whether a text has at most `limit` user-perceived characters; stops counting past the limit.
bool graphemesAtMost(const QString &text, qsizetype limit)
{
    if (text.size() <= limit)
        return true; // a character is at least one code unit
    qsizetype count = 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // The finder starts at position 0, so each successful step closes one character. With a limit
    // of 140 the walk ends at the 141st, which keeps the cost small for very long texts.
    while (finder.toNextBoundary() != -1) {
        if (++count > limit)
            return false;
    }
    return true;
}

// Maps a stage to the keys it lists first. The same key may stand under several stages (red_flags
// is under three) because only the list of the requested stage is read. Listing a key does not
// force it to show: it must be present with a value that findingsItem can shape.
const QHash<QString, QStringList> &stageOrderTable()
{
    static const QHash<QString, QStringList> table{
        {u"mandate"_s,
         {u"description"_s, u"revenue_segments"_s, u"geography"_s, u"earnings_model"_s, u"key_products"_s,
          u"recent_changes"_s}},
        {u"industry"_s,
         {u"five_forces"_s, u"market_share_pct"_s, u"industry_growth_pct"_s, u"maturity"_s, u"cyclicality"_s, u"tam"_s,
          u"market_definition"_s, u"competitors"_s, u"sector_kpis"_s, u"value_chain"_s, u"regulatory_notes"_s}},
        {u"moat"_s,
         {u"rating"_s, u"trend"_s, u"durability_years"_s, u"moat_sources"_s, u"pricing_power"_s, u"pricing_evidence"_s,
          u"price_raise_5pct"_s, u"revenue_engine"_s, u"counter_evidence"_s}},
        {u"financials"_s,
         {u"revenue_cagr_3y_pct"_s, u"revenue_cagr_5y_pct"_s, u"earnings_cagr_3y_pct"_s, u"gross_margin_pct"_s,
          u"operating_margin_pct"_s, u"net_margin_pct"_s, u"roic_pct"_s, u"wacc_pct"_s, u"roic_vs_wacc"_s,
          u"cash_conversion_pct"_s, u"debt_to_equity"_s, u"interest_coverage"_s, u"share_count_trend"_s,
          u"accounting_flags"_s, u"period_comparison"_s, u"capital_allocation_notes"_s}},
        {u"management"_s,
         {u"insider_ownership_pct"_s, u"institutional_ownership_pct"_s, u"promoter_pledging_pct"_s,
          u"related_party_txn_pct"_s, u"related_party_notes"_s, u"auditor"_s, u"auditor_tenure_years"_s,
          u"board_independence"_s, u"compensation_structure"_s, u"capital_allocation_record"_s, u"red_flags"_s}},
        {u"valuation"_s,
         {u"fair_value_range"_s, u"upside_pct"_s, u"verdict"_s, u"current_pe"_s, u"pe_5y_avg"_s, u"peg_ratio"_s,
          u"peg_growth_rate_used"_s, u"peg_basis"_s, u"ev_ebitda"_s, u"pb"_s, u"implied_growth_pct"_s, u"scenarios"_s,
          u"peer_comparison"_s, u"news_adjustment"_s, u"base_normalisation"_s, u"key_assumptions"_s,
          u"what_would_change_the_verdict"_s}},
        {u"premortem"_s,
         {u"premortem"_s, u"top_risks"_s, u"price_invalidation"_s, u"bear_case"_s, u"kill_criteria"_s,
          u"bull_case_weaknesses"_s, u"red_flags"_s, u"base_rate_note"_s}},
        {u"catalysts"_s,
         {u"catalysts"_s, u"monitorables"_s, u"variant_view"_s, u"consensus"_s, u"upgrade_triggers"_s,
          u"downgrade_triggers"_s}},
        {u"synthesis"_s,
         {u"synthesis"_s, u"pros"_s, u"cons"_s, u"bear_base_bull"_s, u"red_flags"_s, u"monitorables"_s}},
    };
    return table;
}

// Keys whose objects become rows on cards. They also count as handled, so one of them shows only
// in a stage whose order lists it: "scenarios" shows under "valuation" but is left out under
// "moat".
const QSet<QString> &structuredKeys()
{
    static const QSet<QString> keys{
        u"revenue_segments"_s, u"geography"_s, u"top_risks"_s, u"scenarios"_s, u"peer_comparison"_s,
        u"catalysts"_s, u"monitorables"_s, u"pros"_s, u"cons"_s, u"bear_base_bull"_s, u"news_adjustment"_s,
        u"variant_view"_s, u"consensus"_s, u"period_comparison"_s,
    };
    return keys;
}

const QSet<QString> &handledKeys()
{
    // The lambda runs once, when the static is initialised, and starts from a copy so that
    // structuredKeys() itself stays unchanged. A key added to the structured set is therefore
    // handled here as well.
    static const QSet<QString> keys = [] {
        QSet<QString> set = structuredKeys();
        set.insert(u"news_read"_s);
        set.insert(u"status"_s);
        set.insert(u"gaps"_s);
        set.insert(u"five_forces"_s);
        set.insert(u"fair_value_range"_s);
        return set;
    }();
    return keys;
}

// Labels that the words of the key would not give: "tam" would derive to "Tam" instead of "Market
// size", and "pb" to "Pb" instead of "P/B". Labels also decide the order of figures and fields in
// a row, so changing one can move its entry.
const QHash<QString, QString> &labelTable()
{
    static const QHash<QString, QString> table{
        {u"roic_pct"_s, u"ROIC"_s}, {u"wacc_pct"_s, u"WACC"_s}, {u"roic_vs_wacc"_s, u"ROIC vs WACC"_s},
        {u"tam"_s, u"Market size"_s}, {u"peg_ratio"_s, u"PEG"_s}, {u"peg_basis"_s, u"PEG basis"_s},
        {u"peg_growth_rate_used"_s, u"PEG growth used"_s}, {u"current_pe"_s, u"P/E (current)"_s},
        {u"pe_5y_avg"_s, u"P/E (5y avg)"_s}, {u"ev_ebitda"_s, u"EV/EBITDA"_s}, {u"pb"_s, u"P/B"_s},
        {u"revenue_cagr_3y_pct"_s, u"Revenue CAGR 3y"_s}, {u"revenue_cagr_5y_pct"_s, u"Revenue CAGR 5y"_s},
        {u"earnings_cagr_3y_pct"_s, u"Earnings CAGR 3y"_s}, {u"gross_margin_pct"_s, u"Gross margin"_s},
        {u"operating_margin_pct"_s, u"Operating margin"_s}, {u"net_margin_pct"_s, u"Net margin"_s},
        {u"cash_conversion_pct"_s, u"Cash conversion"_s}, {u"debt_to_equity"_s, u"Debt/equity"_s},
        {u"interest_coverage"_s, u"Interest coverage"_s}, {u"share_count_trend"_s, u"Share count"_s},
        {u"upside_pct"_s, u"Upside to base"_s}, {u"implied_growth_pct"_s, u"Implied growth"_s},
        {u"price_invalidation"_s, u"Price invalidation"_s}, {u"insider_ownership_pct"_s, u"Insider ownership"_s},
        {u"institutional_ownership_pct"_s, u"Institutional ownership"_s},
        {u"promoter_pledging_pct"_s, u"Promoter pledging"_s}, {u"related_party_txn_pct"_s, u"Related-party txns"_s},
        {u"auditor_tenure_years"_s, u"Auditor tenure"_s}, {u"market_share_pct"_s, u"Market share"_s},
        {u"industry_growth_pct"_s, u"Industry growth"_s}, {u"durability_years"_s, u"Durability (years)"_s},
        {u"bear_base_bull"_s, u"Bear / Base / Bull"_s}, {u"fair_value_range"_s, u"Fair value"_s},
        {u"top_risks"_s, u"Top risks"_s}, {u"kill_criteria"_s, u"Kill criteria"_s},
        {u"bull_case_weaknesses"_s, u"Bull-case weaknesses"_s}, {u"base_rate_note"_s, u"Base rate"_s},
        {u"bear_case"_s, u"Bear case"_s}, {u"key_assumptions"_s, u"Key assumptions"_s},
        {u"what_would_change_the_verdict"_s, u"What would change the verdict"_s},
        {u"upgrade_triggers"_s, u"Upgrade triggers"_s}, {u"downgrade_triggers"_s, u"Downgrade triggers"_s},
        {u"capital_allocation_record"_s, u"Capital allocation record"_s},
        {u"compensation_structure"_s, u"Compensation structure"_s},
        {u"board_independence"_s, u"Board independence"_s}, {u"accounting_flags"_s, u"Accounting flags"_s},
        {u"capital_allocation_notes"_s, u"Capital allocation"_s}, {u"related_party_notes"_s, u"Related-party notes"_s},
        {u"recent_changes"_s, u"Recent changes"_s}, {u"earnings_model"_s, u"Earnings model"_s},
        {u"key_products"_s, u"Key products"_s}, {u"regulatory_notes"_s, u"Regulatory notes"_s},
        {u"value_chain"_s, u"Value chain"_s}, {u"sector_kpis"_s, u"Sector KPIs"_s},
        {u"moat_sources"_s, u"Moat sources"_s}, {u"pricing_power"_s, u"Pricing power"_s},
        {u"pricing_evidence"_s, u"Pricing evidence"_s}, {u"price_raise_5pct"_s, u"5% price raise test"_s},
        {u"counter_evidence"_s, u"Counter-evidence"_s}, {u"revenue_engine"_s, u"Revenue engine"_s},
        {u"market_definition"_s, u"Market definition"_s}, {u"base_normalisation"_s, u"Base normalisation"_s},
        {u"key_products_note"_s, u"Key products"_s},
    };
    return table;
}

// Numbers and booleans both read as numbers.
std::optional<double> numberOf(const QJsonValue &value)
{
    if (value.isDouble())
        return value.toDouble();
    if (value.isBool())
        return value.toBool() ? 1.0 : 0.0;
    // Null, text, arrays and objects have no number; a string such as "12.5" is not converted.
    return std::nullopt;
}

// Last resort of forceLevelText, which deals with strings, numbers and booleans before calling it.
// A null reads "null" and an array or object reads as its compact JSON, such as [1,2].
QString plainDescription(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
        return u"null"_s;
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    default:
        return value.toVariant().toString();
    }
}

// True for an empty array as well, so a caller that needs at least one element has to test for
// that itself.
bool allOf(const QJsonArray &array, QJsonValue::Type type)
{
    return std::all_of(array.begin(), array.end(), [type](const QJsonValue &v) { return v.type() == type; });
}

// Pairs sorted by label, ties in the walk's order.
QList<LabelPair> sortedByLabel(QList<LabelPair> pairs)
{
    // Labels compare by code unit, so capitals sort before small letters: "EV/EBITDA" comes before
    // "Earnings model". Two keys can share a label, as key_products and key_products_note do, and
    // the stable sort is what keeps such a pair in key order.
    std::stable_sort(pairs.begin(), pairs.end(), [](const LabelPair &a, const LabelPair &b) { return a.first < b.first; });
    return pairs;
}

} // namespace

// The format must hold exactly one conversion that takes a double, such as "%g" or "%.0f", because
// the compiler cannot check it against the argument here.
QString printfNumber(const char *format, double value)
{
    return printfText(format, value);
}

QString printfNumbers(const char *format, double first, double second)
{
    return printfText(format, first, second);
}

QJsonObject parseFindings(const QString &findingsJson)
{
    // A parse error gives a null document, which is not an object either, so it ends in the same
    // empty result. Callers then see findings that neither abstain nor hold items, with no error
    // reported.
    const QJsonDocument doc = QJsonDocument::fromJson(findingsJson.toUtf8());
    return doc.isObject() ? doc.object() : QJsonObject();
}

bool findingsAbstained(const QJsonObject &findings)
{
    const QJsonValue status = findings.value(u"status"_s);
    // A missing status is an undefined value and fails the string test. The comparison is exact,
    // including case.
    return status.isString() && status.toString() == u"insufficient_data"_s;
}

const QStringList &findingsStageOrder(const QString &stageKey)
{
    // The result is a reference, so the empty list has to outlive the call just as the table does.
    static const QStringList none;
    const auto &table = stageOrderTable();
    const auto it = table.constFind(stageKey);
    return it == table.cend() ? none : *it;
}

// Builds the list in two passes over the same object. For stage "mandate" with the keys auditor,
// gaps and geography, the first pass adds geography, the second adds auditor, and gaps is dropped
// as handled.
QList<FindingsItem> findingsItems(const QJsonObject &findings, const QString &stageKey)
{
    QList<FindingsItem> items;
    const QStringList &order = findingsStageOrder(stageKey);
    for (const QString &key : order) {
        const auto it = findings.constFind(key);
        if (it == findings.constEnd())
            continue;
        // A key with a null, an empty array or another value without a shape is skipped and leaves
        // no gap in the list.
        if (auto item = findingsItem(key, *it))
            items.append(std::move(*item));
    }
    // QJsonObject keeps its keys in ascending code-point order.
    const QSet<QString> &handled = handledKeys();
    for (auto it = findings.constBegin(); it != findings.constEnd(); ++it) {
        const QString key = it.key();
        // Without the first test the stage's own keys would be added twice; the second keeps out
        // keys that have a place elsewhere or show only where a stage lists them. For an unknown
        // stage the order is empty, and only the second test applies.
        if (order.contains(key) || handled.contains(key))
            continue;
        if (auto item = findingsItem(key, it.value()))
            items.append(std::move(*item));
    }
    return items;
}

// Picks the shape by the first rule that matches, so the order of the tests matters. The special
// keys come first, but only when their value has the expected form; otherwise the value falls
// through to the rules by type. A fair_value_range given as short text thus becomes a labelled
// line.
std::optional<FindingsItem> findingsItem(const QString &key, const QJsonValue &value)
{
    FindingsItem item;
    item.key = key;
    if (key == u"five_forces"_s && value.isObject()) {
        const QJsonObject forces = value.toObject();
        static const QStringList forceKeys{u"rivalry"_s, u"new_entrants"_s, u"substitutes"_s, u"buyer_power"_s,
                                           u"supplier_power"_s};
        // The fixed list decides the order of the ratings, not the JSON, and absent forces are
        // left out. An object with none of the five falls through and in the end gives no item.
        for (const QString &force : forceKeys) {
            const auto it = forces.constFind(force);
            if (it != forces.constEnd())
                item.pairs.append({findingsLabel(force), forceLevelText(*it)});
        }
        if (!item.pairs.isEmpty()) {
            item.shape = FindingsItem::Shape::forces;
            return item;
        }
    }
    if (key == u"fair_value_range"_s && value.isObject()) {
        const QJsonObject range = value.toObject();
        const QJsonValue bear = range.value(u"bear"_s), base = range.value(u"base"_s), bull = range.value(u"bull"_s);
        // All three figures must be real JSON numbers; isDouble() refuses booleans and text. With
        // one missing, the object matches no later rule and gives no item.
        if (bear.isDouble() && base.isDouble() && bull.isDouble()) {
            item.shape = FindingsItem::Shape::fairValue;
            item.bear = bear.toDouble();
            item.base = base.toDouble();
            item.bull = bull.toDouble();
            return item;
        }
    }
    if (structuredKeys().contains(key)) {
        // The explicit empty test is needed because allOf accepts an empty array. A structured key
        // holding an array of strings fails here and becomes bullets further down.
        const bool objects = value.isArray() && !value.toArray().isEmpty() && allOf(value.toArray(), QJsonValue::Object);
        if (objects || value.isObject()) {
            item.shape = FindingsItem::Shape::structRows;
            item.title = findingsLabel(key);
            item.rows = structRowsOf(value);
            return item;
        }
    }
    if (value.isString()) {
        const QString text = value.toString();
        // 140 characters still make a labelled line, 141 make a paragraph. The paragraph keeps
        // only the text, with no label.
        if (graphemesAtMost(text, kShortTextLimit)) {
            item.shape = FindingsItem::Shape::kv;
            item.pairs.append({findingsLabel(key), text});
        } else {
            item.shape = FindingsItem::Shape::narrative;
            item.text = text;
        }
        return item;
    }
    // Booleans come this way too, so true shows as the figure 1.
    if (const std::optional<double> number = numberOf(value)) {
        item.shape = FindingsItem::Shape::metrics;
        item.pairs.append({findingsLabel(key), metricValueText(key, *number)});
        return item;
    }
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        // One element that is not text rejects the whole array, so ["a", 1] gives no item instead
        // of a partial list.
        if (!array.isEmpty() && allOf(array, QJsonValue::String)) {
            item.shape = FindingsItem::Shape::bullets;
            for (const QJsonValue &v : array)
                item.bullets.append(v.toString());
            return item;
        }
    }
    return std::nullopt;
}

// Only a blank starts a new word; hyphens and digits do not. "NEW-entrants HIGH" becomes
// "New-entrants High", and an acronym loses its capitals.
QString capitalizedWords(const QString &text)
{
    QString out;
    out.reserve(text.size());
    bool wordStart = true;
    for (const QChar c : text) {
        if (c == u' ') {
            out.append(c);
            wordStart = true;
            continue;
        }
        out.append(wordStart ? c.toUpper() : c.toLower());
        wordStart = false;
    }
    return out;
}

QString findingsLabel(const QString &key)
{
    const auto &table = labelTable();
    const auto it = table.constFind(key);
    if (it != table.cend())
        return *it;
    // Works on a copy because replace() changes the string in place. The underscores must turn
    // into blanks before the capitals are set, as blanks mark the words: "order_book" becomes
    // "Order Book".
    QString label = capitalizedWords(QString(key).replace(u'_', u' '));
    label.remove(u"Pct"_s);
    return label;
}

QString forceLevelText(const QJsonValue &value)
{
    if (value.isString())
        return capitalizedWords(value.toString());
    if (const std::optional<double> number = numberOf(value)) {
        const double x = *number;
        // Below 2 is weak, from 2 up to but not including 4 moderate, and from 4 strong. The level
        // is taken from the untruncated number, so 1.9 reads "Weak (1)" and 3.9 "Moderate (3)".
        const QString level = x < 2 ? u"Weak ("_s : (x < 4 ? u"Moderate ("_s : u"Strong ("_s);
        // Past the whole-number range (or not finite) the number reads as it stands.
        if (!std::isfinite(x) || std::fabs(x) >= 9.2e18)
            return level + QString::number(x) + u')';
        // The test above keeps this cast defined: a qint64 ends near 9.223e18, and converting a
        // larger or non-finite double to it is undefined behaviour.
        return level + QString::number(static_cast<qint64>(std::trunc(x))) + u')';
    }
    return plainDescription(value);
}

QString metricValueText(const QString &key, double value)
{
    QString text;
    if (std::fabs(value) >= 1000) {
        // Whole number with thousands separators.
        text = printfNumber("%.0f", value);
        const qsizetype digitsFrom = text.startsWith(u'-') ? 1 : 0;
        // Works from the right so that an insertion does not shift the places still to come:
        // "1234567" gets commas at 4 and then 1, giving "1,234,567". Starting the digits after the
        // sign stops "-123456" from becoming "-,123,456".
        for (qsizetype at = text.size() - 3; at > digitsFrom; at -= 3)
            text.insert(at, u',');
    } else {
        // "%g" keeps up to six significant digits and drops trailing zeros, so 12.50 reads "12.5"
        // and 18 reads "18".
        text = printfNumber("%g", value);
    }
    // The value is already in percent and is not multiplied: 12.5 under roic_pct reads "12.5%".
    if (key.endsWith(u"_pct"_s))
        text.append(u'%');
    return text;
}

QList<QJsonObject> structRowsOf(const QJsonValue &value)
{
    QList<QJsonObject> rows;
    if (value.isObject()) {
        rows.append(value.toObject());
    } else if (value.isArray()) {
        const QJsonArray array = value.toArray();
        // All or nothing: one element that is not an object leaves the list empty. An empty array
        // passes the test and also gives no rows.
        if (allOf(array, QJsonValue::Object)) {
            for (const QJsonValue &v : array)
                rows.append(v.toObject());
        }
    }
    return rows;
}

// Walks the whole text, unlike graphemesAtMost, and can be lower than size(): a letter followed by
// a combining accent is two code units but one character.
qsizetype graphemeCount(const QString &text)
{
    qsizetype count = 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

std::optional<QString> structRowTitle(const QJsonObject &row)
{
    // The order is a priority: a row with both "name" and "risk" is titled by its name. A key
    // whose value is not text is passed over.
    static const QStringList titleKeys{u"name"_s, u"segment"_s, u"region"_s, u"risk"_s,  u"event"_s,  u"metric"_s,
                                       u"point"_s, u"flag"_s,    u"driver"_s, u"claim"_s, u"headline"_s, u"form"_s};
    for (const QString &key : titleKeys) {
        const QJsonValue v = row.value(key);
        if (v.isString())
            return v.toString();
    }
    // With no title key, the first text in key order serves as title. No title at all means the
    // row holds no text, so rowTexts has nothing to return either.
    for (auto it = row.constBegin(); it != row.constEnd(); ++it) {
        if (it.value().isString())
            return it.value().toString();
    }
    return std::nullopt;
}

QList<LabelPair> structRowFigures(const QJsonObject &row)
{
    QList<LabelPair> figures;
    for (auto it = row.constBegin(); it != row.constEnd(); ++it) {
        const std::optional<double> number = numberOf(it.value());
        if (!number)
            continue;
        // Percentages in a row have one fixed decimal, so 12 reads "12.0%" here but "12%" through
        // metricValueText.
        const QString text = it.key().endsWith(u"_pct"_s) ? printfNumber("%.1f%%", *number)
                                                          : printfNumber("%g", *number);
        figures.append({findingsLabel(it.key()), text});
    }
    // Label order can differ from key order: peg_ratio precedes tam, yet "Market size" comes out
    // before "PEG".
    return sortedByLabel(std::move(figures));
}

namespace {

// Serves both public calls with one set of filters, so a text field lands in the short or the long
// list but not in both.
QList<LabelPair> rowTexts(const QJsonObject &row, bool longOnes)
{
    const std::optional<QString> title = structRowTitle(row);
    QList<LabelPair> fields;
    for (auto it = row.constBegin(); it != row.constEnd(); ++it) {
        if (!it.value().isString())
            continue;
        const QString value = it.value().toString();
        // Compares the value, not the key, so the title is not repeated below itself; another
        // field with exactly the same text drops out with it.
        if (title && value == *title)
            continue;
        // The limit is one less than the constant because "at most 159" is the opposite of "160 or
        // more": 159 characters are short, 160 are long.
        const bool isLong = !graphemesAtMost(value, kRowLongFieldFrom - 1);
        if (isLong != longOnes)
            continue;
        // Short "drivers" text is left out, while a long one still appears as a paragraph.
        if (!longOnes && it.key() == u"drivers"_s)
            continue;
        fields.append({findingsLabel(it.key()), value});
    }
    return sortedByLabel(std::move(fields));
}

} // namespace

QList<LabelPair> structRowShortFields(const QJsonObject &row)
{
    return rowTexts(row, false);
}

// The labels still fix the order here, although StructRowView draws only the texts.
QList<LabelPair> structRowLongFields(const QJsonObject &row)
{
    return rowTexts(row, true);
}

} // namespace quorvanta
