/*
 * Decodes small JSON bodies into records declared here and compares either the fields or the text
 * of the error. A record's static fromJson reads its keys through JsonReader, so Sample and Inner
 * show the rules for missing, null, mistyped and fallback values. Failure cases pass through
 * failureOf, which reduces a decode to one string for comparison. Further tests cover exact 64-bit
 * integers, the lenient AnyDecodable, and the writer, which drops absent optionals and refuses
 * numbers JSON cannot hold.
 */
#include <model/AnyDecodable.h>
#include <model/JsonReader.h>
#include <model/JsonWriter.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace quorvanta;

namespace {

// Its single required key lets an error arise below a list element, so paths such as items.0 can
// be checked.
struct Inner
{
    QString name;
    static Inner fromJson(const JsonReader &r) { return {r.object().required<QString>(QLatin1StringView("name"))}; }
};

// A record exercising each kind of read.
struct Sample
{
    QString id;
    qint64 count = 0;
    double price = 0;
    bool live = false;
    std::optional<QString> note;
    QList<Inner> items;
    QMap<QString, double> caps;
    // With "ok":"yes" the wrong type is swallowed and true is read, whereas the plain boolean
    // "live" given 1 fails the whole decode.
    bool ok = true;      // guarded
    QString label;       // alias: "label", then "title" (non-empty text)

    static Sample fromJson(const JsonReader &r)
    {
        // Fails before any key is looked up when the value is not an object, so a root of [1,2]
        // reports the root and not a missing id.
        const auto o = r.object();
        Sample s;
        s.id = o.required<QString>(QLatin1StringView("id"));
        s.count = o.required<qint64>(QLatin1StringView("count"));
        s.price = o.value<double>(QLatin1StringView("price"), 0.0);
        s.live = o.value<bool>(QLatin1StringView("live"), false);
        s.note = o.optional<QString>(QLatin1StringView("note"));
        s.items = o.value<QList<Inner>>(QLatin1StringView("items"), {});
        s.caps = o.value<QMap<QString, double>>(QLatin1StringView("caps"), {});
        s.ok = o.guarded<bool>(QLatin1StringView("ok"), true);
        // The last argument makes an empty text count as no answer, so label "" with title "T"
        // gives "T". A wrong type does not fall through: label 4 is an error even though title
        // could still be tried.
        s.label = o.firstOf<QString>({QLatin1StringView("label"), QLatin1StringView("title")}, true).value_or(QString());
        return s;
    }
};

// A body that decodes yields a marker instead of an error text, so a case that unexpectedly
// succeeds shows up as a plain mismatch and error() is not called on a success.
QString failureOf(const char *json)
{
    const auto result = decodeJson<Sample>(QByteArray(json));
    if (result)
        return QStringLiteral("<decoded>");
    return result.error().describe();
}

} // namespace

TEST(JsonReader, ReadsEveryKindOfField)
{
    // 3.0 is accepted as an integer because it has no fraction, 5 is accepted as a real, a null
    // optional reads as absent, and the unread key "extra" does no harm.
    const auto s = decodeJson<Sample>(R"({"id":"a","count":3.0,"price":5,"live":true,"note":null,
        "items":[{"name":"x"}],"caps":{"m":1.5},"ok":"yes","label":"","title":"T","extra":[1,2]})");
    ASSERT_TRUE(s.has_value()) << s.error().describe().toStdString();
    EXPECT_EQ(s->id, "a");
    EXPECT_EQ(s->count, 3);
    EXPECT_DOUBLE_EQ(s->price, 5.0);
    EXPECT_TRUE(s->live);
    EXPECT_FALSE(s->note.has_value());
    ASSERT_EQ(s->items.size(), 1);
    EXPECT_EQ(s->items[0].name, "x");
    EXPECT_DOUBLE_EQ(s->caps.value("m"), 1.5);
    EXPECT_TRUE(s->ok) << "a guarded field of the wrong type reads its default";
    EXPECT_EQ(s->label, "T") << "an empty alias text moves on to the next key";
}

struct FailureCase
{
    // Becomes the suffix of the generated test's name, so it must be unique in the table and use
    // only letters, digits and underscores.
    const char *name;
    const char *json;
    const char *expected;
};

