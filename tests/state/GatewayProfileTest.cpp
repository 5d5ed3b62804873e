// Gateway and profile operations against the fake core: success paths, refusals ("ok" false), failures, the
// .env file the gateway editor writes, and what happens without a core.

#include "StateFixture.h"

#include <QFileInfo>

#include <sys/stat.h>

using namespace quorvanta;
using namespace quorvanta::test;

namespace {

// Drives an AppState through gateway reloads, gateway settings saves, and profile saves and
// deletes. Results are read from the returned bool, the lastError banner, the values and busy
// flags held in providers(), and the requests the core logged. Each test makes the state first and
// then hands it the core's client; the first test leaves the handover out on purpose. A test that
// needs a particular reply scripts it after the handover and before the operation. The horizon set
// here differs from the one in the core's canned reply, which lets a test tell whether the sent or
// the returned profile was kept.
FinancialProfile sampleProfile()
{
    FinancialProfile p;
    p.horizon = QStringLiteral("3-5 years");
    p.goals = {QStringLiteral("education")};
    p.markets = {QStringLiteral("india")};
    p.experience = QStringLiteral("beginner");
    p.riskComfort = QStringLiteral("low");
    p.consent = true;
    p.homeCurrency = QStringLiteral("INR");
    // The one percentage that is set; the save test relies on core_pct staying empty to see it
    // left out of the request.
    p.cashPct = 15;
    return p;
}

} // namespace

class GatewayProfile : public StateFixture
{
protected:
    // For looking at the file itself, its existence and mode; its contents are read through the
    // state's envFile().
    QString envPath() const { return core.dataDir() + QStringLiteral("/.env"); }
};

TEST_F(GatewayProfile, WithoutACoreEveryOperationReturnsFalseAndTouchesNothing)
{
    AppState &s = makeClockedState();
    int notified = 0;
    // Declared after the counter, so it is destroyed before it. The state belongs to the fixture
    // and outlives the test body, so a connection without this context object could still write to
    // a dead local.
    QObject watcher; // ends the connection with the locals it captures
    QObject::connect(&s, &AppState::changed, &watcher, [&](AppState::Field) { ++notified; });

    EXPECT_EQ(awaitTask(s.reloadGateway()), false);
    EXPECT_EQ(awaitTask(s.saveGatewaySettings({{"TELEGRAM_BOT_TOKEN", "123:abc"}})), false);
    EXPECT_EQ(awaitTask(s.saveProfile(sampleProfile())), false);
    EXPECT_EQ(awaitTask(s.deleteProfile()), false);
    EXPECT_EQ(notified, 0) << "no busy flag, no banner";
    EXPECT_FALSE(QFileInfo::exists(envPath())) << "gateway settings are only saved while the core runs";
}

TEST_F(GatewayProfile, ReloadShowsTheGatewayTheCoreRuns)
{
    AppState &s = makeClockedState();
    ASSERT_TRUE(handCoreClient());
    // A seeded banner separates "left alone" from "cleared": an empty one would look the same in
    // both cases.
    s.setLastError(QStringLiteral("kept"));
    EXPECT_EQ(awaitTask(s.reloadGateway()), true);
    ASSERT_TRUE(s.providers().gateway.has_value());
    EXPECT_EQ(s.providers().gateway->channels.value(QStringLiteral("telegram")).bot_username, "quorvanta_bot");
    EXPECT_FALSE(s.providers().gatewayBusy);
    EXPECT_EQ(s.conn().lastError, "kept") << "a reload does not touch the banner on success";
    EXPECT_EQ(lastBodyTo("POST /gateway/reload"), QJsonObject());
}

TEST_F(GatewayProfile, SaveGatewaySettingsWritesEnvThenReloads)
{
    AppState &s = makeClockedState();
    ASSERT_TRUE(handCoreClient());
    EXPECT_EQ(awaitTask(s.saveGatewaySettings({{"TELEGRAM_BOT_TOKEN", "123:abc"}, {"TELEGRAM_ENABLED", "true"}})),
              true);

    const QMap<QString, QString> env = s.envFile().read();
    EXPECT_EQ(env.value(QStringLiteral("TELEGRAM_BOT_TOKEN")), "123:abc");
    EXPECT_EQ(env.value(QStringLiteral("TELEGRAM_ENABLED")), "true");
    struct stat info = {};
    ASSERT_EQ(::stat(QFile::encodeName(envPath()).constData(), &info), 0);
    // The mask drops the file type bits: a regular file with mode 0100600 gives 0600, so group and
    // others have no access to the bot token.
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "owner-only";
    // Two names were written, yet the core is asked to reload once for the whole save.
    EXPECT_EQ(countOf("POST /gateway/reload"), 1);
    EXPECT_TRUE(s.providers().gateway.has_value());
    EXPECT_FALSE(s.providers().gatewayBusy);
}

