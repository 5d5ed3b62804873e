// The Support pane's texts and the mail drafts: the strict encoding of the mailto query, the core's status line
// with its uptime checked before any conversion, the report size, and the build facts.
#include "model/StatePayload.h"
#include "pages/settings/support/SupportLinks.h"
#include "pages/settings/support/SupportRules.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace quorvanta;

namespace {

// Calls the static helpers of SupportLinks and SupportRules directly and compares the exact
// strings, tints and flags they return, so no window, core or mail program is involved. The mail
// cases first pin the raw bytes of the query, then build a whole draft URL and parse it again to
// show that nothing is lost on the way. The status, uptime and build-fact cases pass an optional
// StatePayload, where nullopt stands for having no state yet. stateWithUptime supplies the filled
// payload for both the uptime table and the build facts.
TEST(SupportMail, QueryIsStrictlyPercentEncoded)
{
    struct Case
    {
        const char *subject;
        const char *body;
        const char *query;
    };
    // Letters, digits, the hyphen and the full stop stay as they are, while reserved marks such as
    // &, = and + are escaped so that they cannot split or alter the query. Text outside ASCII is
    // escaped byte by byte from its UTF-8 form: the rupee sign U+20B9 becomes %E2%82%B9. An empty
    // body still leaves "&body=" in place.
    const Case cases[] = {
        {"Quorvanta 1.0.0", "", "subject=Quorvanta%201.0.0&body="},
        {"C++ & more", "a=b&c", "subject=C%2B%2B%20%26%20more&body=a%3Db%26c"},
        {"x", "line one\nline two", "subject=x&body=line%20one%0Aline%20two"},
        {"Bug report QV-1A2B-3C4D \u2014 Quorvanta dev", "?#/",
         "subject=Bug%20report%20QV-1A2B-3C4D%20%E2%80%94%20Quorvanta%20dev&body=%3F%23%2F"},
        {"\u20b9 1,00,000", "100%", "subject=%E2%82%B9%201%2C00%2C000&body=100%25"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(SupportLinks::mailQuery(QString::fromUtf8(c.subject), QString::fromUtf8(c.body)), QByteArray(c.query))
            << c.subject;
    }
}

TEST(SupportMail, DraftUrlCarriesTheTextsBackUnchanged)
{
    const QString subject = QStringLiteral("Bug report QV-0001-0002 \u2014 Quorvanta 1.0.0");
    // Chosen to hold what a query most easily damages: +, &, =, ? and line breaks, including one
    // at the very end.
    const QString body = QStringLiteral("What I was doing:\n\n1 + 1 & 2 = 3?\n");
    const auto url = SupportLinks::mailDraftURL(SupportLinks::bugReportAddress(), subject, body);
    // The draft comes back as an optional, so the test must stop here if it is empty; the lines
    // below dereference it.
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(url->path(), SupportLinks::bugReportAddress());
    const QByteArray encoded = url->toEncoded();
    // A bare + is read as a space by form-style decoders, so "1 + 1" could reach the draft without
    // its sign. It has to travel as %2B.
    EXPECT_FALSE(encoded.contains('+')) << encoded.constData();
    EXPECT_TRUE(encoded.contains("%2B"));
    EXPECT_TRUE(encoded.endsWith("&body=What%20I%20was%20doing%3A%0A%0A1%20%2B%201%20%26%202%20%3D%203%3F%0A"))
        << encoded.constData();
    // QUrlQuery splits on & and = before it decodes the values, so an unescaped "&" in the body
    // would cut the text short at "1 + 1 ".
    const QUrlQuery query(*url);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded), subject);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded), body);
}

TEST(SupportLinksTest, PagesShareTheSiteHost)
{
    // The loop takes the address of each result, so these accessors must go on returning
    // references to objects that outlive the call; returning by value would not compile here.
    for (const QUrl *url : {&SupportLinks::siteURL(), &SupportLinks::privacyURL(), &SupportLinks::termsURL(),
                            &SupportLinks::riskURL()}) {
        EXPECT_TRUE(url->isValid());
        EXPECT_EQ(url->scheme(), QStringLiteral("https"));
        EXPECT_EQ(url->host(), SupportLinks::siteDomain());
    }
    EXPECT_EQ(SupportLinks::privacyURL().path(), QStringLiteral("/privacy"));
    EXPECT_EQ(SupportLinks::riskURL().path(), QStringLiteral("/risk"));
}

