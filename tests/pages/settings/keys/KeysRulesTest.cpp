// The Keys pane's rules: which capability row belongs to a provider, what the rows list and say, the broker's
// status texts and facts, the credential sheet's two blank checks and when it calls today's token synced.

#include "pages/settings/keys/KeysRules.h"

#include "accounts/KiteLogin.h"

#include <gtest/gtest.h>

using namespace quorvanta;
using namespace quorvanta::keys;

namespace {

// Every row gets the status "ok", and the missing codes and the remedy default to empty, so a case
// spells out just the part it tests. The containers are taken by value and moved into the row.
ProviderCapabilityRow reportRow(const QString &provider, QMap<QString, bool> capabilities, QStringList missing = {},
                                QString remedy = {})
{
    ProviderCapabilityRow row;
    row.provider = provider;
    row.status = QStringLiteral("ok");
    row.capabilities = std::move(capabilities);
    row.missing = std::move(missing);
    row.remedy = std::move(remedy);
    return row;
}

// Keeps the order of the facts and drops the values, so a test can compare which facts appear, and
// in what order, apart from what they say.
QStringList labels(const QList<Fact> &facts)
{
    QStringList out;
    for (const auto &[label, value] : facts)
        out << label;
    return out;
}

} // namespace

TEST(KeysRules, ProvidersAreListedInOrderWithTheirReportIds)
{
    // A fatal check, because the lines below index entries 0 and 1 and would read past the end of
    // a shorter list.
    ASSERT_EQ(dataProviders().size(), 2);
    EXPECT_EQ(dataProviders()[0].displayName, "IndianAPI");
    EXPECT_EQ(dataProviders()[0].reportID, "indianapi");
    EXPECT_EQ(dataProviders()[0].portal.path(), "/indian-stock-market");
    EXPECT_EQ(dataProviders()[1].displayName, "Genka");
    EXPECT_EQ(dataProviders()[1].reportID, "genka");
    // Ties the id used in the capability report to the keyring id in lower case. Changing one
    // without the other fails here.
    for (const DataProviderInfo &info : dataProviders())
        EXPECT_EQ(info.reportID, KeychainVault::id(info.provider).toLower());
}

TEST(KeysRules, CapabilityRowMatchesTheReportIdExactly)
{
    CapabilityResponse report;
    // Three rows that a loose match would confuse: the first differs from the asked id by case
    // alone, and the last two share the same id. Each carries a different capability, so the
    // capability tells which row was picked.
    report.providers = {reportRow(QStringLiteral("IndianAPI"), {{"history", true}}),
                        reportRow(QStringLiteral("indianapi"), {{"fundamentals", true}}),
                        reportRow(QStringLiteral("indianapi"), {{"news", true}})};
    // No report at all and a report without a row for the provider both give an empty result, so
    // callers have one case to handle.
    EXPECT_FALSE(capabilityRow(std::nullopt, QStringLiteral("indianapi")));
    EXPECT_FALSE(capabilityRow(report, QStringLiteral("genka")));
    const auto row = capabilityRow(report, QStringLiteral("indianapi"));
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->capabilities.contains("fundamentals")) << "the first exact match, not the capitalised one";
}

