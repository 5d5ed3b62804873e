// The chat page's rules: the context meter's fill, text, colour and tag (including estimates that are not
// numbers or do not fit an integer), what the composer sends, what Retry resends and which concerns show.

#include <pages/chat/ChatRules.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace quorvanta;
using namespace quorvanta::ChatRules;

namespace {

// Checks the chat page's rule functions against literal expected values, with no window, core or
// fixture. Most tests walk a table of cases in a loop, so one set of assertions covers the
// ordinary rows and the edge rows alike. The helper here turns plain numbers and flags into the
// ContextHealth that the fill, tone and tag rules read, with both flags off unless a test sets
// them. The tests share only this helper and two constants, so they can run in any order.
ContextHealth context(double estimate, qint64 budget, bool compacted = false, bool hardCapped = false)
{
    ContextHealth c;
    c.totalEstimate = estimate;
    c.softBudget = budget;
    c.compacted = compacted;
    c.hardCapped = hardCapped;
    return c;
}

// NaN compares unequal even to itself, so the rows that feed it in expect an absent fill or an
// ordinary number, never NaN back.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

} // namespace

TEST(ChatRules, ContextFillAndTokenTextCoverEveryEstimate)
{
    // An empty fill differs from 0.0: a budget of 0 gives no fill at all, while an estimate of 0
    // against 8000 gives a fill of 0.0.
    struct Case
    {
        double estimate;
        qint64 budget;
        std::optional<double> fill;
        QString text;
    };
    // Fill and text are judged apart. For 6000.9 of 8000 the fill keeps the fraction, 0.7501125,
    // while the text cuts it to 6000. For 1e30 the fill is still 1.0 though the text shows a dash.
    // 9.2e18 lies just under the signed 64-bit limit of about 9.22e18, so its digits are printed.
    const Case cases[] = {
        {6000.9, 8000, 6000.9 / 8000, QStringLiteral("6000/8000 tok")},
        {4000, 8000, 0.5, QStringLiteral("4000/8000 tok")},
        {12000, 8000, 1.0, QStringLiteral("12000/8000 tok")},      // above the budget: full, never beyond
        {0, 8000, 0.0, QStringLiteral("0/8000 tok")},
        {500, 0, std::nullopt, QStringLiteral("500/0 tok")},        // no usable budget
        {500, -3, std::nullopt, QStringLiteral("500/-3 tok")},
        {-5.7, 8000, 0.0, QStringLiteral("-5/8000 tok")},           // cut toward zero, never a negative fill
        {kNaN, 8000, std::nullopt, QStringLiteral("—/8000 tok")},
        {kInf, 8000, std::nullopt, QStringLiteral("—/8000 tok")},
        {-kInf, 8000, std::nullopt, QStringLiteral("—/8000 tok")},
        {1e30, 8000, 1.0, QStringLiteral("—/8000 tok")},            // finite but beyond 64 bits
        {-1e30, 8000, 0.0, QStringLiteral("—/8000 tok")},
        {9.2e18, 8000, 1.0, QStringLiteral("9200000000000000000/8000 tok")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.estimate << " / " << c.budget);
        const std::optional<double> fill = contextFill(context(c.estimate, c.budget));
        // Presence has to agree before the values are compared: past this line a fill on one side
        // means a fill on the other, so both can be dereferenced. A mismatch ends the whole test,
        // not just this row.
        ASSERT_EQ(fill.has_value(), c.fill.has_value());
        if (fill) {
            EXPECT_NEAR(*fill, *c.fill, 1e-9);
        }
        EXPECT_EQ(tokenText(c.estimate, c.budget), c.text);
    }
}

TEST(ChatRules, ContextFillIsNoneWithoutAStateOrAReport)
{
    // The optional type is spelled out because contextFill also takes a bare ContextHealth. No
    // state and a state without a context both give no fill.
    EXPECT_FALSE(contextFill(std::optional<StatePayload>()).has_value());
    StatePayload state;
    EXPECT_FALSE(contextFill(std::optional<StatePayload>(state)).has_value());
    state.context = context(4000, 8000);
    // An empty optional never equals 0.5, so this one comparison checks both presence and value.
    EXPECT_EQ(contextFill(std::optional<StatePayload>(state)), 0.5);
}