class JsonReaderFailure : public testing::TestWithParam<FailureCase>
{
};

TEST_P(JsonReaderFailure, DescribesWhereAndWhy)
{
    EXPECT_EQ(failureOf(GetParam().json).toStdString(), GetParam().expected);
}

// A missing key is reported with its parent ("under items.0"), while a bad value is reported by
// its own full path ("items.1"), with list positions counted from zero. 1e19 is a whole number but
// exceeds the 64-bit maximum of about 9.22e18, so it gets the same message as 3.5.
INSTANTIATE_TEST_SUITE_P(
    Table, JsonReaderFailure,
    testing::Values(
        FailureCase{"missing_top", R"({"count":1})", "missing key id"},
        FailureCase{"missing_nested", R"({"id":"a","count":1,"items":[{"nom":"x"}]})", "missing key name under items.0"},
        FailureCase{"null_required", R"({"id":null,"count":1})", "id was null, expected a string"},
        FailureCase{"text_given_number", R"({"id":7,"count":1})", "id is not a string"},
        FailureCase{"integer_with_fraction", R"({"id":"a","count":3.5})", "count is not an integer"},
        FailureCase{"integer_as_text", R"({"id":"a","count":"3"})", "count is not an integer"},
        FailureCase{"integer_as_bool", R"({"id":"a","count":true})", "count is not an integer"},
        FailureCase{"integer_beyond_64_bits", R"({"id":"a","count":1e19})", "count is not an integer"},
        FailureCase{"integer_huge", R"({"id":"a","count":1e300})", "count is not an integer"},
        FailureCase{"real_as_text", R"({"id":"a","count":1,"price":"5"})", "price is not a number"},
        FailureCase{"bool_as_number", R"({"id":"a","count":1,"live":1})", "live is not a boolean"},
        FailureCase{"optional_wrong_type", R"({"id":"a","count":1,"note":3})", "note is not a string"},
        FailureCase{"list_element_not_object", R"({"id":"a","count":1,"items":[{"name":"x"},5]})", "items.1 is not an object"},
        FailureCase{"list_element_null", R"({"id":"a","count":1,"items":[null]})", "items.0 was null, expected an object"},
        FailureCase{"map_member_wrong", R"({"id":"a","count":1,"caps":{"m":"x"}})", "caps.m is not a number"},
        FailureCase{"root_is_list", R"([1,2])", "(root) is not an object"},
        FailureCase{"alias_wrong_type", R"({"id":"a","count":1,"label":4})", "label is not a string"}),
    [](const auto &info) { return std::string(info.param.name); });

