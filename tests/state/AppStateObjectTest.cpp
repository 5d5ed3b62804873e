/*
 * Checks what an AppState takes from the stored settings when it is created, what it writes back
 * to them, and how its zoom, run tickets and event log behave afterwards. The restore tests fill
 * `defaults` first and call makeState() second, because the stored values are read while the state
 * is being created. To restore again within one test, they reset the fixture's `state` and make a
 * new one over the same `defaults`.
 */
#include "StateFixture.h"

#include <state/UiScale.h>

using namespace quorvanta;
using namespace quorvanta::test;

class AppStateObject : public StateFixture
{
};

TEST_F(AppStateObject, FreshInstallStartsWithItsInitialValues)
{
    AppState &s = makeState();
    EXPECT_TRUE(s.shell().needsSetup);
    EXPECT_EQ(s.shell().selection, NavItem::portfolio);
    EXPECT_EQ(s.shell().settingsPane, SettingsPane::account);
    EXPECT_DOUBLE_EQ(s.shell().uiZoom, 1.0);
    EXPECT_EQ(s.conn().connection, AppState::Conn::disconnected);
    EXPECT_FALSE(s.client().has_value());
    EXPECT_TRUE(s.eventLog().ring().isEmpty()) << "nothing is logged at creation";
}

TEST_F(AppStateObject, RestoresTheStoredPageWithoutWritingItBack)
{
    // "connections" and "home" are stored names that open a page of another name, and "nowhere"
    // stands for a name no page has, which falls back to the portfolio.
    const struct
    {
        const char *stored;
        NavItem expected;
    } rows[] = {{"connections", NavItem::settings}, {"home", NavItem::chat}, {"news", NavItem::news},
                {"nowhere", NavItem::portfolio}};
    for (const auto &row : rows) {
        defaults->setValue(QStringLiteral("quorvanta.selection"), QString::fromLatin1(row.stored));
        state.reset();
        AppState &s = makeState();
        EXPECT_EQ(s.shell().selection, row.expected) << row.stored;
        // The stored text must survive as it was, so "home" stays "home" although the chat page is
        // selected, and even the unknown name is not replaced by the fallback.
        EXPECT_EQ(defaults->value(QStringLiteral("quorvanta.selection")).toString(), row.stored);
    }
}

TEST_F(AppStateObject, RestoredPaneOtherThanAccountIsWrittenBackAndLogged)
{
    defaults->setValue(QStringLiteral("quorvanta.settingsPane"), QStringLiteral("models"));
    AppState &s = makeState();
    EXPECT_EQ(s.shell().settingsPane, SettingsPane::models);
    ASSERT_EQ(s.eventLog().ring().size(), 2) << "the launch line and the pane line";
    EXPECT_TRUE(s.eventLog().ring().last().contains(QStringLiteral("nav settings.pane models")));

    // Account is also the pane of a fresh install, so restoring it changes nothing, and neither
    // the launch line nor the pane line is logged.
    state.reset();
    defaults->setValue(QStringLiteral("quorvanta.settingsPane"), QStringLiteral("account"));
    EXPECT_TRUE(makeState().eventLog().ring().isEmpty());
}

TEST_F(AppStateObject, SetupVersionDecidesWhetherSetupIsNeeded)
{
    // An older stored version is enough to skip the setup, and creating the state moves the stored
    // value on to 1.0.0.
    defaults->setValue(QStringLiteral("quorvanta.setupVersion"), QStringLiteral("0.9.0"));
    EXPECT_FALSE(makeState().shell().needsSetup);
    EXPECT_EQ(defaults->value(QStringLiteral("quorvanta.setupVersion")).toString(), "1.0.0");
}

TEST_F(AppStateObject, ZoomStepsAndTheirNotifications)
{
    AppState &s = makeState();
    int notified = 0;
    QObject watcher; // ends the connection with the locals it captures
    QObject::connect(&s, &AppState::changed, &watcher,
                     [&](AppState::Field f) { notified += f == AppState::Field::uiZoom; });
    // A step moves by a tenth, lands on a whole tenth and stays within limits: 1.95 in would give
    // 2.05 but stops at 2.0, and 0.84 in would give 0.94 but lands on 0.9.
    const struct
    {
        double from;
        bool in;
        double to;
    } rows[] = {{1.0, true, 1.1}, {1.95, true, 2.0}, {0.85, false, 0.8}, {0.84, true, 0.9}};
    for (const auto &row : rows) {
        s.setUiZoom(row.from);
        row.in ? s.zoomIn() : s.zoomOut();
        EXPECT_NEAR(s.shell().uiZoom, row.to, 1e-9) << row.from;
    }
    s.setUiZoom(2.0);
    // The steps above were counted as well, so the count starts again here and covers the zoomIn()
    // at the upper limit alone.
    notified = 0;
    s.zoomIn();
    EXPECT_EQ(notified, 0) << "zooming in at 2.0 changes nothing";

    // A zoom set directly may pass the limit of the steps: 2.5 takes effect on screen, while the
    // stored value is held at 2.0.
    s.setUiZoom(2.5);
    EXPECT_DOUBLE_EQ(UiScale::uiScale(), 2.5);
    EXPECT_DOUBLE_EQ(defaults->value(QStringLiteral("quorvanta.uiZoom")).toDouble(), 2.0);
}

TEST_F(AppStateObject, RunTicketsAreSeparate)
{
    // The two counters share nothing: the IPO ticket is still 1 after the other has reached 2.
    // Each call returns the value that the state then holds.
    AppState &s = makeState();
    EXPECT_EQ(s.nextRunTicket(), 1);
    EXPECT_EQ(s.nextIPORunTicket(), 1);
    EXPECT_EQ(s.nextRunTicket(), 2);
    EXPECT_EQ(s.research().runTicket, 2);
    EXPECT_EQ(s.ipo().ipoRunTicket, 1);
}

// A key the vault holds never reaches the event log or its file, whatever the line; one with characters the
// token rule does not cover would otherwise be written partly in clear.
TEST_F(AppStateObject, EventLogScrubsTheSecretsTheVaultHolds)
{
    AppState &s = makeState();
    // The slash, plus sign and dots are what a rule for plain tokens could stop at, leaving the
    // rest of the key readable.
    const QString key = QStringLiteral("gsk.live/Ab12+Cd34.ef56");
    storeSecret(KeychainVault::llmAccount(QStringLiteral("openai")), key);
    s.eventLog().log(AppLogCategory::error, QStringLiteral("keys.test"), QStringLiteral("rejected ") + key);
    EXPECT_TRUE(s.eventLog().ring().last().endsWith(QStringLiteral("keys.test rejected «secret»")))
        << s.eventLog().ring().last().toStdString();
    QFile file(s.eventLog().filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains(key.toUtf8()));
}