TEST(ChatRules, FillWidthKeepsTheStubAndStaysInsideTheBar)
{
    struct Case
    {
        double bar;
        std::optional<double> fill;
        double width;
    };
    // The stub is a minimum and the bar a maximum, and the bar wins: 0.01 of 200 would be 2 and is
    // raised to 4, but a bar of 3 gives 3. A finite 7.0 is cut to the full 200, whereas infinity
    // counts as no fill and gets the stub.
    const Case cases[] = {
        {200, std::nullopt, 4},   // no fill: the 4-point stub
        {200, 0.0, 4},
        {200, 0.01, 4},
        {200, 0.75, 150},
        {200, 1.0, 200},
        {200, 7.0, 200},          // never past the bar
        {200, kNaN, 4},           // never a NaN width
        {200, kInf, 4},
        {200, -2.0, 4},
        {3, 0.5, 3},              // a bar narrower than the stub
        {0, 0.5, 0},
    };
    for (const Case &c : cases) {
        // The -99 only labels a missing fill in the failure message; fillWidth still receives the
        // empty optional.
        SCOPED_TRACE(::testing::Message() << c.bar << " × " << c.fill.value_or(-99));
        EXPECT_DOUBLE_EQ(fillWidth(c.bar, c.fill), c.width);
    }
}

TEST(ChatRules, MeterToneAndTagFollowTheFlags)
{
    struct Case
    {
        bool compacted;
        bool hardCapped;
        MeterTone tone;
        QString tag;
    };
    // The hard cap outranks compaction in both colour and tag, which the last row pins by setting
    // both flags.
    const Case cases[] = {
        {false, false, MeterTone::accent, QString()},
        {true, false, MeterTone::warn, QStringLiteral("compacted")},
        {false, true, MeterTone::down, QStringLiteral("HARD CAP")},
        {true, true, MeterTone::down, QStringLiteral("HARD CAP")},
    };
    for (const Case &c : cases) {
        const ContextHealth h = context(1, 10, c.compacted, c.hardCapped);
        EXPECT_EQ(meterTone(h), c.tone);
        EXPECT_EQ(meterTag(h), c.tag);
    }
}

TEST(ChatRules, TheComposerSendsTheTrimmedDraftOnly)
{
    struct Case
    {
        QString draft;
        QString sent;
    };
    // Trimming touches the ends only: the newline inside "two\nlines" and the markdown characters
    // reach the core unchanged.
    const Case cases[] = {
        {QStringLiteral("  \n hello \n\t "), QStringLiteral("hello")},
        {QStringLiteral("   \n\n  "), QString()},
        {QString(), QString()},
        {QStringLiteral("two\nlines"), QStringLiteral("two\nlines")},
        {QStringLiteral("**bold** [link](x)"), QStringLiteral("**bold** [link](x)")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(sendableText(c.draft), c.sent);
        // Ties the two rules together, so a draft of blanks and newlines, which trims to nothing,
        // cannot be allowed to send.
        EXPECT_EQ(sendAllowed(c.draft), !c.sent.isEmpty());
    }
}

TEST(ChatRules, RetryResendsTheNewestUserTurn)
{
    auto turn = [](ChatTurn::Role role, const QString &text) {
        ChatTurn t;
        t.role = role;
        t.text = text;
        return t;
    };
    // The newest user turn is neither first nor last here. The search has to pass over the error
    // and the assistant turn after "second", even though that turn was already answered.
    const QList<ChatTurn> transcript{turn(ChatTurn::Role::user, QStringLiteral("first")),
                                     turn(ChatTurn::Role::error, QStringLiteral("failed")),
                                     turn(ChatTurn::Role::user, QStringLiteral("second")),
                                     turn(ChatTurn::Role::assistant, QStringLiteral("answer")),
                                     turn(ChatTurn::Role::error, QStringLiteral("failed again"))};
    EXPECT_EQ(retryText(transcript), QStringLiteral("second"));
    // With no user turn to resend the result is empty, whether the transcript holds other turns or
    // none.
    EXPECT_EQ(retryText({turn(ChatTurn::Role::error, QStringLiteral("only errors"))}), QString());
    EXPECT_EQ(retryText({}), QString());
}

TEST(ChatRules, ConcernsAndTypingName)
{
    const QStringList five{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
                           QStringLiteral("e")};
    // The last three survive in their original order; a shorter list comes back whole.
    EXPECT_EQ(shownConcerns(five), (QStringList{QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("e")}));
    EXPECT_EQ(shownConcerns({QStringLiteral("x")}), QStringList{QStringLiteral("x")});
    EXPECT_TRUE(shownConcerns({}).isEmpty());
    EXPECT_EQ(typingName(std::nullopt), QStringLiteral("Quorvanta is thinking"));
    EXPECT_EQ(typingName(QStringLiteral("Stale prices")), QStringLiteral("Stale prices"));
    EXPECT_EQ(busyBannerText(), QStringLiteral("The core is still finishing the previous request — retry in a moment."));
}