TEST(KeysRules, CapabilityFlagsFollowTheFixedOrderAndOnlyTheReportedCodes)
{
    // Each expected list pairs a display name with whether it is covered. The order case cannot
    // pass by walking the map: QMap sorts its keys as history, holdings, news, while the flags
    // must come out as Holdings, History, News. In the next case live_price stands in the missing
    // list and not in the map, yet it yields a flag set to false, ahead of Fundamentals.
    const struct
    {
        const char *name;
        ProviderCapabilityRow row;
        QList<Capability> expected;
    } rows[] = {
        {"none reported", reportRow("genka", {}), {}},
        {"order is fixed, not the report's",
         reportRow("genka", {{"news", true}, {"holdings", false}, {"history", true}}),
         {{"Holdings", false}, {"History", true}, {"News", true}}},
        {"a missing code is listed as not covered", reportRow("genka", {{"fundamentals", true}}, {"live_price"}),
         {{"Live price", false}, {"Fundamentals", true}}},
        {"unknown codes are left out", reportRow("genka", {{"options", true}, {"trades", true}}), {{"Trades", true}}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(capabilityFlags(row.row), row.expected);
    }
}

TEST(KeysRules, ProviderFactsAndRemedy)
{
    const DataProviderInfo &info = dataProvider(KeychainVault::DataProvider::genka);
    // Without a capability row the five facts still appear. The probe is then said not to have
    // run, and the other facts do not depend on it.
    const QList<Fact> bare = providerFacts(info, std::nullopt);
    EXPECT_EQ(labels(bare), (QStringList{"Storage", "Reaches", "In .env", "Unlocks", "Probe"}));
    EXPECT_EQ(bare[4].second, "not probed");
    EXPECT_EQ(bare[3].second, info.unlocks);
    EXPECT_EQ(bare[0].second, "system keyring, device-only");

    // A remedy without missing capabilities is not shown.
    EXPECT_EQ(labels(providerFacts(info, reportRow("genka", {{"history", true}}, {}, "Upgrade the plan"))).size(), 5);

    // The remedy names an internal tool twice. Both mentions have to be replaced by the words a
    // user knows, so replacing just the first would fail.
    const QList<Fact> missing =
        providerFacts(info, reportRow("genka", {{"history", true}}, {"fundamentals"},
                                      "Upload statements via research_request_input, or call research_request_input."));
    // Fatal, so the text is compared only when the last fact really is the remedy and not the
    // probe.
    ASSERT_EQ(labels(missing).last(), "Remedy");
    EXPECT_EQ(missing.last().second, "Upload statements via the research input sheet, or call the research input sheet.");
}

TEST(KeysRules, OutcomeSentences)
{
    // The expected sentences are written out in full because users read them as they stand; a
    // change of wording in the rules has to be repeated here.
    EXPECT_EQ(savedNote("IndianAPI"), "IndianAPI key saved to the keyring.");
    EXPECT_EQ(removedNote("Genka"), "Genka key removed from this computer.");
    EXPECT_EQ(pausedNote("Genka"), "Genka paused \u2014 the key stays in your keyring.");
    EXPECT_EQ(resumedNote("IndianAPI"), "IndianAPI is in use again.");
    EXPECT_EQ(kSyncPausedNote, "Zerodha Kite paused \u2014 the credentials stay in your keyring.");
}

TEST(KeysRules, BrokerStatusTextsAndFacts)
{
    using Kind = ConnectionStatus::Kind;
    // A fixed time with the Indian offset is passed in, so the results do not depend on the clock
    // of the machine that runs the test.
    const QDateTime now = QDateTime::fromString("2026-12-13T10:00:00+05:30", Qt::ISODate);
    EXPECT_EQ(statusText(ConnectionStatus::verified(now)), "Connected");
    // A failure shows its own message unchanged, where the other kinds have a fixed text.
    EXPECT_EQ(statusText(ConnectionStatus::failed("TokenException: token expired")), "TokenException: token expired");
    EXPECT_EQ(statusText(ConnectionStatus::of(Kind::notConfigured)), "Not connected");
    EXPECT_EQ(statusText(ConnectionStatus::of(Kind::keyStored)), "Key saved \u2014 not verified");
    EXPECT_EQ(statusText(ConnectionStatus::of(Kind::expired)), "Expired");

    BrokerConnection connection;
    // A default connection counts as having no credentials. A stored key is enough to change that,
    // even before it has been verified.
    EXPECT_FALSE(hasCredentials(connection));
    connection.status = ConnectionStatus::of(Kind::keyStored);
    EXPECT_TRUE(hasCredentials(connection));
    QList<Fact> facts = brokerFacts(connection, now);
    EXPECT_EQ(labels(facts), (QStringList{"Storage", "Scope", "Account", "Status", "Checked", "Orders"}));
    EXPECT_EQ(facts[1].second, "READ-ONLY \u2014 Quotes, holdings, and reconciliation. Cannot place orders.");
    // Neither an account label nor a check time is set yet, so both facts fall back to words
    // instead of staying blank.
    EXPECT_EQ(facts[2].second, "not reported");
    EXPECT_EQ(facts[3].second, "Key saved \u2014 not verified");
    EXPECT_EQ(facts[4].second, "never");

    connection.accountLabel = QStringLiteral("AB1234");
    // 3600 seconds before 10:00 is 09:00 on the same day in India, so the clock time alone is
    // enough.
    connection.lastChecked = now.addSecs(-3600);
    facts = brokerFacts(connection, now);
    EXPECT_EQ(facts[2].second, "AB1234");
    EXPECT_EQ(facts[4].second, "09:00:00 IST") << "same India day: the clock time";
    // The check time stays at 13 Dec 09:00 while the current time moves to 15 Dec. A bare clock
    // time would now read as today's.
    facts = brokerFacts(connection, now.addDays(2));
    EXPECT_EQ(facts[4].second, "13 Dec 09:00 IST") << "a later day carries the date";
}

TEST(KeysRules, TheTwoBlankChecksDiffer)
{
    // The case of line breaks only is where the two checks part: the save check still sees text in
    // it, the credential check sees none. The no-break space counts as blank for both.
    const struct
    {
        const char *name;
        QString text;
        bool blankForSave;      // spaces and tabs trimmed
        bool blankForCredential; // every white space trimmed
    } rows[] = {
        {"empty", "", true, true},
        {"spaces", "   ", true, true},
        {"tabs and a no-break space", "\t\u00A0\t", true, true},
        {"line breaks only", "\n\r\n", false, true},
        {"a key in spaces", "  key-1 ", false, false},
        {"a key after a line break", "\nkey-1", false, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(blankIgnoringSpaces(row.text), row.blankForSave);
        EXPECT_EQ(blankIgnoringAllWhiteSpace(row.text), row.blankForCredential);
    }
}

TEST(KeysRules, TodaysTokenIsActiveOnlyOnceVerifiedWithIt)
{
    // 13 Dec 2026, 10:00 IST; the latest boundary is 06:00 IST the same day.
    const QDateTime now = QDateTime::fromString("2026-12-13T10:00:00+05:30", Qt::ISODate);
    // One hour after the 06:00 boundary, so this token belongs to the current day.
    const QDateTime issued = QDateTime::fromString("2026-12-13T07:00:00+05:30", Qt::ISODate);
    // Same calendar date as the current time but one minute before 06:00, so it counts as the day
    // before. A comparison of dates alone would get this case wrong.
    const QDateTime yesterday = QDateTime::fromString("2026-12-13T05:59:00+05:30", Qt::ISODate);
    using Kind = ConnectionStatus::Kind;
    // The token shows as active when no error stands, it was issued since the boundary, and the
    // status is verified at or after the issue time. The failing rows each break one of these.
    // Equality is allowed: verified at 07:00:00 for a token issued at 07:00:00 passes, while
    // verified at 06:59:00 belongs to an older token.
    const struct
    {
        const char *name;
        bool error;
        std::optional<QDateTime> issuedAt;
        ConnectionStatus status;
        bool shown;
    } rows[] = {
        {"issued today and verified after", false, issued, ConnectionStatus::verified(issued.addSecs(5)), true},
        {"verified at the issue time", false, issued, ConnectionStatus::verified(issued), true},
        {"an error stands", true, issued, ConnectionStatus::verified(issued.addSecs(5)), false},
        {"never issued", false, std::nullopt, ConnectionStatus::verified(issued), false},
        {"issued before the boundary", false, yesterday, ConnectionStatus::verified(yesterday.addSecs(5)), false},
        {"the sync failed", false, issued, ConnectionStatus::failed("TokenException"), false},
        {"stored, never verified", false, issued, ConnectionStatus::of(Kind::keyStored), false},
        {"verified only with an older token", false, issued, ConnectionStatus::verified(issued.addSecs(-60)), false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(showsTokenActive(row.error, row.issuedAt, row.status, now), row.shown);
    }
}
