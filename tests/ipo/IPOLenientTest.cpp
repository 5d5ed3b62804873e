/*
 * Pins down what the lenient JSON readers accept for text, numbers, booleans and integers, and
 * which values they treat as missing or as errors. Most tests feed a table of JSON snippets
 * through one reader: each snippet becomes the only member of an object, the reader runs on it,
 * and the result or the thrown error is folded into a single variant. Both the result and the
 * expectation are then turned into text and compared. The last tests cover reading under several
 * alternative keys and two text helpers.
 */
#include <ipo/IPOLenient.h>

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <cmath>
#include <variant>

using namespace quorvanta;

namespace {

using Outcome = std::variant<std::monostate /*no value*/, QString, double, bool, DecodeError>;

// Reads the key "v" of a one-member object written as JSON text.
template<class Read>
Outcome readValue(const char *valueJson, Read read)
{
    const QByteArray doc = QByteArray("{\"v\":") + valueJson + "}";
    const QJsonObject object = QJsonDocument::fromJson(doc).object();
    // A snippet with a typing mistake would parse to an empty object, and the reader would report
    // no value. This check keeps such a row from passing as a missing value.
    EXPECT_TRUE(object.contains(QStringLiteral("v"))) << doc.constData();
    const JsonPath root;
    // The extra path level makes errors read "row.v", which shows that the reader puts the
    // enclosing path before the key. The root needs a name of its own because inner is given its
    // address.
    const JsonPath inner(&root, QLatin1StringView("row"));
    const JsonObjectReader reader(object, inner);
    try {
        const auto value = read(reader);
        if (!value)
            return std::monostate{};
        return *value;
    } catch (const DecodeFailure &failure) {
        return failure.error;
    }
}

// Tags each kind of outcome so that equal-looking values stay apart: the text 42 gives text "42"
// with quotes, the number gives number 42. Seventeen significant digits are enough to tell any two
// different doubles apart.
QString describe(const Outcome &o)
{
    if (std::holds_alternative<std::monostate>(o))
        return QStringLiteral("<none>");
    if (auto s = std::get_if<QString>(&o))
        return QStringLiteral("text \"") + *s + QLatin1Char('"');
    if (auto d = std::get_if<double>(&o))
        return QStringLiteral("number ") + QString::number(*d, 'g', 17);
    if (auto b = std::get_if<bool>(&o))
        return *b ? QStringLiteral("true") : QStringLiteral("false");
    // The other four alternatives have been ruled out above, so this get cannot throw.
    const auto &e = std::get<DecodeError>(o);
    return QStringLiteral("error ") + e.describe() + QStringLiteral(" / ") + e.description;
}

struct Case
{
    const char *json;
    Outcome expected;
};

// The path and the expected type make up the message, here "row.v is not a string", and the last
// text is compared as well. A reader that fails with the wrong wording therefore fails its row.
const DecodeError kStringError{DecodeError::Kind::WrongType, QStringLiteral("row.v"), {}, QStringLiteral("a string"),
                               QStringLiteral("Expected a string or numeric scalar")};
const DecodeError kNumberError{DecodeError::Kind::WrongType, QStringLiteral("row.v"), {}, QStringLiteral("a number"),
                               QStringLiteral("Expected a number or numeric string")};
const DecodeError kBoolError{DecodeError::Kind::WrongType, QStringLiteral("row.v"), {}, QStringLiteral("a boolean"),
                             QStringLiteral("Expected a boolean scalar")};

void runTable(const std::vector<Case> &cases, auto read)
{
    // The check does not stop the loop, so one run reports every failing row along with its input.
    for (const Case &c : cases) {
        const Outcome got = readValue(c.json, read);
        EXPECT_EQ(describe(got), describe(c.expected)) << "input " << c.json;
    }
}

} // namespace