// Sets only the fields these tests read; the rest keep their defaults, and the mode check in
// BuildFacts relies on that.
StatePayload stateWithUptime(double uptime)
{
    StatePayload state;
    state.uptime_s = uptime;
    state.version = QStringLiteral("0.9.4");
    return state;
}

TEST(SupportRulesTest, CoreStatusLine)
{
    using C = StateConn;
    using F = SupportRules::Fact;
    const std::optional<QString> none;
    const std::optional<QString> error = QStringLiteral("The core exited (status 1).");
    EXPECT_EQ(SupportRules::coreStatus(C::connecting, none, std::nullopt), (F{QStringLiteral("starting\u2026"), ThemeColor::warn}));
    EXPECT_EQ(SupportRules::coreStatus(C::disconnected, none, std::nullopt), (F{QStringLiteral("offline"), ThemeColor::warn}));
    // A known error replaces the general wording for a disconnected or exhausted core, but the
    // tint stays warn.
    EXPECT_EQ(SupportRules::coreStatus(C::disconnected, error, std::nullopt), (F{*error, ThemeColor::warn}));
    EXPECT_EQ(SupportRules::coreStatus(C::exhausted, none, std::nullopt),
              (F{QStringLiteral("gave up restarting"), ThemeColor::warn}));
    EXPECT_EQ(SupportRules::coreStatus(C::exhausted, error, std::nullopt), (F{*error, ThemeColor::warn}));
    // Connected without a payload reads as zero seconds, not as "unknown", which is kept for an
    // uptime that arrived and cannot be used.
    EXPECT_EQ(SupportRules::coreStatus(C::connected, none, std::nullopt),
              (F{QStringLiteral("connected \u00b7 uptime 0s"), ThemeColor::ok}));
}

