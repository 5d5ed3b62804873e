// The findings rules: abstention, order, hidden keys, shapes, labels, number and force texts, structured rows.

#include "pages/dossier/FindingsRules.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace quorvanta {
namespace {

using namespace Qt::StringLiterals;
using Shape = FindingsItem::Shape;

// Text that doesn't parse, or whose top level is not an object, comes back as an empty object
// without an error, so a typo in a test's JSON shows up only as missing keys.
QJsonObject obj(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// Keeps the list's order and any duplicates, so one comparison against the expected keys checks
// order, membership and count together.
QStringList keysOf(const QList<FindingsItem> &items)
{
    QStringList keys;
    for (const FindingsItem &i : items)
        keys << i.key;
    return keys;
}

// Failure has no separate signal: malformed text, an array at the top level and an empty string
// all give the same empty object. Leading blanks before the brace are accepted.
TEST(FindingsRules, ParsingTakesOnlyAnObject)
{
    EXPECT_TRUE(parseFindings(u"not json"_s).isEmpty());
    EXPECT_TRUE(parseFindings(u"[1,2]"_s).isEmpty());
    EXPECT_TRUE(parseFindings(QString()).isEmpty());
    EXPECT_EQ(parseFindings(u" {\"a\":1}"_s).value(u"a"_s).toDouble(), 1.0);
}

TEST(FindingsRules, Abstention)
{
    // Only the status text decides. An empty object has not abstained, gaps alongside the status
    // change nothing, and a numeric status is read as not abstained.
    EXPECT_FALSE(findingsAbstained(QJsonObject()));
    EXPECT_TRUE(findingsAbstained(obj(R"({"status":"insufficient_data"})")));
    EXPECT_TRUE(findingsAbstained(obj(R"({"status":"insufficient_data","gaps":[{"a":"b"}]})")));
    EXPECT_FALSE(findingsAbstained(obj(R"({"status":"complete"})")));
    EXPECT_FALSE(findingsAbstained(obj(R"({"status":1})")));
    // A status alone, not abstained: a handled key, so no entries either.
    EXPECT_TRUE(findingsItems(obj(R"({"status":"complete"})"), u"mandate"_s).isEmpty());
}

TEST(FindingsRules, StageKeysFirstThenTheRestSorted)
{
    // 300 characters is well past the 140 a labelled value may hold, so this one becomes a
    // narrative, while the five letters of zz_note stay a label with its value.
    const QString long300(300, u'x');
    QJsonObject f = obj(R"({"zz_note":"short","recent_changes":["a","b"]})");
    f.insert(u"description"_s, long300);
    const QList<FindingsItem> items = findingsItems(f, u"mandate"_s);
    EXPECT_EQ(keysOf(items), (QStringList{u"description"_s, u"recent_changes"_s, u"zz_note"_s}));
    EXPECT_EQ(items[0].shape, Shape::narrative);
    EXPECT_EQ(items[1].shape, Shape::bullets);
    EXPECT_EQ(items[2].shape, Shape::kv);

    // An unknown stage: everything sorted (code-point order: capitals first), minus the handled keys.
    const QList<FindingsItem> other = findingsItems(obj(R"({"b":1,"A":2,"pros":[{"point":"x"}],"news_read":1})"),
                                                    u"unknown"_s);
    EXPECT_EQ(keysOf(other), (QStringList{u"A"_s, u"b"_s}));
}

TEST(FindingsRules, ValuationStageExample)
{
    const QJsonObject f = obj(R"({"verdict":"fair","upside_pct":12.5,
        "fair_value_range":{"bear":80,"base":100,"bull":130},"roic_pct":18,"auditor":"x"})");
    const QList<FindingsItem> items = findingsItems(f, u"valuation"_s);
    // Stops the test here on a wrong count, because the lines below index items 0 to 4 directly.
    ASSERT_EQ(items.size(), 5);
    // The first three keys come in the stage's own order. The other two follow sorted, which is
    // why auditor stands after verdict although it sorts before every other key here.
    EXPECT_EQ(keysOf(items),
              (QStringList{u"fair_value_range"_s, u"upside_pct"_s, u"verdict"_s, u"auditor"_s, u"roic_pct"_s}));
    EXPECT_EQ(items[0].shape, Shape::fairValue);
    EXPECT_EQ(items[0].bear, 80);
    EXPECT_EQ(items[0].base, 100);
    EXPECT_EQ(items[0].bull, 130);
    // This label is a fixed one: the general rule for a _pct key would give "Upside " with a
    // trailing space, as margin_pct gives "Margin ".
    EXPECT_EQ(items[1].pairs, (QList<LabelPair>{{u"Upside to base"_s, u"12.5%"_s}}));
    EXPECT_EQ(items[2].pairs, (QList<LabelPair>{{u"Verdict"_s, u"fair"_s}}));
    EXPECT_EQ(items[3].pairs, (QList<LabelPair>{{u"Auditor"_s, u"x"_s}}));
    EXPECT_EQ(items[4].pairs, (QList<LabelPair>{{u"ROIC"_s, u"18%"_s}}));

    // The same range under a stage that does not list it, and pros under moat: hidden.
    EXPECT_TRUE(findingsItems(obj(R"({"fair_value_range":{"bear":80,"base":100,"bull":130}})"), u"financials"_s).isEmpty());
    EXPECT_TRUE(findingsItems(obj(R"({"pros":[{"point":"x"}]})"), u"moat"_s).isEmpty());
}

TEST(FindingsRules, ClassificationTable)
{
    struct Case
    {
        const char *key;
        const char *json; // the value, wrapped as {"v": …}
        // An empty optional means the value must produce no item at all, not an item of some
        // default shape.
        std::optional<Shape> shape;
    };
    // Key and value type decide together. A five_forces object needs a recognised force, yet plain
    // text under that key falls back to a labelled value. The range needs all three numbers, so a
    // bull of "3" as text drops it. A list mixing texts with objects or numbers gives nothing, and
    // a lone object becomes rows under top_risks but nothing under an unlisted key.
    const Case cases[] = {
        {"five_forces", R"({"v":{"rivalry":3.5}})", Shape::forces},
        {"five_forces", R"({"v":{"note":"x"}})", std::nullopt},
        {"five_forces", R"({"v":"strong"})", Shape::kv},
        {"fair_value_range", R"({"v":{"bear":1,"base":2}})", std::nullopt},
        {"fair_value_range", R"({"v":{"bear":1,"base":2,"bull":"3"}})", std::nullopt},
        {"top_risks", R"({"v":["a","b"]})", Shape::bullets},
        {"top_risks", R"({"v":[]})", std::nullopt},
        {"top_risks", R"({"v":{"risk":"x"}})", Shape::structRows},
        {"top_risks", R"({"v":[{"risk":"x"},"y"]})", std::nullopt},
        {"competitors", R"({"v":[{"name":"x"}]})", std::nullopt},
        {"anything", R"({"v":null})", std::nullopt},
        {"anything", R"({"v":{"a":1}})", std::nullopt},
        {"anything", R"({"v":["a",1]})", std::nullopt},
        {"anything", R"({"v":true})", Shape::metrics},
        {"anything", R"({"v":-3})", Shape::metrics},
    };
    for (const Case &c : cases) {
        const auto item = findingsItem(QString::fromUtf8(c.key), obj(c.json).value(u"v"_s));
        EXPECT_EQ(item.has_value(), c.shape.has_value()) << c.key << " " << c.json;
        // Reads the shape only when both sides have one; a mismatch in presence was already
        // reported by the check above.
        if (item && c.shape) {
            EXPECT_EQ(item->shape, *c.shape) << c.key << " " << c.json;
        }
    }
}

TEST(FindingsRules, ForcesInFixedOrderWithLevels)
{
    const auto item = findingsItem(u"five_forces"_s, obj(R"({"v":{"buyer_power":"high","note":"x","rivalry":3.5}})")
                                                         .value(u"v"_s));
    ASSERT_TRUE(item);
    // Rivalry leads although buyer_power is first both in the JSON and alphabetically, so the
    // order comes from the rules and not from the object. The note is no force and is left out.
    EXPECT_EQ(item->pairs, (QList<LabelPair>{{u"Rivalry"_s, u"Moderate (3)"_s}, {u"Buyer Power"_s, u"High"_s}}));

    // Below 2 reads Weak, from 2 to just under 4 Moderate, from 4 Strong. The number in brackets
    // is cut toward zero, not rounded: 3.99 shows 3, and -0.5 shows 0 where rounding down would
    // show -1. A rating given as text is recased word by word, and true counts as 1.
    const std::pair<QJsonValue, QString> levels[] = {
        {1.99, u"Weak (1)"_s},  {2.0, u"Moderate (2)"_s}, {3.99, u"Moderate (3)"_s}, {4.0, u"Strong (4)"_s},
        {-0.5, u"Weak (0)"_s},  {3.7, u"Moderate (3)"_s}, {u"very HIGH"_s, u"Very High"_s},
        {QJsonValue(true), u"Weak (1)"_s}, {QJsonValue(QJsonValue::Null), u"null"_s},
    };
    for (const auto &[value, text] : levels)
        EXPECT_EQ(forceLevelText(value), text) << text.toStdString();
    // Past the whole-number range a rating still reads, without failing.
    EXPECT_TRUE(forceLevelText(1e300).startsWith(u"Strong ("_s));
}

TEST(FindingsRules, TextLengthCountsGraphemes)
{
    // The limit is inclusive: 140 characters still fit beside a label, and the 141st turns the
    // text into a paragraph.
    const QString at140(140, u'a');
    const QString at141(141, u'a');
    EXPECT_EQ(findingsItem(u"k"_s, at140)->shape, Shape::kv);
    EXPECT_EQ(findingsItem(u"k"_s, at141)->shape, Shape::narrative);
    // 140 flags of two code points each (a regional-indicator pair per flag) are 140 characters, not 560 units.
    QString flags;
    for (int i = 0; i < 140; ++i)
        flags += u"🇮🇳"_s;
    EXPECT_EQ(findingsItem(u"k"_s, flags)->shape, Shape::kv);
    EXPECT_EQ(findingsItem(u"k"_s, flags + u"🇮🇳"_s)->shape, Shape::narrative);
    // Combining accents: e + U+0301 is one character.
    QString accents;
    // These are 280 UTF-16 units, so counting with QString::size() would wrongly make the text a
    // narrative.
    for (int i = 0; i < 140; ++i)
        accents += u"e\u0301"_s;
    EXPECT_EQ(findingsItem(u"k"_s, accents)->shape, Shape::kv);
    EXPECT_EQ(graphemeCount(accents), 140);
}

TEST(FindingsRules, Labels)
{
    // Generally underscores become spaces, each word is capitalised with the rest lowered, and a
    // pct ending is removed but leaves its space, hence "Margin ". Some keys have fixed labels
    // instead: roic_pct gives "ROIC" while roe follows the general rule and gives "Roe".
    const std::pair<const char *, const char *> cases[] = {
        {"roic_pct", "ROIC"},          {"key_products", "Key products"}, {"key_products_note", "Key products"},
        {"buyer_power", "Buyer Power"}, {"margin_pct", "Margin "},        {"free_cash_flow_pct", "Free Cash Flow "},
        {"roe", "Roe"},                 {"verdict", "Verdict"},           {"price_raise_5pct", "5% price raise test"},
        {"HIGH_value", "High Value"},
    };
    for (const auto &[key, label] : cases)
        EXPECT_EQ(findingsLabel(QString::fromUtf8(key)), QString::fromUtf8(label)) << key;
}

TEST(FindingsRules, MetricTexts)
{
    struct Case
    {
        const char *key;
        double value;
        const char *text;
    };
    // A magnitude of 1,000 or more is shown whole with thousands separators, so -1000 is grouped
    // and 999.99 is not. Smaller values keep six significant digits, turning 41.234567 into
    // 41.2346. The percent sign needs a key ending in _pct; price_raise_5pct ends in 5pct and gets
    // none.
    const Case cases[] = {
        {"roic_pct", 18.25, "18.25%"},        {"price_raise_5pct", 3, "3"},   {"gross_margin_pct", 41.234567, "41.2346%"},
        {"tam", 125000, "125,000"},           {"debt_to_equity", -1000, "-1,000"}, {"x", 999.99, "999.99"},
        {"x", 0.5, "0.5"},                    {"x", 0.00001, "1e-05"},        {"x", 1000, "1,000"},
        {"x", 1234.5, "1,234"},               {"x_pct", 1500.4, "1,500%"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(metricValueText(QString::fromUtf8(c.key), c.value), QString::fromUtf8(c.text)) << c.key << c.value;
}

TEST(FindingsRules, StructuredRowParts)
{
    const QJsonObject row = obj(R"({"name":"Segment A","growth_pct":8,"revenue_share_pct":42.26,"note":"steady",
        "alias":"Segment A","drivers":"short","tags":["x"]})");
    EXPECT_EQ(structRowTitle(row), u"Segment A"_s);
    // Percentages in a row take exactly one decimal, so 8 gives 8.0% and 42.26 gives 42.3%. The
    // labels keep their trailing space, which is why the canvas test expects two spaces in "Growth
    // 8.0%".
    EXPECT_EQ(structRowFigures(row), (QList<LabelPair>{{u"Growth "_s, u"8.0%"_s}, {u"Revenue Share "_s, u"42.3%"_s}}));
    // Only the note remains: name is the title, alias repeats the title's text, and a short
    // drivers text appears in neither the short nor the long fields.
    EXPECT_EQ(structRowShortFields(row), (QList<LabelPair>{{u"Note"_s, u"steady"_s}}));
    EXPECT_TRUE(structRowLongFields(row).isEmpty());

    // The risk text becomes the title and so is missing from the fields below. Insertion order
    // doesn't matter, since QJsonObject keeps its keys sorted.
    QJsonObject lengths;
    lengths.insert(u"risk"_s, u"t"_s);
    lengths.insert(u"a160"_s, QString(160, u'a'));
    lengths.insert(u"b159"_s, QString(159, u'b'));
    lengths.insert(u"drivers"_s, QString(170, u'd'));
    lengths.insert(u"big"_s, 1234567);
    lengths.insert(u"half"_s, 0.5);
    // A text of 160 characters already counts as long, so 159 is the longest short field.
    EXPECT_EQ(structRowShortFields(lengths), (QList<LabelPair>{{u"B159"_s, QString(159, u'b')}}));
    EXPECT_EQ(structRowLongFields(lengths),
              (QList<LabelPair>{{u"A160"_s, QString(160, u'a')}, {u"Drivers"_s, QString(170, u'd')}}));
    // Row figures without _pct use six significant digits and no grouping, unlike metricValueText,
    // which would show the same number as 1,234,567.
    EXPECT_EQ(structRowFigures(lengths), (QList<LabelPair>{{u"Big"_s, u"1.23457e+06"_s}, {u"Half"_s, u"0.5"_s}}));

    // No title key: another text field titles the row; no text at all: no title.
    EXPECT_EQ(structRowTitle(obj(R"({"a":1,"label":"x"})")), u"x"_s);
    EXPECT_FALSE(structRowTitle(obj(R"({"a":1})")));
    // A title key that is present but empty still wins: the result holds an empty string, rather
    // than falling back to segment or being no title.
    EXPECT_EQ(structRowTitle(obj(R"({"name":"","segment":"s"})")), QString());

    // A single object counts as a list of one row, so callers can loop over the result either way;
    // plain text gives no rows.
    EXPECT_EQ(structRowsOf(obj(R"({"v":{"a":1}})").value(u"v"_s)).size(), 1);
    EXPECT_EQ(structRowsOf(obj(R"({"v":[{"a":1},{"b":2}]})").value(u"v"_s)).size(), 2);
    EXPECT_TRUE(structRowsOf(obj(R"({"v":"x"})").value(u"v"_s)).isEmpty());
}

} // namespace
} // namespace quorvanta