TEST(IPOLenient, StringReaderTakesTextAndNumbersOnly)
{
    // Null is no value, but empty or blank text is a value and keeps its blanks. Whole numbers
    // lose their fraction, so 42.0 gives "42". The long integer is 2^53 + 1, which a double cannot
    // hold, so it has to reach the text without passing through one.
    runTable(
        {
            {"null", std::monostate{}},
            {"\"\"", QString()},
            {"\"   \"", QStringLiteral("   ")},
            {"\" x \"", QStringLiteral(" x ")},
            {"42", QStringLiteral("42")},
            {"42.0", QStringLiteral("42")},
            {"-3", QStringLiteral("-3")},
            {"0.5", QStringLiteral("0.5")},
            {"2.5", QStringLiteral("2.5")},
            {"9007199254740993", QStringLiteral("9007199254740993")},
            {"true", kStringError},
            {"[1]", kStringError},
            {"{}", kStringError},
        },
        [](const JsonObjectReader &o) { return lenientString(o, QLatin1StringView("v")); });
}

TEST(IPOLenient, NumberReaderCleansRupeesSeparatorsAndPlaceholders)
{
    // Outer blanks, the rupee sign and commas are removed before parsing, wherever the commas
    // stand: "44,00,00,000" becomes 440000000. Placeholder words and dashes mean no value, whereas
    // empty or blank text is an error. Units, inner blanks and an embedded null character are
    // errors too, so "12 34" is not read as 1234.
    runTable(
        {
            {"null", std::monostate{}},
            {"12", 12.0},
            {"-0.25", -0.25},
            {"\"\\u20b9 1,234.50\"", 1234.5},
            {"\"44,00,00,000\"", 440000000.0},
            {"\" N/A \"", std::monostate{}},
            {"\"Not Available\"", std::monostate{}},
            {"\"Unknown\"", std::monostate{}},
            {"\"na\"", std::monostate{}},
            {"\"\\u2014\"", std::monostate{}},
            {"\"-\"", std::monostate{}},
            {"\"1e3\"", 1000.0},
            {"\"+7\"", 7.0},
            {"\"0x10\"", 16.0},
            {"\"\\n 3.5\\t\"", 3.5},
            {"\"\"", kNumberError},
            {"\"   \"", kNumberError},
            {"\"12%\"", kNumberError},
            {"\"1,234.50 Cr\"", kNumberError},
            {"\"12 34\"", kNumberError},
            {"\"1\\u00002\"", kNumberError},
            {"false", kNumberError},
            {"[]", kNumberError},
            {"{}", kNumberError},
        },
        [](const JsonObjectReader &o) { return lenientNumber(o, QLatin1StringView("v")); });
}

TEST(IPOLenient, NumberReaderKeepsTheCaseOfTheParsedText)
{
    // The placeholder test uses a lowercased copy; the parse uses the text as sent.
    const Outcome inf = readValue("\"INF\"", [](const JsonObjectReader &o) { return lenientNumber(o, QLatin1StringView("v")); });
    ASSERT_TRUE(std::holds_alternative<double>(inf));
    EXPECT_TRUE(std::isinf(std::get<double>(inf)));
}

TEST(IPOLenient, BoolReaderTakesWordsAndIntegers)
{
    // Words match in any letter case but are not trimmed, unlike numeric text, so " true" fails.
    // Any whole number other than zero is true, and 1.0 counts as whole; 0.5 and 1e300 are errors.
    runTable(
        {
            {"null", std::monostate{}},
            {"true", true},
            {"false", false},
            {"2", true},
            {"-1", true},
            {"0", false},
            {"1.0", true},
            {"\"Yes\"", true},
            {"\"VERIFIED\"", true},
            {"\"1\"", true},
            {"\"UNVERIFIED\"", false},
            {"\"no\"", false},
            {"\"0\"", false},
            {"\" true\"", kBoolError},
            {"\"maybe\"", kBoolError},
            {"\"\"", kBoolError},
            {"0.5", kBoolError},
            {"1e300", kBoolError},
            {"[]", kBoolError},
            {"{}", kBoolError},
        },
        [](const JsonObjectReader &o) { return lenientBool(o, QLatin1StringView("v")); });
}

