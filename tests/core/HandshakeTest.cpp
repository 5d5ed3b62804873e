/*
 * Table-driven checks of how a core's output lines become a token and a port, and of the small
 * text helpers around launching. run() feeds lines to one Handshake until the outcome is no longer
 * Pending, and the tests compare both the outcome and the fields gathered so far. The number
 * parser and the port type are tested on their own as well, because parsing accepts numbers that
 * are no valid port. The remaining tests fix the stderr summary, the error texts and the launch ID
 * format.
 */
#include "core/CoreSupervisor.h"
#include "core/Handshake.h"

#include <QRegularExpression>

#include <gmock/gmock.h>

using namespace quorvanta;

namespace {

struct HandshakeCase
{
    const char *name;
    QStringList lines;
    Handshake::Outcome outcome;
    // No value means that no token line was seen; an empty string is a token that counts.
    std::optional<QString> token;
    // Wider than a port on purpose, so that a number out of range can be kept and compared as it
    // was announced.
    std::optional<qint64> port;
};

// Feeds lines until one completes the handshake; the lines after it are never read.
std::pair<Handshake::Outcome, Handshake> run(const QStringList &lines)
{
    // A copy of the handshake is returned along with the outcome, so the fields can be checked
    // after a failure too.
    Handshake handshake;
    for (const QString &line : lines) {
        const auto outcome = handshake.feed(line);
        if (outcome != Handshake::Outcome::Pending)
            return {outcome, handshake};
    }
    return {Handshake::Outcome::Pending, handshake};
}

} // namespace

TEST(Handshake, LinesGiveTheExpectedOutcome)
{
    using O = Handshake::Outcome;
    // Nothing is judged before the ready line. That is why 70000 followed by 8123 ends as Ready,
    // and why a ready line before the token is Incomplete at once. A port line that is no number
    // clears an earlier good one: 8123 and then 80a1 leaves no port. A number out of range is kept
    // and gives PortOutOfRange instead. 4294975376 is 4294967296 + 8080, so cutting it to 32 bits
    // would pass it off as port 8080.
    const HandshakeCase cases[] = {
        {"in order", {"QUORVANTA_CONTROL_TOKEN=abc", "QUORVANTA_PORT=8123", "QUORVANTA_READY"}, O::Ready, "abc", 8123},
        {"blanks and tabs around",
         {" \tQUORVANTA_CONTROL_TOKEN=abc\t", "\u00a0QUORVANTA_PORT=8123 ", "\u3000QUORVANTA_READY\t"},
         O::Ready, "abc", 8123},
        {"carriage return on ready is no ready line",
         {"QUORVANTA_CONTROL_TOKEN=abc", "QUORVANTA_PORT=8123", "QUORVANTA_READY\r"}, O::Pending, "abc", 8123},
        {"carriage return after the port is no number",
         {"QUORVANTA_CONTROL_TOKEN=abc", "QUORVANTA_PORT=8123\r", "QUORVANTA_READY"}, O::Incomplete, "abc", {}},
        {"empty token counts", {"QUORVANTA_CONTROL_TOKEN=", "QUORVANTA_PORT=1", "QUORVANTA_READY"}, O::Ready, "", 1},
        {"plus sign", {"QUORVANTA_CONTROL_TOKEN=t", "QUORVANTA_PORT=+8123", "QUORVANTA_READY"}, O::Ready, "t", 8123},
        {"negative port", {"QUORVANTA_CONTROL_TOKEN=t", "QUORVANTA_PORT=-5", "QUORVANTA_READY"}, O::PortOutOfRange,
         "t", -5},
        {"port zero", {"QUORVANTA_CONTROL_TOKEN=t", "QUORVANTA_PORT=0", "QUORVANTA_READY"}, O::PortOutOfRange, "t", 0},
        {"highest port", {"QUORVANTA_CONTROL_TOKEN=t", "QUORVANTA_PORT=65535", "QUORVANTA_READY"}, O::Ready, "t",
         65535},
        {"one past the highest port", {"QUORVANTA_CONTROL_TOKEN=t", "QUORVANTA_PORT=65536", "QUORVANTA_READY"},
         O::PortOutOfRange, "t", 65536},
        {"port that would wrap to 8080 in 32 bits",
         {"QUORVANTA_CONTROL_TOKEN=t", "QUORVANTA_PORT=4294975376", "QUORVANTA_READY"}, O::PortOutOfRange, "t",
         4294975376},
        {"a later valid port line wins",
         {"QUORVANTA_CONTROL_TOKEN=t", "QUORVANTA_PORT=70000", "QUORVANTA_PORT=8123", "QUORVANTA_READY"}, O::Ready,
         "t", 8123},
        {"letters after a valid port clear it",
         {"QUORVANTA_CONTROL_TOKEN=t", "QUORVANTA_PORT=8123", "QUORVANTA_PORT=80a1", "QUORVANTA_READY"},
         O::Incomplete, "t", {}},
        {"ready before the token", {"QUORVANTA_READY", "QUORVANTA_CONTROL_TOKEN=t", "QUORVANTA_PORT=1"},
         O::Incomplete, {}, {}},
        {"missing port", {"QUORVANTA_CONTROL_TOKEN=t", "QUORVANTA_READY"}, O::Incomplete, "t", {}},
        {"later lines replace earlier",
         {"QUORVANTA_CONTROL_TOKEN=a", "QUORVANTA_PORT=1", "QUORVANTA_CONTROL_TOKEN=b", "QUORVANTA_PORT=2",
          "QUORVANTA_READY"},
         O::Ready, "b", 2},
        {"unrelated lines dropped",
         {"hello", "QUORVANTA_CONTROL_TOKEN=t", "QUORVANTA_READY_NOT", "QUORVANTA_PORT=9", "", "QUORVANTA_READY"},
         O::Ready, "t", 9},
        {"token keeps inner blanks and equals signs", {"QUORVANTA_CONTROL_TOKEN=a b=c", "QUORVANTA_PORT=9",
                                                       "QUORVANTA_READY"},
         O::Ready, "a b=c", 9},
        {"overflowing port is no number",
         {"QUORVANTA_CONTROL_TOKEN=t", "QUORVANTA_PORT=99999999999999999999", "QUORVANTA_READY"}, O::Incomplete, "t",
         {}},
        {"no ready line yet", {"QUORVANTA_CONTROL_TOKEN=t", "QUORVANTA_PORT=9"}, O::Pending, "t", 9},
    };
    for (const auto &c : cases) {
        // Names the row in each failure below, since the checks themselves do not mention it.
        SCOPED_TRACE(c.name);
        const auto [outcome, handshake] = run(c.lines);
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(handshake.token, c.token);
        EXPECT_EQ(handshake.port, c.port);
        // Only a Ready handshake is asked for its port as a CorePort. The dereference of c.port
        // relies on each Ready row in the table giving a port.
        if (outcome == Handshake::Outcome::Ready) {
            EXPECT_EQ(handshake.corePort(), CorePort::from(*c.port));
        }
    }
}