TEST(SupportRulesTest, UptimeIsCheckedBeforeItBecomesAnInteger)
{
    struct Case
    {
        double uptime;
        const char *shown;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Fractions are cut off, not rounded: 3725.9 gives 3725. The long but valid 9.0e15 must still
    // print in plain digits without an exponent. 9.3e18 is finite yet just above the signed 64-bit
    // limit of about 9.22e18, and converting such a double, or NaN or an infinity, to that integer
    // type is undefined in C++, hence the check beforehand.
    const Case cases[] = {
        {3725.9, "3725s"},
        {0.4, "0s"},
        {59.0, "59s"},
        {86400.0 * 400, "34560000s"},
        {9.0e15, "9000000000000000s"},
        {std::nan(""), "unknown"},
        {inf, "unknown"},
        {-inf, "unknown"},
        {1.0e300, "unknown"},
        {9.3e18, "unknown"},
    };
    for (const Case &c : cases) {
        const auto fact = SupportRules::coreStatus(StateConn::connected, std::nullopt, stateWithUptime(c.uptime));
        EXPECT_EQ(fact.text, QStringLiteral("connected \u00b7 uptime ") + QString::fromLatin1(c.shown)) << c.uptime;
    }
}

TEST(SupportRulesTest, ReportSizeInWholeKilobytes)
{
    // The size is divided by 1024 and rounded down, with 1 KB as the least shown: 2047 bytes still
    // read 1 KB and 2048 read 2 KB.
    EXPECT_EQ(SupportRules::reportSize(QString()), QStringLiteral("1 KB"));
    EXPECT_EQ(SupportRules::reportSize(QString(1023, u'a')), QStringLiteral("1 KB"));
    EXPECT_EQ(SupportRules::reportSize(QString(2047, u'a')), QStringLiteral("1 KB"));
    EXPECT_EQ(SupportRules::reportSize(QString(2048, u'a')), QStringLiteral("2 KB"));
    // Counted in UTF-8 bytes: 700 em dashes are 2100 bytes.
    EXPECT_EQ(SupportRules::reportSize(QString(700, QChar(0x2014))), QStringLiteral("2 KB"));
}

TEST(SupportRulesTest, BuildFacts)
{
    // Each fact has a fallback for when there is no payload, so the pane can be filled before a
    // core has connected.
    EXPECT_EQ(SupportRules::localCore(std::nullopt), QStringLiteral("not running"));
    EXPECT_EQ(SupportRules::mode(std::nullopt), QStringLiteral("RESEARCH"));
    EXPECT_EQ(SupportRules::capsLocked(std::nullopt), QStringLiteral("no"));
    StatePayload state = stateWithUptime(1);
    EXPECT_EQ(SupportRules::localCore(state), QStringLiteral("0.9.4"));
    // The mode was not set on this payload, and it reads the same as having no payload at all.
    EXPECT_EQ(SupportRules::mode(state), QStringLiteral("RESEARCH"));
    state.mode = QStringLiteral("paper");
    state.caps_locked = true;
    // The mode arrives in lower case and is shown in upper case.
    EXPECT_EQ(SupportRules::mode(state), QStringLiteral("PAPER"));
    EXPECT_EQ(SupportRules::capsLocked(state), QStringLiteral("yes"));
    state.caps_locked = false;
    EXPECT_EQ(SupportRules::capsLocked(state), QStringLiteral("no"));

    EXPECT_EQ(SupportRules::updateFeed(false), (SupportRules::Fact{QStringLiteral("not configured"), ThemeColor::inkFaint}));
    EXPECT_EQ(SupportRules::updateFeed(true).tint, ThemeColor::ok);
    // Restart is offered only in the two states where the core is down; while connecting or
    // connected it is withheld.
    EXPECT_TRUE(SupportRules::offersRestart(StateConn::disconnected));
    EXPECT_TRUE(SupportRules::offersRestart(StateConn::exhausted));
    EXPECT_FALSE(SupportRules::offersRestart(StateConn::connecting));
    EXPECT_FALSE(SupportRules::offersRestart(StateConn::connected));
}

TEST(SupportRulesTest, MailAndNoteTextsNameTheSavedFile)
{
    EXPECT_EQ(SupportRules::suggestedFileName(QStringLiteral("QV-1A2B-3C4D")),
              QStringLiteral("quorvanta-diagnostics-QV-1A2B-3C4D.txt"));
    EXPECT_EQ(SupportRules::bugReportSubject(QStringLiteral("QV-1A2B-3C4D"), QStringLiteral("1.0.0")),
              QStringLiteral("Bug report QV-1A2B-3C4D \u2014 Quorvanta 1.0.0"));
    // The file name differs from the suggested one on purpose: the body must name the file it is
    // given, not rebuild a name from the reference.
    const QString body = SupportRules::bugReportBody(QStringLiteral("QV-1A2B-3C4D"), QStringLiteral("my-report.txt"));
    // Only the opening and the closing sentence are pinned, so the wording between them can change
    // without touching this test.
    EXPECT_TRUE(body.startsWith(QStringLiteral("What I was doing:\n\nWhat I expected:\n\nWhat happened instead:\n\n---\n"
                                               "Reference: QV-1A2B-3C4D\nThe diagnostic file my-report.txt was just")));
    EXPECT_TRUE(body.endsWith(QStringLiteral("It contains no company names, no research and no keys.")));
    EXPECT_EQ(SupportRules::savedNote(QStringLiteral("r.txt"), false),
              QStringLiteral("Saved to r.txt and revealed in the file manager."));
    // The flag selects the variant that asks for the file to be dragged into the mail draft; the
    // file name then moves into that instruction.
    EXPECT_EQ(SupportRules::savedNote(QStringLiteral("r.txt"), true),
              QStringLiteral("Saved and revealed in the file manager \u2014 drag r.txt into the mail draft."));
}

} // namespace