TEST(IPOLenient, IntegerReadTruncatesTowardZero)
{
    auto integer = [](const char *json) -> QString {
        const Outcome o = readValue(json, [](const JsonObjectReader &r) {
            const auto v = lenientInteger(r, QLatin1StringView("v"));
            // Outcome has no integer alternative, so the value is passed on as a double.
            return v ? std::optional<double>(double(*v)) : std::nullopt;
        });
        return describe(o);
    };
    EXPECT_EQ(integer("\"12\""), QStringLiteral("number 12"));
    EXPECT_EQ(integer("12.9"), QStringLiteral("number 12"));
    // Rounding down would give -3 here.
    EXPECT_EQ(integer("-2.7"), QStringLiteral("number -2"));
    EXPECT_EQ(integer("\"1,200\""), QStringLiteral("number 1200"));
    EXPECT_EQ(integer("\"n/a\""), QStringLiteral("<none>"));
    // Beyond the 64-bit range, infinite or not a number: no value rather than a wrapped integer.
    EXPECT_EQ(integer("1e300"), QStringLiteral("<none>"));
    EXPECT_EQ(integer("\"inf\""), QStringLiteral("<none>"));
    EXPECT_EQ(integer("\"nan\""), QStringLiteral("<none>"));
    // The error is the number reader's own, so a boolean is reported as "not a number" and not as
    // a bad integer.
    EXPECT_EQ(integer("true"), describe(kNumberError));
}

TEST(IPOLenient, AliasesStopAtTheFirstValueAndFailOnTheFirstError)
{
    auto read = [](const char *json) -> QString {
        const QJsonObject object = QJsonDocument::fromJson(json).object();
        const JsonPath root;
        const JsonObjectReader reader(object, root);
        try {
            const auto v = lenientString(reader, {QLatin1StringView("a"), QLatin1StringView("b")});
            return v ? QStringLiteral("text ") + *v : QStringLiteral("<none>");
        } catch (const DecodeFailure &f) {
            return f.error.describe();
        }
    };
    // Empty text counts as an answer and stops the search; only a null or absent key passes the
    // read on to the next one.
    EXPECT_EQ(read(R"({"a": "", "b": "x"})"), QStringLiteral("text "));
    EXPECT_EQ(read(R"({"a": null, "b": "x"})"), QStringLiteral("text x"));
    EXPECT_EQ(read(R"({"b": 7})"), QStringLiteral("text 7"));
    EXPECT_EQ(read(R"({})"), QStringLiteral("<none>"));
    // An error under the first key ends the read even though the second would answer.
    EXPECT_EQ(read(R"({"a": true, "b": "x"})"), QStringLiteral("a is not a string"));
    // A later key is not read once an earlier one answered, so its error never surfaces.
    EXPECT_EQ(read(R"({"a": "x", "b": true})"), QStringLiteral("text x"));
}

TEST(IPOLenient, HelperTexts)
{
    EXPECT_EQ(splitExchangeSegment(QStringLiteral("NSE, BSE")), QStringList({"NSE", "BSE"}));
    // Empty pieces are dropped before trimming, which is why the doubled and outer commas leave
    // nothing behind.
    EXPECT_EQ(splitExchangeSegment(QStringLiteral(",NSE,,\tBSE\t,")), QStringList({"NSE", "BSE"}));
    // A piece of blanks survives the split and trims to an empty entry; line breaks are kept.
    EXPECT_EQ(splitExchangeSegment(QStringLiteral("NSE,  ,\nBSE")), QStringList({"NSE", "", "\nBSE"}));
    EXPECT_EQ(capitalisedWords(QStringLiteral("one time GAIN")), QStringLiteral("One Time Gain"));
}