TEST(CorePort, HoldsOnlyTcpPorts)
{
    // The large numbers guard against narrowing before the range check: 4294975376 and -4294959216
    // both become 8080 when cut to 32 bits, so the check has to be made on the full 64-bit value.
    const std::pair<qint64, bool> cases[] = {
        {1, true},           {8123, true},        {65535, true},
        {0, false},          {-1, false},         {65536, false},
        {4294975376, false}, {-4294959216, false}, {std::numeric_limits<qint64>::max(), false},
    };
    for (const auto &[number, valid] : cases) {
        SCOPED_TRACE(number);
        const auto port = CorePort::from(number);
        ASSERT_EQ(port.has_value(), valid);
        if (port) {
            EXPECT_EQ(port->number(), number);
        }
    }
}

TEST(Handshake, PortParsing)
{
    // parsePort() accepts one optional sign and decimal digits, and checks neither the port range
    // nor blanks: -7 is a number here, while " 1" is not. Blanks around a port line are accepted
    // by feed(), as the handshake table shows. The 64-bit limits parse exactly, and one past the
    // maximum gives no value rather than a clamped one.
    const std::pair<const char *, std::optional<qint64>> cases[] = {
        {"0", 0},
        {"65535", 65535},
        {"+7", 7},
        {"-7", -7},
        {"007", 7},
        {"9223372036854775807", std::numeric_limits<qint64>::max()},
        {"-9223372036854775808", std::numeric_limits<qint64>::min()},
        {"9223372036854775808", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"+-1", std::nullopt},
        {" 1", std::nullopt},
        {"1.0", std::nullopt},
        {"\u0661", std::nullopt}, // an Arabic-Indic digit is not a decimal digit here
    };
    for (const auto &[text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Handshake::parsePort(QString::fromUtf8(text)), expected);
    }
}