// A reply of hundreds of kilobytes: every value arrives whole, and a failure deep inside still names its place.
TEST(JsonReader, ALargeReplyReadsWholeAndItsFailuresNameTheirPlace)
{
    constexpr int kItems = 6000;
    QByteArray body = R"({"id":"large","count":6000,"items":[)";
    // The unread "spark" list adds bulk and must be skipped in each element; the body comes to
    // about 239,000 bytes, well over the floor asserted below.
    for (int i = 0; i < kItems; ++i)
        body += (i ? "," : "") + QByteArray(R"({"name":"holding-)") + QByteArray::number(i) + R"(","spark":[1,2,3]})";
    body += R"(],"caps":{"m":2.5}})";
    ASSERT_GE(body.size(), 128 * 1024);

    const auto s = decodeJson<Sample>(body);
    ASSERT_TRUE(s.has_value()) << s.error().describe().toStdString();
    ASSERT_EQ(s->items.size(), kItems);
    for (int i = 0; i < kItems; ++i)
        ASSERT_EQ(s->items[i].name, QStringLiteral("holding-%1").arg(i));
    EXPECT_DOUBLE_EQ(s->caps.value("m"), 2.5);

    QByteArray broken = body;
    // Breaks the last element, so the reader has to get through 5999 good ones and still report
    // the right index.
    broken.replace(R"("name":"holding-5999")", R"("name":5999)");
    EXPECT_EQ(decodeJson<Sample>(broken).error().describe().toStdString(), "items.5999.name is not a string");
}

TEST(JsonReader, NotJsonIsMalformedAtTheRoot)
{
    for (const char *body : {"", "<html>", "{\"id\":"}) {
        const QString text = failureOf(body);
        // Only the prefix is fixed; the detail after the colon may differ between the three
        // bodies.
        EXPECT_TRUE(text.startsWith("(root) is malformed: ")) << body << " -> " << text.toStdString();
    }
}

TEST(JsonReader, ExactIntegersAcrossTheRange)
{
    const auto read = [](const QJsonValue &v) { return jsonExactInteger(v); };
    // This is 2^53 + 1, which a double cannot hold; a read that went through double would give
    // 9007199254740992.
    EXPECT_EQ(read(QJsonValue(qint64(9007199254740993))), qint64(9007199254740993));
    EXPECT_EQ(read(QJsonValue(-3.0)), -3);
    EXPECT_EQ(read(QJsonValue(std::numeric_limits<double>::quiet_NaN())), std::nullopt);
    // 2^63 is one past the largest qint64 and must be refused, while -2^63 on the next line is
    // exactly the smallest and must be kept.
    EXPECT_EQ(read(QJsonValue(9223372036854775808.0)), std::nullopt);
    EXPECT_EQ(read(QJsonValue(-9223372036854775808.0)), std::numeric_limits<qint64>::min());
    EXPECT_EQ(read(QJsonValue(QStringLiteral("3"))), std::nullopt);
}

TEST(AnyDecodable, ReadsTextOrTruncatedNumberAndNeverFails)
{
    struct Row { const char *json; std::optional<QString> text; std::optional<qint64> integer; };
    // Numbers are cut toward zero, so -7.9 gives -7 and not -8. A number outside the 64-bit range,
    // like a boolean, null, list or object, leaves both readings empty instead of failing.
    const Row rows[] = {
        {R"(["abc"])", QStringLiteral("abc"), std::nullopt},
        {"[7]", std::nullopt, 7},
        {"[7.9]", std::nullopt, 7},
        {"[-7.9]", std::nullopt, -7},
        {"[true]", std::nullopt, std::nullopt},
        {"[null]", std::nullopt, std::nullopt},
        {"[[1]]", std::nullopt, std::nullopt},
        {"[{}]", std::nullopt, std::nullopt},
        {"[1e300]", std::nullopt, std::nullopt},
    };
    for (const Row &row : rows) {
        const auto value = parseJsonBody(row.json);
        ASSERT_TRUE(value.has_value());
        const JsonPath root;
        const AnyDecodable any = AnyDecodable::fromJson(JsonReader(value->toArray().at(0), root));
        EXPECT_EQ(any.stringValue, row.text) << row.json;
        EXPECT_EQ(any.intValue, row.integer) << row.json;
    }
}

namespace {
struct Body
{
    QString text;
    std::optional<qint64> limit;
    double weight = 0;
    std::optional<Inner> inner;
    void toJson(JsonObjectWriter &w) const
    {
        w.put(QLatin1StringView("text"), text);
        w.put(QLatin1StringView("limit"), limit);
        w.put(QLatin1StringView("weight"), weight);
    }
};
} // namespace

TEST(JsonWriter, LeavesOutAbsentOptionalsAndRefusesNonFiniteNumbers)
{
    Body body{QString(), std::nullopt, 0.5, std::nullopt};
    auto json = encodeJson(body);
    ASSERT_TRUE(json.has_value());
    EXPECT_EQ(*json, R"({"text":"","weight":0.5})");

    body.limit = 0;
    // A limit of 0 is present and gets written, unlike nullopt above. The keys come out in
    // alphabetical order, not in the order of the put calls.
    EXPECT_EQ(*encodeJson(body), R"({"limit":0,"text":"","weight":0.5})");

    // JSON has no notation for NaN or infinity, so the encode fails and names the key instead of
    // writing a substitute.
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
        body.weight = bad;
        const auto refused = encodeJson(body);
        ASSERT_FALSE(refused.has_value());
        EXPECT_EQ(refused.error().message(), "weight is not a finite number");
    }
}
