// The voice panel's and the microphone button's rules, as tables: state labels and the indicator, how a data
// point reads and its freshness tag, the order of a card's arguments, how a receipt marks its outcome.

#include <pages/voice/VoicePanelRules.h>

#include <gtest/gtest.h>

using namespace quorvanta;
namespace Rules = quorvanta::VoicePanelRules;
using State = VoicePanelState;
using Freshness = VoiceDataPoint::Freshness;

// Feeds plain values to the free functions in VoicePanelRules and checks the words, colours and
// order they return, without building a widget or a session. Most cases are tables with one row
// per input, so a new state or freshness needs a row here as well. Absent input is covered next to
// ordinary input: missing parts of a data point, no freshness, an empty source and an empty
// argument map.
TEST(VoicePanelRules, StateLabelsAndTheMicrophoneIndicator)
{
    struct Case
    {
        State state;
        const char *label;
        bool active;
    };
    // The indicator is active from listening through to speaking, thinking and awaiting
    // confirmation included, and idle while connecting and after an interruption, an error or
    // closing.
    const Case cases[] = {
        {State::idle, "Idle", false},
        {State::connecting, "Connecting", false},
        {State::listening, "Listening", true},
        {State::transcribing, "Transcribing", true},
        {State::thinking, "Thinking", true},
        {State::awaitingConfirmation, "Confirmation needed", true},
        {State::speaking, "Speaking", true},
        {State::interrupted, "Interrupted", false},
        {State::error, "Error", false},
        {State::closed, "Closed", false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Rules::stateLabel(c.state), QString::fromUtf8(c.label));
        EXPECT_EQ(Rules::microphoneActive(c.state), c.active) << c.label;
        // The spoken label must follow the same split as the flag, so both are checked against one
        // column.
        EXPECT_EQ(Rules::microphoneLabel(c.state), c.active ? "Microphone active" : "Microphone idle") << c.label;
    }
}

TEST(VoicePanelRules, DataPointReadings)
{
    // Takes optionals so that a case can leave out any part with nullopt, which differs from
    // passing an empty string.
    const auto point = [](std::optional<QString> subject, std::optional<QString> field, std::optional<QString> value,
                           std::optional<QString> unit) {
        VoiceDataPoint p;
        p.subject = std::move(subject);
        p.field = std::move(field);
        p.value = std::move(value);
        p.unit = std::move(unit);
        return p;
    };
    struct Case
    {
        VoiceDataPoint point;
        QString reading;
    };
    // The four parts are joined by single spaces and a missing one leaves its space behind: with
    // only the value 7 the reading is two spaces, "7" and one more space. A missing value is the
    // exception and shows a dash. The field name is matched by exact case, so "Last_Price" is not
    // dropped as "last_price" is.
    const QList<Case> cases = {
        {point("TCS", "pe_ratio", "31.2", "x"), "TCS pe_ratio 31.2 x"},
        // A price has no label of its own: two blanks between subject and value.
        {point("TCS", "last_price", "4102.75", "INR"), "TCS  4102.75 INR"},
        {point("TCS", "last_price", std::nullopt, "INR"), "TCS  \u2014 INR"},
        {point(std::nullopt, std::nullopt, "7", std::nullopt), "  7 "},
        {point("Nifty 50", "Last_Price", "25910", std::nullopt), "Nifty 50 Last_Price 25910 "},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Rules::dataPointReading(c.point), c.reading);
}