TEST(Handshake, TrimKeepsEverythingButBlanksAndTabs)
{
    EXPECT_EQ(trimBlanksAndTabs(u" \t x \t "), u"x");
    // CR and LF are kept, which is why "QUORVANTA_READY\r" is not taken for a ready line.
    EXPECT_EQ(trimBlanksAndTabs(u"\rx\n"), u"\rx\n");
    // The em space and the narrow no-break space count as blanks although they are not ASCII.
    EXPECT_EQ(trimBlanksAndTabs(u"\u2003x\u202f"), u"x");
    EXPECT_EQ(trimBlanksAndTabs(u" \t "), u"");
}

TEST(StderrDetail, TakesTheLastNonEmptyLine)
{
    const QString long400 = QString(400, QLatin1Char('x'));
    // 310 flags, each four UTF-16 units and one user-perceived character.
    QString flags;
    // Each flag is two code points outside the basic plane, and each of those takes a surrogate
    // pair: 2 x 2 = 4 units.
    for (int i = 0; i < 310; ++i)
        flags += QString::fromUtf8("\xf0\x9f\x87\xae\xf0\x9f\x87\xb3");

    // The last non-empty line is picked before it is trimmed, so "a\n   \n" gives an empty string,
    // not "a", and nullopt is left for text without such a line. The limit is 300 user-perceived
    // characters: 300 flags of 4 units make 1200 units, whereas a cut at 300 units would keep only
    // 75 flags.
    const std::pair<QString, std::optional<QString>> cases[] = {
        {QString(), std::nullopt},
        {QStringLiteral("\n\n"), std::nullopt},
        {QStringLiteral("a\n\nb\n"), QStringLiteral("b")},
        {QStringLiteral("first\n  \tTraceback: boom \t\n"), QStringLiteral("Traceback: boom")},
        {QStringLiteral("a\n   \n"), QString()},
        {QStringLiteral("a\r\n"), QStringLiteral("a\r")},
        {long400, QString(300, QLatin1Char('x'))},
        {flags, flags.left(1200)},
    };
    for (const auto &[text, expected] : cases) {
        // Shortened so that a failure in the long rows does not flood the log.
        SCOPED_TRACE(text.left(20).toStdString());
        EXPECT_EQ(CoreSupervisor::stderrDetail(text), expected);
    }
}

TEST(LaunchError, Texts)
{
    using E = CoreSupervisor::LaunchError;
    EXPECT_EQ(E::pythonNotFound().message(),
              "A compatible Python runtime was not found. Reinstall Quorvanta or install Python 3.12.");
    EXPECT_EQ(E::pythonNotFound().kind, E::Kind::Fatal);
    EXPECT_EQ(E::dataDirectoryFailed("Permission denied").message(),
              "Could not create Quorvanta data directory: Permission denied");
    // The seconds are cut, not rounded: 10.9 reads as 10s.
    EXPECT_EQ(E::handshakeTimedOut(10.9).message(), "Core started but did not complete its handshake within 10s.");
    EXPECT_EQ(E::handshakeTimedOut(10.9).kind, E::Kind::Retryable);
    EXPECT_EQ(E::exitedBeforeHandshake().message(), "Core exited before completing its handshake.");
    EXPECT_EQ(E::handshakeIncomplete().message(), "Core handshake was incomplete at QUORVANTA_READY.");
    EXPECT_EQ(E::portOutOfRange(-1).message(), "Core announced port -1, which is not between 1 and 65535.");
    EXPECT_EQ(E::portOutOfRange(-1).kind, E::Kind::Retryable);
    EXPECT_EQ(E::spawnFailed({PosixChild::SpawnFailure::Kind::Spawn, 2, "/x/python"}).message(),
              "Could not launch core: spawn /x/python failed (errno 2)");
    // The path is left empty here and in the next check, because these two texts do not mention
    // one; only the spawn text does.
    EXPECT_EQ((PosixChild::SpawnFailure{PosixChild::SpawnFailure::Kind::PipeCreation, 24, {}}).message(),
              "could not create pipes (errno 24)");
    EXPECT_EQ((PosixChild::SpawnFailure{PosixChild::SpawnFailure::Kind::DevNull, 13, {}}).message(),
              "could not open /dev/null (errno 13)");
}

TEST(LaunchID, IsALowerCaseUuidAndFreshEachTime)
{
    const QString id = CoreSupervisor::makeLaunchID();
    // The anchors refuse surrounding braces as well as upper-case digits.
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$").match(id).hasMatch())
        << id.toStdString();
    EXPECT_NE(id, CoreSupervisor::makeLaunchID());
}