TEST_F(GatewayProfile, RefusedEnvNameLeavesTheFileAndTheCoreAlone)
{
    AppState &s = makeClockedState();
    ASSERT_TRUE(handCoreClient());
    // Gives the file known contents and the log one reload, the baseline the refused call is
    // compared with.
    ASSERT_EQ(awaitTask(s.saveGatewaySettings({{"DISCORD_ENABLED", "false"}})), true);
    const QMap<QString, QString> before = s.envFile().read();

    EXPECT_EQ(awaitTask(s.saveGatewaySettings({{"TELEGRAM_ENABLED", "true"}, {"BAD-NAME", "x"}})), false);
    EXPECT_EQ(s.conn().lastError, "invalid .env key: BAD-NAME");
    EXPECT_EQ(s.envFile().read(), before) << "nothing is written when one name is refused";
    EXPECT_EQ(countOf("POST /gateway/reload"), 1) << "only the first save reloaded";
    EXPECT_FALSE(s.providers().gatewayBusy);
}

// Each row scripts one reply for one operation. Replies with "ok" false produce a "The core
// refused to ..." message, while HTTP error statuses produce the client's own wording. Either way
// the operation returns false and the held profile survives.
TEST_F(GatewayProfile, RefusalsAreFailuresWithTheCoresReason)
{
    enum class Op { reload, save, remove };
    const struct
    {
        const char *name;
        Op op;
        // Serves both as the script's key and as the line counted in the request log.
        const char *path;
        QJsonObject script;
        // A refusal's reason is "detail", or "error_code" when there is no detail, as with
        // profile_locked; with neither, the sentence ends in a full stop, as in the delete row.
        QString expected;
    } rows[] = {
        {"reload refused", Op::reload, "POST /gateway/reload",
         QJsonObject{{"json", QJsonObject{{"ok", false}, {"detail", "telegram token rejected"},
                                          {"gateway", wireFixture("gateway.reload").value("gateway")}}}},
         QStringLiteral("The core refused to reload the gateway: telegram token rejected")},
        {"reload refused without the gateway", Op::reload, "POST /gateway/reload",
         refusal(QStringLiteral("slack app token missing")),
         QStringLiteral("The core refused to reload the gateway: slack app token missing")},
        {"save refused", Op::save, "PUT /profile", refusal(QStringLiteral("consent is required")),
         QStringLiteral("The core refused to save the research profile: consent is required")},
        {"save refused with a code only", Op::save, "PUT /profile",
         QJsonObject{{"json", QJsonObject{{"ok", false}, {"error_code", "profile_locked"}}}},
         QStringLiteral("The core refused to save the research profile: profile_locked")},
        {"delete refused", Op::remove, "DELETE /profile", refusal({}),
         QStringLiteral("The core refused to delete the research profile.")},
        {"reload failed", Op::reload, "POST /gateway/reload", fault(500, "gateway crashed"),
         QStringLiteral("control API returned HTTP 500: gateway crashed")},
        {"save failed", Op::save, "PUT /profile", fault(400, "horizon is not allowed"),
         QStringLiteral("horizon is not allowed")},
        {"delete failed", Op::remove, "DELETE /profile", QJsonObject{{"status", 503}},
         QStringLiteral("Quorvanta is still processing the previous request. Retry shortly.")},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        AppState &s = makeClockedState();
        ASSERT_TRUE(handCoreClient());
        // A profile held before the refused call stays.
        ASSERT_EQ(awaitTask(s.saveProfile(sampleProfile())), true);
        const std::optional<FinancialProfile> held = s.providers().financialProfile;

        // In the save rows the setup save has already logged a PUT /profile, so only the
        // difference counts the call under test.
        const int before = countOf(QString::fromLatin1(row.path));
        // Scripted after the setup save, which in the save rows uses the same path and would
        // otherwise get the failing reply.
        script({{QString::fromLatin1(row.path), row.script}});
        std::optional<bool> result;
        switch (row.op) {
        case Op::reload:
            result = awaitTask(s.reloadGateway());
            break;
        case Op::save:
            result = awaitTask(s.saveProfile(sampleProfile()));
            break;
        case Op::remove:
            result = awaitTask(s.deleteProfile());
            break;
        }
        // An empty optional does not equal false, so a missing result fails here just as true
        // does.
        EXPECT_EQ(result, false);
        EXPECT_EQ(s.conn().lastError, row.expected);
        EXPECT_EQ(s.providers().financialProfile, held);
        EXPECT_FALSE(s.providers().profileBusy);
        EXPECT_FALSE(s.providers().gatewayBusy);
        // Exactly one request means a failure is not retried, not even the 503 whose message
        // suggests retrying.
        EXPECT_EQ(countOf(QString::fromLatin1(row.path)) - before, 1);
        // The reference s dangles from here on; the next row makes its own state.
        state.reset();
    }
}