TEST(VoicePanelRules, FreshnessTagsAndSources)
{
    struct Case
    {
        std::optional<Freshness> freshness;
        const char *tag;
        ThemeColor color;
    };
    // Only realtime gets the up colour. A point with no freshness is treated as unavailable, so
    // missing information never passes for live data.
    const Case cases[] = {
        {Freshness::realtime, "live", ThemeColor::up},
        {Freshness::delayed, "delayed", ThemeColor::caution},
        {Freshness::lastClose, "last close", ThemeColor::caution},
        {Freshness::cached, "cached", ThemeColor::caution},
        {Freshness::stale, "stale", ThemeColor::caution},
        {Freshness::unavailable, "unavailable", ThemeColor::caution},
        {std::nullopt, "unavailable", ThemeColor::caution},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Rules::freshnessTag(c.freshness), QString::fromUtf8(c.tag));
        EXPECT_EQ(Rules::freshnessColor(c.freshness), c.color) << c.tag;
    }

    VoiceDataPoint p;
    EXPECT_FALSE(Rules::dataPointSource(p));
    // The optional now holds a null string, a different case from the unset one above; both must
    // give no source.
    p.source = QString();
    EXPECT_FALSE(Rules::dataPointSource(p)) << "an empty source shows nothing";
    p.source = "NSE";
    EXPECT_EQ(Rules::dataPointSource(p), QString("NSE"));
}

TEST(VoicePanelRules, ArgumentRowsAreOrderedByCodePoints)
{
    // Keeps only the names, in the order argumentRows returns them, so the cases below compare
    // order alone.
    const auto names = [](const QMap<QString, QString> &arguments) {
        QStringList out;
        for (const auto &[name, value] : Rules::argumentRows(arguments))
            out << name;
        return out;
    };
    // Capitals come first because E is 0x45, q is 0x71 and s is 0x73; no case folding or locale
    // order is applied.
    EXPECT_EQ(names({{"symbol", "TCS"}, {"Exchange", "NSE"}, {"qty", "10"}}), (QStringList{"Exchange", "qty", "symbol"}));
    EXPECT_EQ(names({{"stage", "4"}, {"stage_name", "x"}, {"Stage", "y"}}), (QStringList{"Stage", "stage", "stage_name"}));
    // Past U+FFFF a name sorts after the private-use area, though its first UTF-16 unit is smaller.
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    const QString privateUse = QString(QChar(0xE000));
    // QMap orders its keys by UTF-16 units, where the emoji's first unit 0xD83D comes before
    // 0xE000. By code point, 0x1F600 comes after it, so handing out the map's own order would fail
    // here.
    EXPECT_EQ(names({{emoji, "a"}, {privateUse, "b"}}), (QStringList{privateUse, emoji}));
    // Names compare in their composed form: a decomposed é sorts with the composed one, before "f".
    const QString decomposed = QStringLiteral("e\u0301");
    // Composed, the name is U+00E9, which lies after f at U+0066; compared as stored, its leading
    // e at U+0065 would put it first. The row still returns the name in the decomposed spelling it
    // came with.
    EXPECT_EQ(names({{"f", "1"}, {decomposed, "2"}}), (QStringList{"f", decomposed}));
    const auto rows = Rules::argumentRows({{"subject", "TCS"}, {"stage", "4"}});
    // Stops the test on a wrong count, since at(0) below needs a row to exist.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0), (std::pair<QString, QString>{"stage", "4"}));
    EXPECT_TRUE(Rules::argumentRows({}).isEmpty());
}

TEST(VoicePanelRules, OnlyACarriedOutActionGetsAGreenCheck)
{
    using S = ActionReceipt::Status;
    // Both statuses must share the mark exactly, symbol and colour.
    for (const S status : {S::executed, S::confirmed}) {
        const Rules::ReceiptMark mark = Rules::receiptMark(status);
        EXPECT_EQ(mark.symbol, "checkmark.circle");
        EXPECT_EQ(mark.color, ThemeColor::up);
    }
    // These are checked for what they must not look like, so their own symbols may change freely,
    // but each needs a word because the mark alone does not say what happened.
    for (const S status : {S::denied, S::failed, S::stale, S::duplicate}) {
        const Rules::ReceiptMark mark = Rules::receiptMark(status);
        EXPECT_NE(mark.symbol, "checkmark.circle") << ActionReceipt::statusWord(status).toStdString();
        EXPECT_NE(mark.color, ThemeColor::up) << ActionReceipt::statusWord(status).toStdString();
        EXPECT_FALSE(mark.word.isEmpty());
    }
    // Failure is the one outcome here whose colour is fixed exactly.
    EXPECT_EQ(Rules::receiptMark(S::failed).color, ThemeColor::down);
}