// "ok" decides the return value and the banner, but not whether the reported gateway is taken
// over.
TEST_F(GatewayProfile, RefusedReloadStillShowsTheGatewayItReports)
{
    AppState &s = makeClockedState();
    ASSERT_TRUE(handCoreClient());
    QJsonObject gateway = wireFixture("gateway.reload").value("gateway").toObject();
    gateway.insert(QStringLiteral("started"), false);
    script({{"POST /gateway/reload", QJsonObject{{"json", QJsonObject{{"ok", false}, {"gateway", gateway}}}}}});
    EXPECT_EQ(awaitTask(s.reloadGateway()), false);
    ASSERT_TRUE(s.providers().gateway.has_value());
    EXPECT_EQ(s.providers().gateway->started, false);
    EXPECT_EQ(s.conn().lastError, "The core refused to reload the gateway.");
}

TEST_F(GatewayProfile, SaveProfileKeepsWhatTheCoreStored)
{
    AppState &s = makeClockedState();
    ASSERT_TRUE(handCoreClient());
    // Unlike a reload, a successful save clears the banner.
    s.setLastError(QStringLiteral("an earlier failure"));
    EXPECT_EQ(awaitTask(s.saveProfile(sampleProfile())), true);
    ASSERT_TRUE(s.providers().financialProfile.has_value());
    EXPECT_EQ(s.providers().financialProfile->horizon, "5-10 years") << "the reply's profile wins";
    EXPECT_FALSE(s.conn().lastError.has_value());
    EXPECT_FALSE(s.providers().profileBusy);

    const QJsonObject sent = lastBodyTo("PUT /profile");
    EXPECT_EQ(sent.value("horizon").toString(), "3-5 years");
    EXPECT_EQ(sent.value("cash_pct").toDouble(), 15);
    EXPECT_FALSE(sent.contains("core_pct")) << "an empty percentage is left out";

    // The state now holds "5-10 years", so equality with the sample shows that the sent profile
    // replaced it.
    script({{"PUT /profile", QJsonObject{{"json", QJsonObject{{"ok", true}}}}}});
    EXPECT_EQ(awaitTask(s.saveProfile(sampleProfile())), true);
    EXPECT_EQ(s.providers().financialProfile, sampleProfile()) << "no profile in the reply: the one sent";
}

TEST_F(GatewayProfile, DeleteProfileEmptiesItAndClearsTheBanner)
{
    AppState &s = makeClockedState();
    ASSERT_TRUE(handCoreClient());
    ASSERT_EQ(awaitTask(s.saveProfile(sampleProfile())), true);
    // Set after the save, whose success would have cleared it.
    s.setLastError(QStringLiteral("an earlier failure"));

    EXPECT_EQ(awaitTask(s.deleteProfile()), true);
    EXPECT_FALSE(s.providers().financialProfile.has_value());
    EXPECT_FALSE(s.conn().lastError.has_value());
    EXPECT_FALSE(s.providers().profileBusy);
    EXPECT_EQ(countOf("DELETE /profile"), 1);
    // Reads the newest request of any kind, so no other operation may run between the delete and
    // this check.
    EXPECT_TRUE(core.requests().last().value("body").toString().isEmpty()) << "no body";
}
