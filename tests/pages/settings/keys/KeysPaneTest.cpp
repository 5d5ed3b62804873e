// The Keys pane and the broker credential sheet against the fake core as a real child, the in-memory keyring, a
// scripted broker and a scripted browser: provider keys saved, paused, resumed and removed; the broker paused,
// verified and revoked; the sheet's fields, daily login, exchange and save; work that outlives the sheet; and
// screenshots of the pane and the sheet, light and dark, at the smallest window and at 200 %.

#include "SettingsTestSupport.h"
#include "support/Eventually.h"

#include "accounts/BrokerTestSupport.h"
#include "accounts/KiteBrowserDouble.h"
#include "app/FakeAppearanceSource.h"
#include "support/AccessibleEvents.h"
#include "support/Fill.h"
#include "support/Press.h"
#include "support/Settle.h"
#include "support/KeyboardWalk.h"
#include "support/TextFit.h"

#include "app/kit/AppFonts.h"
#include "app/kit/AppStyle.h"
#include "app/kit/SecretRow.h"
#include "app/kit/SheetSize.h"
#include "app/kit/TickClock.h"
#include "pages/settings/keys/KeysPane.h"
#include "pages/settings/keys/VenueCredentialSheet.h"
#include "state/UiScale.h"

#include "support/PaintCounter.h"

#include <accounts/ConnectionsStore.h>
#include <accounts/KiteLogin.h>
#include <platform/ScriptedOwnerAuthenticator.h>
#include <platform/UrlOpener.h>

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QTimeZone>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QPushButton>
#include <QTcpServer>
#include <QTimer>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QMenu>
#include <QVBoxLayout>

#include <algorithm>

using namespace quorvanta;
using namespace quorvanta::test;
using quorvanta::testing::ScopedDesktop;
using DataProvider = KeychainVault::DataProvider;

namespace {

const QString kCredentials = QStringLiteral("/portfolio/credentials");
const QString kSync = QStringLiteral("/portfolio/sync_broker");
const QString kIndianAPIKey = QStringLiteral("FUNDAMENTALS_INDIANAPI_API_KEY");

bool shown(const QWidget *w)
{
    return w && w->isVisibleTo(w->window());
}

} // namespace

class KeysPaneTest : public StateFixture
{
protected:
    void SetUp() override
    {
        StateFixture::SetUp();
        UiScale::setForTesting(1.0);
        (void)AppFonts::fontsRegistered();
        AppStyle::install();
        clock.setNow(QDateTime::fromString(QStringLiteral("2026-12-13T10:00:00+05:30"), Qt::ISODate));
        defaults->setValue(QLatin1StringView(KiteEndpoints::loginSetting), kite.base());
        defaults->setValue(QLatin1StringView(KiteEndpoints::apiSetting), kite.base());
        browser.port = freeLoopbackPort();
    }

    void TearDown() override
    {
        secrets->releaseCalls();
        window.reset();
        UiScale::setForTesting(1.0);
        setCurrentAppState(nullptr);
        StateFixture::TearDown();
    }

    AppState &makeKeysState(std::chrono::milliseconds redirectDeadline = 20s)
    {
        AppState::Dependencies deps = stateDependencies();
        deps.clock = &clock;
        deps.urlOpener = &browser;
        deps.kiteRedirectPort = browser.port;
        deps.kiteRedirectDeadline = redirectDeadline;
        deps.ownerAuthenticator = &owner;
        AppState &s = makeState(std::move(deps));
        setCurrentAppState(&s); // the connections store's verifier reaches the state through it
        return s;
    }

    // The pane in a window of the page's smallest size.
    KeysPane &openPane(QSize size = QSize(640, 480))
    {
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        pane = new KeysPane(*state, window.get());
        layout->addWidget(pane);
        window->resize(size);
        window->show();
        QApplication::processEvents();
        return *pane;
    }

    // The sheet, once it has what the keyring holds (unless `settled` is false).
    VenueCredentialSheet &openSheet(bool settled = true)
    {
        pane->editBroker();
        VenueCredentialSheet *sheet = pane->credentialSheet();
        EXPECT_TRUE(sheet);
        QApplication::processEvents();
        if (settled) {
            EXPECT_TRUE(test::eventually([&] { return !sheet->keyringBusy(); }));
        }
        return *sheet;
    }

    void storeKite(bool withToken = true)
    {
        storeSecret(KeychainVault::kiteAccount(QStringLiteral("api_key")), QStringLiteral("kite-key-1234567890"));
        storeSecret(KeychainVault::kiteAccount(QStringLiteral("api_secret")), QStringLiteral("kite-SECRET-1"));
        if (withToken)
            storeSecret(KeychainVault::kiteAccount(QStringLiteral("access_token")), QStringLiteral("at-0"));
        state->connections().reload();
    }

    QString stored(const QString &account) { return state->vault().read(account)->value_or(QString()); }

    // Bodies sent to the core that empty its broker credentials.
    qsizetype brokerEmptied() const
    {
        qsizetype count = 0;
        for (const QJsonObject &body : bodiesTo(kCredentials)) {
            if (body.value(QStringLiteral("replace")).toBool() && credentialsOf(body).isEmpty())
                ++count;
        }
        return count;
    }

    static void type(QLineEdit *input, const QString &text)
    {
        ASSERT_TRUE(input);
        input->setFocus();
        QTest::keyClicks(input, text);
    }

    FakeKiteServer kite;
    FakeBrowser browser;
    ScriptedOwnerAuthenticator owner;
    std::unique_ptr<QWidget> window;
    KeysPane *pane = nullptr;
};

TEST_F(KeysPaneTest, ProviderKeySavedRejectedAndRemoved)
{
    makeKeysState();
    ASSERT_TRUE(handCoreClient());
    KeysPane &p = openPane();

    awaitTask(p.submitKey(DataProvider::indianAPI, QStringLiteral("  \t\n")));
    EXPECT_EQ(p.note(), "IndianAPI: enter a key first.");
    EXPECT_FALSE(p.noteOK());

    awaitTask(p.submitKey(DataProvider::indianAPI, QStringLiteral(" ia-key-1234567890abcd \n")));
    EXPECT_EQ(p.note(), "IndianAPI key saved to the keyring.");
    EXPECT_TRUE(p.noteOK());
    EXPECT_FALSE(p.busyID());
    EXPECT_EQ(stored(KeychainVault::providerAccount(DataProvider::indianAPI)), "ia-key-1234567890abcd");
    EXPECT_EQ(credentialsOf(bodiesTo(kCredentials).last()), (QJsonObject{{kIndianAPIKey, "ia-key-1234567890abcd"}}));
    EXPECT_TRUE(p.providerRow(DataProvider::indianAPI)->config().fingerprint);
    EXPECT_TRUE(p.providerRow(DataProvider::indianAPI)->config().onRemove);
    EXPECT_FALSE(p.providerRow(DataProvider::genka)->config().fingerprint);
    EXPECT_FALSE(p.providerRow(DataProvider::genka)->config().onRemove);

    // A key the core rejects stays in the keyring; the note says so in red, once: the broker row, which this
    // save is not about, does not repeat it.
    script({{kCredentials, reply({{"ok", false}})}});
    awaitTask(p.submitKey(DataProvider::genka, QStringLiteral("gk-key-1234567890abcd")));
    EXPECT_EQ(p.note(), "Genka: core rejected the key.");
    EXPECT_FALSE(p.noteOK());
    EXPECT_TRUE(p.providerRow(DataProvider::genka)->config().fingerprint);
    EXPECT_FALSE(shown(child<QLabel>(&p, "keys.lastError"))) << "the failure is told a second time under Brokers";

    script({});
    awaitTask(p.removeKey(DataProvider::indianAPI));
    EXPECT_EQ(p.note(), "IndianAPI key removed from this computer.");
    EXPECT_TRUE(p.noteOK());
    EXPECT_FALSE(state->vault().hasProviderKey(DataProvider::indianAPI));
    EXPECT_EQ(bodiesTo(kCredentials).last().value("remove").toArray(), (QJsonArray{kIndianAPIKey}));
    // The row reads the keyring again on the keyring's thread, behind any call still queued there.
    EXPECT_TRUE(test::eventually([&] { return !p.providerRow(DataProvider::indianAPI)->config().fingerprint; }));
    EXPECT_FALSE(shown(child<QLabel>(&p, "keys.lastError"))) << "a success clears the store's error";
}

TEST_F(KeysPaneTest, AProviderPauseIsDoneOnlyWhenTheCoreDroppedTheKey)
{
    makeKeysState();
    storeSecret(KeychainVault::providerAccount(DataProvider::indianAPI), QStringLiteral("ia-key-1234567890abcd"));
    ASSERT_TRUE(handCoreClient());
    KeysPane &p = openPane();
    const QString paused = KeychainVault::enablementId(DataProvider::indianAPI);

    const struct
    {
        const char *name;
        QJsonObject drop;
        std::optional<QString> reason; // none: the drop succeeded
    } rows[] = {
        {"dropped", {}, std::nullopt},
        {"refused with a reason", reply({{"ok", false}, {"error", "fundamentals scope locked"}}),
         QStringLiteral("fundamentals scope locked")},
        {"refused without one", reply({{"ok", false}}), QStringLiteral("the core refused to drop it")},
        {"unreachable", cannedWithStatus(500), QStringLiteral("control API returned HTTP 500")},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        script({});
        awaitTask(p.toggleProvider(DataProvider::indianAPI, true));
        ASSERT_EQ(p.note(), "IndianAPI is in use again.");
        state->connections().setLastError(std::nullopt);

        script(row.drop.isEmpty() ? QJsonObject() : QJsonObject{{kCredentials, row.drop}});
        awaitTask(p.toggleProvider(DataProvider::indianAPI, false));
        EXPECT_EQ(bodiesTo(kCredentials).first().value("remove").toArray(), QJsonArray()) << "sanity";
        EXPECT_TRUE(KeychainVault::pausedKeys(*defaults).contains(paused)) << "the key stays off here either way";
        EXPECT_TRUE(state->vault().hasProviderKey(DataProvider::indianAPI));
        EXPECT_FALSE(p.providerRow(DataProvider::indianAPI)->enabled()) << "shown paused";
        if (!row.reason) {
            EXPECT_EQ(p.note(), "IndianAPI paused \u2014 the key stays in your keyring.");
            EXPECT_TRUE(p.noteOK());
        } else {
            EXPECT_EQ(p.note(), "Could not pause IndianAPI at the local core, which keeps using the key until "
                                "restart: " + *row.reason + ".");
            EXPECT_FALSE(p.noteOK());
        }
    }
}

TEST_F(KeysPaneTest, TheBrokerPauseIsDoneOnlyWhenTheCoreDroppedItsKeys)
{
    makeKeysState();
    storeKite();
    ASSERT_TRUE(handCoreClient());
    KeysPane &p = openPane();

    script({{kCredentials, reply({{"ok", false}, {"error", "portfolio scope locked"}})}});
    awaitTask(p.setBrokerSync(false));
    EXPECT_FALSE(p.noteOK());
    EXPECT_EQ(p.note(), "Could not hand your keys to the local core \u2014 live prices will fall back to the last "
                        "close. portfolio scope locked");
    EXPECT_TRUE(KeychainVault::pausedKeys(*defaults).contains("venue.zerodhaKite"));
    EXPECT_FALSE(shown(child<QLabel>(&p, "keys.lastError"))) << "told in the note, not again under the row";

    script({});
    awaitTask(p.setBrokerSync(false));
    EXPECT_EQ(p.note(), "Zerodha Kite paused \u2014 the credentials stay in your keyring.");
    EXPECT_TRUE(p.noteOK());
    EXPECT_GE(brokerEmptied(), 2) << "the pause empties the core's broker set";
    // Pausing leaves the credentials, the masked key and Verify in place.
    EXPECT_TRUE(p.brokerRow()->config().fingerprint);
    EXPECT_FALSE(p.brokerRow()->enabled());
    EXPECT_TRUE(shown(child<QPushButton>(&p, "keys.verify")));

    awaitTask(p.setBrokerSync(true));
    EXPECT_EQ(p.note(), "Zerodha Kite sync resumed.");
    EXPECT_EQ(credentialsOf(bodiesTo(kCredentials).last()).value("PORTFOLIO_KITE_ACCESS_TOKEN"), "at-0");
}

// A screen reader's toggle on a key's switch pauses the key as a click does: the switch and the PAUSED tag, the
// drop at the core, the note and the paused-key list, which a relaunch reads back (the switch stays off).
// Refreshes that change nothing tell a screen reader nothing about a key row: its buttons keep the names they have
// ("Save IndianAPI key" and the rest), not named again at every refresh.
TEST_F(KeysPaneTest, RefreshesThatChangeNothingNameNoKeyRowAgain)
{
    AppStyle::install();
    makeKeysState();
    storeSecret(KeychainVault::providerAccount(DataProvider::indianAPI), QStringLiteral("ia-key-1234567890abcd"));
    ASSERT_TRUE(connect());
    openPane();
    SecretRow *row = pane->providerRow(DataProvider::indianAPI);
    ASSERT_TRUE(test::eventually(
        [&] {
            auto *toggle = child<QAbstractButton>(row, "secretRowSwitch");
            return shown(toggle) && toggle->isEnabled();
        }));
    const QList<QPushButton *> buttons = row->findChildren<QPushButton *>();
    ASSERT_TRUE(std::any_of(buttons.begin(), buttons.end(),
                            [](const QPushButton *b) { return b->accessibleName().endsWith(QStringLiteral(" key")); }))
        << "the row's buttons are named for its key";
    test::AccessibleEvents events;
    for (int i = 0; i < 3; ++i)
        Q_EMIT state->changed(AppState::Field::capability);
    QApplication::processEvents();
    EXPECT_EQ(events.of(QAccessible::NameChanged, row), QStringList());
}

// Idle, over polls that each read the core's state and every fifth its capability report (asked again while none
// came), and over Re-checks: a screen reader hears only what changed. Re-check tells its new label once as it
// becomes "Re-checking…" and once as it is "Re-check" again, each with its state, never the label it already had;
// the report's warning lines, which say the same, are not told again.
TEST_F(KeysPaneTest, IdleAndOverReChecksAReaderHearsOnlyWhatChanged)
{
    makeKeysState();
    storeSecret(KeychainVault::providerAccount(DataProvider::indianAPI), QStringLiteral("ia-key-1234567890abcd"));
    const QString capability = QStringLiteral("GET /providers/capability");
    script({{capability, status(500)}}); // no report: every fifth poll asks again
    ASSERT_TRUE(connect());
    openPane();
    auto *recheck = child<QPushButton>(pane, "keys.recheck");
    ASSERT_TRUE(test::eventually([&] { return recheck->isEnabled(); }));
    const QStringList oneCheck = {QStringLiteral("NameChanged QPushButton keys.recheck: Re-checking\u2026"),
                                  QStringLiteral("StateChanged QPushButton keys.recheck: Re-checking\u2026"),
                                  QStringLiteral("NameChanged QPushButton keys.recheck: Re-check"),
                                  QStringLiteral("StateChanged QPushButton keys.recheck: Re-check")};
    const auto checks = [&](int count) {
        QStringList lines;
        for (int i = 0; i < count; ++i)
            lines << oneCheck;
        return lines;
    };
    {
        test::AccessibleEvents events;
        const qsizetype asked = countOf(capability);
        for (int i = 0; i < 10; ++i)
            ASSERT_TRUE(awaitTask(state->refresh()));
        QApplication::processEvents();
        const qsizetype retries = countOf(capability) - asked;
        ASSERT_GE(retries, 2) << "every fifth poll asks for the report";
        EXPECT_EQ(events.spoken(pane), checks(int(retries))) << "idle, no report";
    }
    script({});
    const auto recheckOnce = [&] {
        const qsizetype asked = countOf(capability);
        test::press(recheck, Press::pressAction);
        return QTest::qWaitFor(
            [&] { return countOf(capability) > asked && !state->providers().capabilityBusy && recheck->isEnabled(); },
            10000);
    };
    ASSERT_TRUE(recheckOnce());
    ASSERT_TRUE(test::eventually([&] { return !pane->findChildren<QWidget *>(QStringLiteral("keys.warning")).isEmpty(); }))
        << "the report's warnings show";
    ASSERT_TRUE(layoutsSettled());
    {
        test::AccessibleEvents events;
        for (int i = 0; i < 10; ++i)
            ASSERT_TRUE(awaitTask(state->refresh()));
        QApplication::processEvents();
        EXPECT_EQ(events.spoken(pane), QStringList()) << "idle, with the report";
    }
    {
        test::AccessibleEvents events;
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(recheckOnce());
        QApplication::processEvents();
        EXPECT_EQ(events.spoken(pane), checks(3)) << "three Re-checks bringing the same report";
    }
}

TEST_F(KeysPaneTest, TheSwitchsAccessibleTogglePausesTheKeyAsAClickDoes)
{
    AppStyle::install(); // the application's interfaces for its controls
    makeKeysState();
    storeSecret(KeychainVault::providerAccount(DataProvider::indianAPI), QStringLiteral("ia-key-1234567890abcd"));
    ASSERT_TRUE(connect()); // the switch works while the core runs
    KeysPane &p = openPane();
    const QString id = KeychainVault::enablementId(DataProvider::indianAPI);
    // The switch and the PAUSED tag of the key's row in the pane open now.
    const auto rowParts = [&] {
        SecretRow *row = pane->providerRow(DataProvider::indianAPI);
        return std::pair{child<QAbstractButton>(row, "secretRowSwitch"), child<QLabel>(row, "secretRowPaused")};
    };
    ASSERT_TRUE(test::eventually([&] { return shown(rowParts().first) && rowParts().first->isEnabled(); }))
        << "the stored key's switch, ready for a click";
    auto [toggle, paused] = rowParts();
    ASSERT_TRUE(toggle->isChecked());
    EXPECT_FALSE(shown(paused));

    QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(toggle);
    ASSERT_TRUE(reader && reader->actionInterface());
    EXPECT_EQ(reader->role(), QAccessible::CheckBox);
    EXPECT_EQ(reader->text(QAccessible::Name), QStringLiteral("IndianAPI enabled"));
    EXPECT_TRUE(reader->state().checked);
    ASSERT_TRUE(reader->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    reader->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());

    ASSERT_TRUE(test::eventually([&] { return p.note() == "IndianAPI paused \u2014 the key stays in your keyring."; }))
        << p.note().value_or(QStringLiteral("no note")).toStdString();
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_FALSE(reader->state().checked);
    EXPECT_TRUE(shown(paused));
    const QList<QJsonObject> sent = bodiesTo(kCredentials);
    EXPECT_TRUE(std::any_of(sent.cbegin(), sent.cend(), [](const QJsonObject &b) {
        return b.value("remove").toArray() == QJsonArray{kIndianAPIKey};
    })) << "the core was asked to drop the key";
    EXPECT_TRUE(KeychainVault::pausedKeys(*defaults).contains(id));
    EXPECT_TRUE(state->vault().hasProviderKey(DataProvider::indianAPI)) << "paused, not removed";

    // A relaunch: a new state over the settings file as written.
    ASSERT_EQ(defaults->flush(), QSettings::NoError);
    window.reset();
    awaitTask(state->shutdown());
    state.reset();
    defaults = std::make_unique<SettingsStore>(settingsDir.filePath(QStringLiteral("defaults.ini")), QSettings::IniFormat);
    makeKeysState();
    ASSERT_TRUE(connect());
    openPane();
    ASSERT_TRUE(test::eventually([&] { return shown(rowParts().first); }));
    EXPECT_FALSE(rowParts().first->isChecked()) << "still paused after a relaunch";
    EXPECT_TRUE(shown(rowParts().second));
}

TEST_F(KeysPaneTest, RevokeAfterAFailedLogoutStopsAndKeepsEverything)
{
    makeKeysState();
    storeKite();
    storeSecret(kitePinnedUserAccount(), QStringLiteral("AB1234"));
    ASSERT_TRUE(handCoreClient());
    KeysPane &p = openPane();
    ASSERT_TRUE(p.brokerRow()->config().onRemove);

    kite.status = 500;
    kite.body = R"({"status":"error","message":"Kite is down"})";
    awaitTask(p.revokeBroker());
    ASSERT_EQ(kite.requests.size(), 1) << "the logout went to the configured broker";
    EXPECT_EQ(kite.requests[0].method, "DELETE");
    ASSERT_TRUE(p.note());
    EXPECT_TRUE(p.note()->startsWith("Kite is still connected: ")) << p.note()->toStdString();
    EXPECT_TRUE(p.note()->endsWith(". Nothing was deleted locally."));
    EXPECT_FALSE(p.note()->contains("revoked locally"));
    EXPECT_FALSE(p.noteOK());
    EXPECT_EQ(stored(KeychainVault::kiteAccount(QStringLiteral("access_token"))), "at-0");
    EXPECT_EQ(stored(kitePinnedUserAccount()), "AB1234");
    EXPECT_EQ(brokerEmptied(), 0) << "the core kept its credentials";
    EXPECT_TRUE(requestsTo(QStringLiteral("/runtime/config")).isEmpty());
    EXPECT_TRUE(p.brokerRow()->config().fingerprint);
    EXPECT_TRUE(logged(QStringLiteral("key venue.revoke zerodhaKite")));

    // Logged out: the credentials go, then the core's copy.
    kite.status = 200;
    kite.body = R"({"status":"success","data":true})";
    awaitTask(p.revokeBroker());
    EXPECT_EQ(p.note(), "Zerodha Kite revoked.");
    EXPECT_TRUE(p.noteOK());
    EXPECT_FALSE(state->vault().read(KeychainVault::kiteAccount(QStringLiteral("api_key")))->has_value());
    EXPECT_EQ(brokerEmptied(), 1);
    EXPECT_EQ(p.brokerRow()->config().subtitle, "Not connected");
    EXPECT_FALSE(p.brokerRow()->config().fingerprint);
    EXPECT_FALSE(p.brokerRow()->config().onRemove);
    EXPECT_FALSE(shown(child<QWidget>(&p, "keys.scopeRow")));
    EXPECT_FALSE(shown(child<QPushButton>(&p, "keys.verify")));
}

TEST_F(KeysPaneTest, RevokeReportsACoreThatKeptItsCopy)
{
    makeKeysState();
    storeKite(false); // no token: nothing to log out
    ASSERT_TRUE(handCoreClient());
    KeysPane &p = openPane();
    script({{kCredentials, reply({{"ok", false}})}});
    awaitTask(p.revokeBroker());
    EXPECT_EQ(p.note(), "Zerodha Kite revoked locally, but the core still holds its keys until restart.");
    EXPECT_FALSE(p.noteOK());
    EXPECT_TRUE(kite.requests.isEmpty());
}

TEST_F(KeysPaneTest, VerifyReportsEachOutcome)
{
    makeKeysState();
    storeKite();
    KeysPane &p = openPane();
    ASSERT_TRUE(shown(child<QPushButton>(&p, "keys.verify")));
    EXPECT_EQ(p.brokerRow()->config().subtitle, "Key saved \u2014 not verified");

    awaitTask(p.verifyBroker());
    EXPECT_FALSE(p.noteOK()) << "no core";
    EXPECT_EQ(p.note(), state->connections().verificationNotice());
    EXPECT_TRUE(shown(child<QLabel>(&p, "keys.verificationNotice")));
    EXPECT_EQ(p.brokerRow()->config().subtitle, "Key saved \u2014 not verified") << "the status is kept";

    ASSERT_TRUE(handCoreClient());
    script({{kSync, reply({{"ok", false}, {"error", "TokenException: token expired"}})}});
    awaitTask(p.verifyBroker());
    EXPECT_EQ(p.note(), "TokenException: token expired");
    EXPECT_EQ(p.brokerRow()->config().subtitle, "TokenException: token expired");
    EXPECT_FALSE(shown(child<QLabel>(&p, "keys.verificationNotice")));

    script({});
    awaitTask(p.verifyBroker());
    EXPECT_EQ(p.note(), "Zerodha Kite verified \u2014 read-only.");
    EXPECT_TRUE(p.noteOK());
    EXPECT_EQ(p.brokerRow()->config().subtitle, "Connected");
    EXPECT_TRUE(logged(QStringLiteral("key venue.verify zerodhaKite ok")));
}

// The broker's "Checked" time, in the row's open details, reads as a clock on its own India day and as a date from
// the midnight after it: the pane's clock wakes at that midnight, and not again for it.
TEST_F(KeysPaneTest, TheCheckedTimeTurnsIntoADateAtIndiaMidnight)
{
    const auto ist = [](int day, int h, int m, int sec, int ms = 0) {
        return QDateTime(QDate(2026, 12, day), QTime(h, m, sec, ms), QTimeZone(19800));
    };
    clock.setNow(ist(13, 23, 59, 50));
    makeKeysState();
    storeKite();
    ASSERT_TRUE(handCoreClient());
    script({});
    KeysPane &p = openPane();
    awaitTask(p.verifyBroker());
    ASSERT_EQ(p.brokerRow()->config().subtitle, "Connected");
    p.brokerRow()->openDetails(); // the row's details tell when it was checked
    ASSERT_TRUE(test::eventually([&] { return p.brokerRow()->detailsPopover() && p.brokerRow()->detailsPopover()->isVisible(); }));
    const auto checkedShows = [&](const QString &text) {
        const QList<QLabel *> labels = p.brokerRow()->findChildren<QLabel *>();
        return std::any_of(labels.begin(), labels.end(), [&](QLabel *l) { return l->text() == text; });
    };
    EXPECT_TRUE(checkedShows(QStringLiteral("23:59:50 IST")));
    EXPECT_EQ(p.ticks()->nextWake().value_or(QDateTime()), ist(14, 0, 0, 0)) << "the pane wakes at midnight";

    clock.setNow(ist(13, 23, 59, 59, 999));
    p.ticks()->catchUp();
    EXPECT_TRUE(checkedShows(QStringLiteral("23:59:50 IST")));
    clock.setNow(ist(14, 0, 0, 0));
    p.ticks()->catchUp();
    EXPECT_TRUE(checkedShows(QStringLiteral("13 Dec 23:59 IST")));
    EXPECT_FALSE(checkedShows(QStringLiteral("23:59:50 IST")));
    EXPECT_FALSE(p.ticks()->nextWake().has_value()) << "a date does not change with the time";
}

TEST_F(KeysPaneTest, TheSheetGivesTheFocusBackToTheRowsMenuHoweverItsItemWasChosen)
{
    makeKeysState();
    storeSecret(KeychainVault::kiteAccount(QStringLiteral("api_key")), QStringLiteral("kite-key-1234567890"));
    storeSecret(KeychainVault::kiteAccount(QStringLiteral("api_secret")), QStringLiteral("kite-SECRET-1"));
    state->connections().reload();
    openPane();
    auto *row = pane->findChild<SecretRow *>(QStringLiteral("keys.row.zerodhaKite"));
    ASSERT_TRUE(row);
    auto *menuButton = row->findChild<QToolButton *>(QStringLiteral("secretRowMenu"));
    ASSERT_TRUE(menuButton && menuButton->menu());
    ASSERT_TRUE(test::eventually(
        [&] {
            for (QAction *action : menuButton->menu()->actions())
                if (action->text() == QStringLiteral("Update keys\u2026") || action->text() == QStringLiteral("Connect\u2026"))
                    return true;
            return false;
        }));
    // A screen reader chooses the menu's item without the focus ever reaching the menu button.
    QWidget *elsewhere = nullptr;
    for (QWidget *widget : pane->findChildren<QWidget *>())
        if (widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus)
            && widget != menuButton) {
            elsewhere = widget;
            break;
        }
    ASSERT_TRUE(elsewhere);
    ASSERT_TRUE(test::focusByKeyboard(elsewhere));
    for (QAction *action : menuButton->menu()->actions())
        if (action->text() == QStringLiteral("Update keys\u2026") || action->text() == QStringLiteral("Connect\u2026"))
            action->trigger();
    QPointer<VenueCredentialSheet> sheet = pane->credentialSheet();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(test::eventually(
        [&] { return QApplication::focusWidget() && QApplication::focusWidget()->window() == sheet; }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(test::eventually([&] { return !sheet || !sheet->isVisible(); }));
    // The window manager hands activation back to the window under the sheet.
    pane->window()->activateWindow();
    QApplication::setActiveWindow(pane->window());
    EXPECT_TRUE(test::eventually([&] { return QApplication::focusWidget() == menuButton; }))
        << test::focusName().toStdString();
}

TEST_F(KeysPaneTest, AReaderOpensARowsMenuMeetsItsItemsAndFocusesItsButton)
{
    makeKeysState();
    openPane();
    SecretRow *row = pane->providerRow(DataProvider::indianAPI);
    ASSERT_TRUE(row);
    auto *menuButton = row->findChild<QToolButton *>(QStringLiteral("secretRowMenu"));
    ASSERT_TRUE(menuButton && menuButton->menu());
    ASSERT_TRUE(test::eventually([&] { return menuButton->isVisible() && menuButton->isEnabled()
                                             && menuButton->menu()->actions().size() == 2; }));
    QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(menuButton);
    ASSERT_TRUE(reader && reader->actionInterface());
    EXPECT_EQ(reader->role(), QAccessible::ButtonMenu);
    EXPECT_EQ(reader->text(QAccessible::Name), QStringLiteral("IndianAPI actions"));
    EXPECT_TRUE(reader->state().hasPopup);
    const QStringList actions = reader->actionInterface()->actionNames();
    EXPECT_TRUE(actions.contains(QAccessibleActionInterface::showMenuAction())) << actions.join(u',').toStdString();
    ASSERT_TRUE(actions.contains(QAccessibleActionInterface::setFocusAction())) << actions.join(u',').toStdString();

    // The reader's focus call moves the keyboard focus to the button.
    window->activateWindow();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), quorvanta::test::kHungAfterMs));
    reader->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
    EXPECT_TRUE(test::eventually([&] { return menuButton->hasFocus(); })) << test::focusName().toStdString();
    EXPECT_TRUE(reader->state().focused);

    // Its menu is its child, with the items a reader can choose; ShowMenu opens it on its first item, which holds
    // the focus while it is open.
    ASSERT_EQ(reader->childCount(), 1);
    QAccessibleInterface *menu = reader->child(0);
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->role(), QAccessible::PopupMenu);
    QStringList items;
    for (int i = 0; i < menu->childCount(); ++i)
        items << menu->child(i)->text(QAccessible::Name);
    EXPECT_EQ(items, (QStringList{QStringLiteral("Add key\u2026"), QStringLiteral("Get a key")}));
    reader->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
    ASSERT_TRUE(test::eventually([&] { return menuButton->menu()->isVisible(); })) << "the menu never opened";
    EXPECT_TRUE(reader->state().expanded);
    ASSERT_TRUE(menuButton->menu()->activeAction());
    EXPECT_EQ(menuButton->menu()->activeAction()->text(), QStringLiteral("Add key\u2026"));
    QStringList focused;
    for (int i = 0; i < menu->childCount(); ++i)
        if (menu->child(i)->state().focused)
            focused << menu->child(i)->text(QAccessible::Name);
    EXPECT_EQ(focused, QStringList{QStringLiteral("Add key\u2026")});
    // A refresh of the row while its menu is open leaves the menu and its items in place.
    QAction *first = menuButton->menu()->activeAction();
    row->setConfig(row->config());
    EXPECT_EQ(menuButton->menu()->activeAction(), first);
    EXPECT_TRUE(menuButton->menu()->isVisible());
    // Choosing the item does what it says.
    QTest::keyClick(menuButton->menu(), Qt::Key_Return);
    EXPECT_TRUE(test::eventually([&] { return !menuButton->menu()->isVisible() && row->editing(); }));
    EXPECT_FALSE(reader->state().expanded);

    // Opened from the keyboard, the menu starts on its first item too (the button runs the menu until it closes,
    // so what it shows is read from within).
    row->setEditing(false);
    ASSERT_TRUE(test::focusByKeyboard(menuButton));
    QString onOpen = QStringLiteral("never opened");
    QTimer::singleShot(0, menuButton, [&] {
        QMenu *shown = menuButton->menu();
        onOpen = shown->isVisible() && shown->activeAction() ? shown->activeAction()->text() : QStringLiteral("none");
        shown->close();
    });
    QTest::keyClick(menuButton, Qt::Key_Space);
    EXPECT_EQ(onOpen, QStringLiteral("Add key\u2026"));
}

TEST_F(KeysPaneTest, SheetWithOnlyTheApiKeyStored)
{
    makeKeysState();
    storeSecret(KeychainVault::kiteAccount(QStringLiteral("api_key")), QStringLiteral("kite-key-1234567890"));
    storeSecret(KeychainVault::kiteAccount(QStringLiteral("access_token")), QStringLiteral("at-0"));
    state->connections().reload();
    openPane();
    VenueCredentialSheet &sheet = openSheet();
    ASSERT_TRUE(sheet.isVisible());

    auto *apiKey = child<QLineEdit>(&sheet, "keys.sheet.input.api_key");
    auto *secret = child<QLineEdit>(&sheet, "keys.sheet.input.api_secret");
    auto *token = child<QLineEdit>(&sheet, "keys.sheet.input.access_token");
    auto *login = child<QPushButton>(&sheet, "keys.sheet.login");
    auto *save = child<QPushButton>(&sheet, "keys.sheet.save");
    EXPECT_EQ(apiKey->text(), "kite-key-1234567890") << "the key is shown in clear";
    EXPECT_TRUE(shown(child<QLabel>(&sheet, "keys.sheet.stored.api_key")));
    EXPECT_FALSE(shown(child<QLabel>(&sheet, "keys.sheet.stored.api_secret")));
    EXPECT_TRUE(save->isEnabled()) << "the pre-filled key counts";
    EXPECT_FALSE(login->isEnabled()) << "no secret yet";

    // A stored secret is never brought in: the token field is empty, masked, with the bullet placeholder.
    EXPECT_TRUE(token->text().isEmpty());
    EXPECT_EQ(token->echoMode(), QLineEdit::Password);
    EXPECT_EQ(token->placeholderText(), QString(12, QChar(0x2022)));
    EXPECT_TRUE(shown(child<QLabel>(&sheet, "keys.sheet.stored.access_token")));
    EXPECT_EQ(child<QLabel>(&sheet, "keys.sheet.note.access_token")->text(),
              "Saved on this computer. Leave blank to keep it, or type a new value to replace it.");
    EXPECT_EQ(child<QLabel>(&sheet, "keys.sheet.note.api_secret")->text(), "Not saved yet.");
    QTest::mouseClick(child<QWidget>(&sheet, "keys.sheet.eye.access_token"), Qt::LeftButton);
    EXPECT_EQ(token->echoMode(), QLineEdit::Normal);
    EXPECT_TRUE(token->text().isEmpty());

    // A typed secret counts for the login until the input is cleared again.
    type(secret, QStringLiteral("s"));
    EXPECT_TRUE(login->isEnabled());
    secret->selectAll();
    QTest::keyClick(secret, Qt::Key_Backspace);
    EXPECT_EQ(sheet.values().value("api_secret"), QString()) << "a cleared input keeps an empty entry";
    EXPECT_FALSE(login->isEnabled());
    EXPECT_TRUE(sheet.hasCredential("api_key"));
    EXPECT_FALSE(sheet.hasCredential("api_secret"));

    // Cancel drops what was typed and stores nothing.
    type(secret, QStringLiteral("typed-secret"));
    QTest::mouseClick(child<QPushButton>(&sheet, "keys.sheet.cancel"), Qt::LeftButton);
    EXPECT_TRUE(test::eventually([&] { return !pane->credentialSheet(); }));
    EXPECT_FALSE(state->vault().read(KeychainVault::kiteAccount(QStringLiteral("api_secret")))->has_value());
}

// The rows show masks of what the keyring holds. A keyring that answers late (its unlock prompt open, or a slow
// Secret Service) is waited for off the UI thread: the pane paints meanwhile, a provider row busy and the broker
// row dotted, and the masks come with the answer. A reveal reads the keyring the same way, after the owner check.
TEST_F(KeysPaneTest, RowsWaitForALateKeyringWhileThePanePaints)
{
    makeKeysState();
    storeKite();
    const QString service = QString::fromLatin1(KeychainVault::service);
    const QString genkaAccount = KeychainVault::providerAccount(DataProvider::genka);
    const QString genkaKey = QStringLiteral("genka-key-1234567890");
    // Stored by another program since the state read them: the vault's cache has no answer.
    const auto storedElsewhere = [&](const QString &account, const QByteArray &value) {
        (void)state->vault().remove(account);
        secrets->put(service, account, value);
    };
    storedElsewhere(KeychainVault::kiteAccount(QStringLiteral("api_key")), "kite-key-1234567890");
    storedElsewhere(genkaAccount, genkaKey.toUtf8());

    secrets->holdCalls(20s);
    KeysPane &p = openPane();
    ASSERT_TRUE(test::eventually([&] { return secrets->heldCalls() == 1; }))
        << "the keyring was asked on the UI thread";
    SecretRow *genka = p.providerRow(DataProvider::genka);
    EXPECT_TRUE(repaints(genka)) << "the pane stopped painting";
    EXPECT_TRUE(genka->config().busy);
    EXPECT_FALSE(genka->keyStored());
    EXPECT_EQ(p.brokerRow()->config().fingerprint, QStringLiteral("\u2022\u2022\u2022\u2022"));

    secrets->releaseCalls();
    ASSERT_TRUE(test::eventually([&] { return !genka->config().busy; })) << "the answer never arrived";
    EXPECT_EQ(genka->config().fingerprint, KeychainVault::mask(genkaKey));
    EXPECT_FALSE(p.providerRow(DataProvider::indianAPI)->keyStored());
    EXPECT_FALSE(p.providerRow(DataProvider::indianAPI)->config().busy);
    EXPECT_EQ(p.brokerRow()->config().fingerprint, KeychainVault::mask(QStringLiteral("kite-key-1234567890")));

    // The reveal, with the value gone from the vault's cache again.
    storedElsewhere(genkaAccount, genkaKey.toUtf8());
    owner.enqueue({OwnerCheckResult::Kind::passed, std::nullopt});
    secrets->holdCalls(20s);
    QCoro::Task<> revealing = genka->revealWithAuthentication();
    ASSERT_TRUE(test::eventually([&] { return secrets->heldCalls() == 1; }))
        << "the reveal read the keyring on the UI thread";
    EXPECT_TRUE(repaints(genka)) << "the pane stopped painting";
    EXPECT_TRUE(genka->authenticating());
    EXPECT_FALSE(genka->revealed());

    secrets->releaseCalls();
    ASSERT_TRUE(test::eventually([&] { return !genka->authenticating(); }));
    EXPECT_EQ(genka->revealed(), genkaKey);
    genka->hideNow();
}

// A keyring that answers late (its unlock prompt open, or a slow Secret Service) is waited for off the UI thread,
// both for what the sheet shows as stored and for the save: the sheet paints and shows busy meanwhile, and the
// answer arrives as it would at once.
TEST_F(KeysPaneTest, SheetWaitsForALateKeyringWhileItPaints)
{
    makeKeysState();
    openPane();
    // Stored by another program since the pane read them: the vault's cache has no answer.
    for (const char *field : {"api_key", "api_secret", "access_token"})
        (void)state->vault().remove(KeychainVault::kiteAccount(QString::fromLatin1(field)));
    const QString service = QString::fromLatin1(KeychainVault::service);
    secrets->put(service, KeychainVault::kiteAccount(QStringLiteral("api_key")), "kite-key-1234567890");

    secrets->holdCalls(20s);
    VenueCredentialSheet &sheet = openSheet(false);
    ASSERT_TRUE(test::eventually([&] { return secrets->heldCalls() == 1; }))
        << "the keyring was asked on the UI thread";
    auto *apiKey = child<QLineEdit>(&sheet, "keys.sheet.input.api_key");
    auto *save = child<QPushButton>(&sheet, "keys.sheet.save");
    auto *login = child<QPushButton>(&sheet, "keys.sheet.login");
    PaintCounter counter;
    sheet.installEventFilter(&counter);
    sheet.update();
    EXPECT_TRUE(test::eventually([&] { return counter.paints > 0; })) << "the sheet stopped painting";
    EXPECT_TRUE(sheet.keyringBusy());
    EXPECT_FALSE(save->isEnabled());
    EXPECT_FALSE(login->isEnabled());
    EXPECT_FALSE(shown(child<QLabel>(&sheet, "keys.sheet.stored.api_key")));

    secrets->releaseCalls();
    ASSERT_TRUE(test::eventually([&] { return !sheet.keyringBusy(); }));
    EXPECT_EQ(apiKey->text(), "kite-key-1234567890");
    EXPECT_TRUE(shown(child<QLabel>(&sheet, "keys.sheet.stored.api_key")));
    EXPECT_FALSE(shown(child<QLabel>(&sheet, "keys.sheet.stored.api_secret")));
    EXPECT_TRUE(save->isEnabled());

    // The save waits the same way, with the sheet open and its actions disabled until the keyring answers.
    type(child<QLineEdit>(&sheet, "keys.sheet.input.api_secret"), QStringLiteral("kite-SECRET-1"));
    EXPECT_TRUE(login->isEnabled());
    secrets->holdCalls(20s);
    QTest::mouseClick(save, Qt::LeftButton);
    ASSERT_TRUE(test::eventually([&] { return secrets->heldCalls() == 1; }))
        << "the keyring was written on the UI thread";
    counter.paints = 0;
    sheet.update();
    EXPECT_TRUE(test::eventually([&] { return counter.paints > 0; })) << "the sheet stopped painting";
    EXPECT_EQ(pane->credentialSheet(), &sheet);
    EXPECT_TRUE(sheet.keyringBusy());
    EXPECT_FALSE(save->isEnabled());
    EXPECT_FALSE(login->isEnabled());
    sheet.removeEventFilter(&counter);

    secrets->releaseCalls();
    ASSERT_TRUE(test::eventually([&] { return !pane->credentialSheet(); })) << "a saved sheet closes";
    EXPECT_EQ(secrets->peek(service, KeychainVault::kiteAccount(QStringLiteral("api_secret"))), "kite-SECRET-1");
    EXPECT_EQ(stored(KeychainVault::kiteAccount(QStringLiteral("api_key"))), "kite-key-1234567890");
}

TEST_F(KeysPaneTest, SheetSaveStoresAndHandsOverOrStaysOpenOnAKeyringFailure)
{
    makeKeysState();
    ASSERT_TRUE(handCoreClient());
    openPane();
    VenueCredentialSheet &sheet = openSheet();
    auto *save = child<QPushButton>(&sheet, "keys.sheet.save");
    EXPECT_FALSE(save->isEnabled());
    type(child<QLineEdit>(&sheet, "keys.sheet.input.api_key"), QStringLiteral("   "));
    EXPECT_FALSE(save->isEnabled()) << "spaces only";
    EXPECT_FALSE(child<QPushButton>(&sheet, "keys.sheet.login")->isEnabled());

    type(child<QLineEdit>(&sheet, "keys.sheet.input.api_key"), QStringLiteral("kite-key-1"));
    type(child<QLineEdit>(&sheet, "keys.sheet.input.api_secret"), QStringLiteral("kite-SECRET-1"));
    EXPECT_TRUE(save->isEnabled());

    // The keyring refuses: the sheet, where the save was asked, says so and why (a sheet that looked as it did
    // before the save would tell nothing), and the pane behind it does not tell it again.
    secrets->failNextCalls(1, SecretStoreError{SecretStoreError::Kind::locked, 2, {}});
    QTest::mouseClick(save, Qt::LeftButton);
    ASSERT_TRUE(test::eventually([&] { return !sheet.keyringBusy(); }));
    EXPECT_EQ(pane->credentialSheet(), &sheet) << "a failed save leaves the sheet open";
    EXPECT_EQ(sheet.values().value("api_secret"), "kite-SECRET-1") << "with everything typed";
    auto *saveError = child<QLabel>(&sheet, "keys.sheet.saveError");
    ASSERT_NE(saveError, nullptr) << "the sheet has no place for a refused save";
    EXPECT_TRUE(saveError->isVisible());
    EXPECT_EQ(saveError->text(), QStringLiteral("Could not save Zerodha Kite keys: ") + keyringLockedText());
    EXPECT_EQ(child<QLabel>(&sheet, "keys.sheet.note.api_secret")->text(), "Not saved yet.");
    EXPECT_FALSE(shown(child<QLabel>(pane, "keys.lastError"))) << "the pane behind the sheet tells it too";
    EXPECT_FALSE(pane->note());

    type(child<QLineEdit>(&sheet, "keys.sheet.input.access_token"), QStringLiteral("at-typed"));
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_TRUE(test::eventually([&] { return !pane->credentialSheet(); }));
    EXPECT_EQ(stored(KeychainVault::kiteAccount(QStringLiteral("api_key"))), "kite-key-1") << "stored trimmed";
    EXPECT_EQ(stored(KeychainVault::kiteAccount(QStringLiteral("api_secret"))), "kite-SECRET-1");
    ASSERT_TRUE(waitForRequests(kSync, 1)) << "the keys were handed over and the broker synced";
    EXPECT_EQ(credentialsOf(bodiesTo(kCredentials).last()),
              (QJsonObject{{"PORTFOLIO_KITE_API_KEY", "kite-key-1"}, {"PORTFOLIO_KITE_ACCESS_TOKEN", "at-typed"}}));
    EXPECT_EQ(pane->brokerRow()->config().subtitle, "Key saved \u2014 not verified");
}

class CredentialSheetFilled : public KeysPaneTest, public ::testing::WithParamInterface<Fill>
{
};

// What the credential sheet shows is what it saves, however the text came into its fields: every field filled
// without a key press shows its text through the sheet's own refreshes, counts for Save and the login, and Save
// pressed over the bus stores each in the keyring, hands the keys over and leaves the broker row reading them saved.
// The pasted request token counts for Exchange and is what Exchange sends.
TEST_P(CredentialSheetFilled, SavesWhatItsFieldsShow)
{
    makeKeysState();
    ASSERT_TRUE(handCoreClient());
    openPane();
    ASSERT_EQ(pane->brokerRow()->config().subtitle, "Not connected");
    VenueCredentialSheet &sheet = openSheet();
    auto *save = child<QPushButton>(&sheet, "keys.sheet.save");
    auto *login = child<QPushButton>(&sheet, "keys.sheet.login");
    ASSERT_FALSE(save->isEnabled());
    const QList<std::pair<QString, QString>> values = {{QStringLiteral("api_key"), QStringLiteral("kite-key-9")},
                                                       {QStringLiteral("api_secret"), QStringLiteral("kite-SECRET-9")},
                                                       {QStringLiteral("access_token"), QStringLiteral("at-9")}};
    for (const auto &[key, value] : values)
        ASSERT_TRUE(fill(child<QLineEdit>(&sheet, "keys.sheet.input." + key), value, GetParam())) << key.toStdString();
    EXPECT_TRUE(save->isEnabled());
    EXPECT_TRUE(login->isEnabled()) << "the key and the secret count for the login";
    // The sheet refreshes as the store tells of a change: the fields keep what they show.
    Q_EMIT state->connections().brokersChanged();
    QApplication::processEvents();
    for (const auto &[key, value] : values) {
        EXPECT_EQ(child<QLineEdit>(&sheet, "keys.sheet.input." + key)->text(), value) << key.toStdString();
        EXPECT_EQ(sheet.values().value(key), value) << key.toStdString();
    }

    auto *exchange = child<QPushButton>(&sheet, "keys.sheet.exchange");
    QTest::mouseClick(child<QWidget>(&sheet, "keys.sheet.manualToggle"), Qt::LeftButton);
    ASSERT_FALSE(exchange->isEnabled());
    ASSERT_TRUE(fill(child<QLineEdit>(&sheet, "keys.sheet.requestToken"), QStringLiteral("RT-9"), GetParam()));
    EXPECT_TRUE(exchange->isEnabled());
    EXPECT_EQ(sheet.requestToken(), "RT-9");

    test::press(save, Press::pressAction);
    ASSERT_TRUE(test::eventually([&] { return !pane->credentialSheet(); })) << "a saved sheet closes";
    for (const auto &[key, value] : values)
        EXPECT_EQ(stored(KeychainVault::kiteAccount(key)), value) << key.toStdString();
    EXPECT_EQ(pane->brokerRow()->config().subtitle, "Key saved \u2014 not verified");
    ASSERT_TRUE(waitForRequests(kSync, 1)) << "the keys were handed over and the broker synced";
    EXPECT_EQ(credentialsOf(bodiesTo(kCredentials).last()),
              (QJsonObject{{"PORTFOLIO_KITE_API_KEY", "kite-key-9"}, {"PORTFOLIO_KITE_ACCESS_TOKEN", "at-9"}}));
}

INSTANTIATE_TEST_SUITE_P(Fills, CredentialSheetFilled, ::testing::ValuesIn(allFills),
                         [](const ::testing::TestParamInfo<Fill> &info) { return fillName(info.param); });

// A Save that would store nothing (every value only line breaks, which the keyring is given trimmed) stays open and
// says so: nothing in the keyring, the broker row still not connected.
TEST_F(KeysPaneTest, ASaveThatStoresNothingStaysOpenAndSaysSo)
{
    makeKeysState();
    ASSERT_TRUE(handCoreClient());
    openPane();
    VenueCredentialSheet &sheet = openSheet();
    auto *save = child<QPushButton>(&sheet, "keys.sheet.save");
    ASSERT_TRUE(fill(child<QLineEdit>(&sheet, "keys.sheet.input.api_key"), QStringLiteral("\n"), Fill::replaceText));
    ASSERT_TRUE(save->isEnabled()) << "a line break counts for Save";
    const qsizetype handedOver = bodiesTo(kCredentials).size();
    auto *saveError = child<QLabel>(&sheet, "keys.sheet.saveError");
    test::AccessibleEvents events;
    test::press(save, Press::pressAction);
    ASSERT_TRUE(test::eventually([&] { return !pane->credentialSheet() || saveError->isVisible(); }));
    ASSERT_EQ(pane->credentialSheet(), &sheet) << "a save that stored nothing closed the sheet";
    ASSERT_TRUE(controlCalls.awaitQuiet());
    EXPECT_EQ(saveError->text(), "Nothing was saved: the fields are blank.");
    EXPECT_FALSE(events.of(QAccessible::Alert, &sheet).isEmpty()) << "told to a screen reader";
    EXPECT_FALSE(state->vault().read(KeychainVault::kiteAccount(QStringLiteral("api_key")))->has_value());
    EXPECT_EQ(pane->brokerRow()->config().subtitle, "Not connected");
    EXPECT_EQ(bodiesTo(kCredentials).size(), handedOver) << "nothing handed over";
}

TEST_F(KeysPaneTest, DailyLoginFromTheSheetSaysStoredAndSyncedOnlyAfterTheSync)
{
    makeKeysState();
    storeSecret(KeychainVault::kiteAccount(QStringLiteral("api_key")), QStringLiteral("kite-key-1"));
    state->connections().reload();
    ASSERT_TRUE(handCoreClient());
    openPane();

    // The sync fails: the token is stored, the status line stays hidden and the error says why.
    script({{kSync, reply({{"ok", false}, {"error", "TokenException"}})}});
    VenueCredentialSheet &sheet = openSheet();
    auto *status = child<QLabel>(&sheet, "keys.sheet.status");
    auto *error = child<QLabel>(&sheet, "keys.sheet.error");
    type(child<QLineEdit>(&sheet, "keys.sheet.input.api_secret"), QStringLiteral("kite-SECRET-1"));
    QTest::mouseClick(child<QPushButton>(&sheet, "keys.sheet.login"), Qt::LeftButton);
    EXPECT_EQ(child<QPushButton>(&sheet, "keys.sheet.login")->text(), "Waiting for Kite\u2026");
    EXPECT_FALSE(child<QPushButton>(&sheet, "keys.sheet.exchange")->isEnabled());
    ASSERT_TRUE(test::eventually(
        [&] { return child<QPushButton>(&sheet, "keys.sheet.login")->text() == "Log in with Kite"; }));
    QApplication::processEvents();
    EXPECT_EQ(stored(KeychainVault::kiteAccount(QStringLiteral("api_secret"))), "kite-SECRET-1")
        << "the typed secret was stored before the login";
    EXPECT_EQ(stored(KeychainVault::kiteAccount(QStringLiteral("access_token"))), "at-1");
    EXPECT_TRUE(shown(child<QLabel>(&sheet, "keys.sheet.stored.access_token")));
    EXPECT_FALSE(shown(status));
    EXPECT_TRUE(shown(error));
    EXPECT_EQ(error->text(), "Today's token is stored, but the sync with it failed: TokenException");
    EXPECT_TRUE(sheet.isVisible()) << "the sheet stays open";

    // Opened again, the earlier error is gone, and an unsynced token is still not called synced.
    QTest::mouseClick(child<QPushButton>(&sheet, "keys.sheet.cancel"), Qt::LeftButton);
    ASSERT_TRUE(test::eventually([&] { return !pane->credentialSheet(); }));
    VenueCredentialSheet &again = openSheet();
    EXPECT_FALSE(state->portfolio().kiteLoginError);
    EXPECT_FALSE(shown(child<QLabel>(&again, "keys.sheet.error")));
    EXPECT_FALSE(shown(child<QLabel>(&again, "keys.sheet.status")));

    // The sync goes through: stored and synced.
    script({});
    QTest::mouseClick(child<QPushButton>(&again, "keys.sheet.login"), Qt::LeftButton);
    ASSERT_TRUE(test::eventually(
        [&] { return child<QPushButton>(&again, "keys.sheet.login")->text() == "Log in with Kite"; }));
    QApplication::processEvents();
    EXPECT_FALSE(state->portfolio().kiteLoginError);
    EXPECT_TRUE(shown(child<QLabel>(&again, "keys.sheet.status")));
    EXPECT_EQ(child<QLabel>(&again, "keys.sheet.status")->text(),
              "Today's token is active \u2014 stored and synced. Nothing else to press.");
    EXPECT_EQ(pane->brokerRow()->config().subtitle, "Connected");

    // At 06:00 IST the token expires: the line goes with the sheet still open (the sheet's clock wakes then; the
    // test's clock is set there by hand).
    const QDateTime expiry = KiteLogin::nextExpiry(clock.now());
    auto *sheetClock = again.findChild<TickClock *>();
    ASSERT_NE(sheetClock, nullptr);
    EXPECT_EQ(sheetClock->nextWake().value_or(QDateTime()), expiry);
    clock.setNow(expiry.addMSecs(-1));
    sheetClock->catchUp();
    EXPECT_TRUE(shown(child<QLabel>(&again, "keys.sheet.status"))) << "still today's token";
    clock.setNow(expiry.addSecs(20));
    sheetClock->catchUp();
    EXPECT_FALSE(shown(child<QLabel>(&again, "keys.sheet.status"))) << "the expired token still called active";

    // The next day the token is stale: no status line.
    clock.advance(std::chrono::hours(24));
    QTest::mouseClick(child<QPushButton>(&again, "keys.sheet.cancel"), Qt::LeftButton);
    ASSERT_TRUE(test::eventually([&] { return !pane->credentialSheet(); }));
    EXPECT_FALSE(shown(child<QLabel>(&openSheet(), "keys.sheet.status")));
}

TEST_F(KeysPaneTest, ExchangeKeepsAFailedTokenAndClearsAnExchangedOne)
{
    makeKeysState();
    storeKite(false);
    ASSERT_TRUE(handCoreClient());
    openPane();
    VenueCredentialSheet &sheet = openSheet();
    auto *exchange = child<QPushButton>(&sheet, "keys.sheet.exchange");
    auto *token = child<QLineEdit>(&sheet, "keys.sheet.requestToken");
    EXPECT_FALSE(shown(token)) << "the manual path starts collapsed";
    QTest::mouseClick(child<QWidget>(&sheet, "keys.sheet.manualToggle"), Qt::LeftButton);
    ASSERT_TRUE(shown(token));
    EXPECT_FALSE(exchange->isEnabled());
    type(token, QStringLiteral(" \t "));
    EXPECT_FALSE(exchange->isEnabled()) << "blank";

    kite.status = 403;
    kite.body = R"({"status":"error","message":"Token is invalid or has expired."})";
    token->clear();
    type(token, QStringLiteral("RT-bad"));
    awaitTask(sheet.exchange());
    EXPECT_EQ(token->text(), "RT-bad");
    EXPECT_EQ(child<QLabel>(&sheet, "keys.sheet.error")->text(), "Token is invalid or has expired.");
    EXPECT_TRUE(shown(child<QLabel>(&sheet, "keys.sheet.error")));

    kite.status = 200;
    kite.body = R"({"status":"success","data":{"access_token":"at-2","user_id":"AB1234"}})";
    token->clear();
    type(token, QStringLiteral("RT-2"));
    awaitTask(sheet.exchange());
    EXPECT_TRUE(token->text().isEmpty());
    EXPECT_TRUE(sheet.requestToken().isEmpty());
    EXPECT_FALSE(shown(child<QLabel>(&sheet, "keys.sheet.error")));
    EXPECT_EQ(stored(KeychainVault::kiteAccount(QStringLiteral("access_token"))), "at-2");
    EXPECT_TRUE(shown(child<QLabel>(&sheet, "keys.sheet.stored.access_token")));
}

// Minimising and restoring the sheet shows it again without reloading it: what was typed and the login error
// stay; only Cancel or closing drops them.
TEST_F(KeysPaneTest, RestoringTheSheetKeepsWhatWasTypedAndTheLoginError)
{
    makeKeysState();
    storeKite(false);
    ASSERT_TRUE(handCoreClient());
    openPane();
    VenueCredentialSheet &sheet = openSheet();
    auto *apiKey = child<QLineEdit>(&sheet, "keys.sheet.input.api_key");
    auto *secret = child<QLineEdit>(&sheet, "keys.sheet.input.api_secret");
    auto *token = child<QLineEdit>(&sheet, "keys.sheet.requestToken");
    apiKey->clear();
    type(apiKey, QStringLiteral("typed-key"));
    type(secret, QStringLiteral("typed-secret"));
    QTest::mouseClick(child<QWidget>(&sheet, "keys.sheet.manualToggle"), Qt::LeftButton);
    kite.status = 403;
    kite.body = R"({"status":"error","message":"Token is invalid or has expired."})";
    type(token, QStringLiteral("RT-bad"));
    awaitTask(sheet.exchange());
    ASSERT_TRUE(shown(child<QLabel>(&sheet, "keys.sheet.error")));
    secret->setFocus();

    for (const bool minimise : {true, false}) {
        SCOPED_TRACE(minimise ? "minimised and restored" : "hidden and shown");
        if (minimise) {
            sheet.showMinimized();
            QApplication::processEvents();
            sheet.showNormal();
        } else {
            sheet.hide();
            QApplication::processEvents();
            sheet.show();
        }
        QApplication::processEvents();
        EXPECT_EQ(apiKey->text(), "typed-key");
        EXPECT_EQ(secret->text(), "typed-secret");
        EXPECT_EQ(sheet.values().value("api_secret"), "typed-secret");
        EXPECT_EQ(token->text(), "RT-bad");
        EXPECT_TRUE(state->portfolio().kiteLoginError);
        EXPECT_TRUE(shown(child<QLabel>(&sheet, "keys.sheet.error")));
        EXPECT_EQ(child<QLabel>(&sheet, "keys.sheet.error")->text(), "Token is invalid or has expired.");
    }
}

// The credential sheet as a screen reader meets it: a heading, and every control named for what it acts on.
TEST_F(KeysPaneTest, TheSheetReadsWithAHeadingAndNamedControls)
{
    makeKeysState();
    storeKite(false);
    openPane();
    VenueCredentialSheet &sheet = openSheet();
    QTest::mouseClick(child<QWidget>(&sheet, "keys.sheet.manualToggle"), Qt::LeftButton);
    const ScreenReaderView seen = screenReaderView(&sheet);
    EXPECT_EQ(seen.unnamed, QStringList());
    EXPECT_EQ(seen.repeated, QStringList());
    EXPECT_EQ(seen.headings.value(0), "Connect Zerodha Kite");
}

TEST_F(KeysPaneTest, ALoginOrExchangeOutlivesItsSheet)
{
    makeKeysState(400ms);
    storeKite(false);
    ASSERT_TRUE(handCoreClient());
    openPane();

    // The browser never comes back; the sheet is closed while the login waits.
    browser.comesBack = false;
    {
        VenueCredentialSheet &sheet = openSheet();
        QTest::mouseClick(child<QPushButton>(&sheet, "keys.sheet.login"), Qt::LeftButton);
        ASSERT_TRUE(test::eventually([&] { return state->portfolio().kiteLoginBusy; }));
        QTest::keyClick(&sheet, Qt::Key_Escape);
    }
    ASSERT_TRUE(test::eventually([&] { return !pane->credentialSheet(); }));
    ASSERT_TRUE(test::eventually([&] { return !state->portfolio().kiteLoginBusy; }));
    EXPECT_EQ(state->portfolio().kiteLoginError,
              KiteLogin::LoginError::of(KiteLogin::LoginError::Kind::timedOut).message());

    // An exchange whose sheet is gone before the broker answers.
    {
        VenueCredentialSheet &sheet = openSheet();
        QTest::mouseClick(child<QWidget>(&sheet, "keys.sheet.manualToggle"), Qt::LeftButton);
        type(child<QLineEdit>(&sheet, "keys.sheet.requestToken"), QStringLiteral("RT-3"));
        QTest::mouseClick(child<QPushButton>(&sheet, "keys.sheet.exchange"), Qt::LeftButton);
        ASSERT_TRUE(test::eventually([&] { return state->portfolio().kiteLoginBusy; }));
        delete &sheet;
    }
    ASSERT_TRUE(test::eventually([&] { return !state->portfolio().kiteLoginBusy; }));
    EXPECT_EQ(stored(KeychainVault::kiteAccount(QStringLiteral("access_token"))), "at-1")
        << "the exchange ran to its end in the state";
    EXPECT_FALSE(pane->credentialSheet());

    // Closing the pane itself while an operation runs leaves the operation to finish.
    auto revoke = pane->revokeBroker();
    window.reset();
    pane = nullptr;
    EXPECT_TRUE(awaitTask(std::move(revoke)));
}

// The pane walked with Tab; the credential sheet opened from the broker row's menu with the keyboard: the focus
// on the first credential field, Tab through the sheet with the manual token row closed and open, Escape back to
// the menu button.
TEST_F(KeysPaneTest, KeyboardWalkThroughThePaneAndTheSheet)
{
    makeKeysState();
    storeKite();
    ASSERT_TRUE(connect());
    KeysPane &p = openPane(QSize(900, 760));
    ASSERT_TRUE(focusByKeyboard(child<QWidget>(&p, "keys.recheck")));
    EXPECT_TRUE(tabsThroughInReadingOrder(window.get(), QStringLiteral("keys pane")));

    QWidget *row = child<QWidget>(&p, "keys.row.zerodhaKite");
    ASSERT_TRUE(row);
    QToolButton *menuButton = child<QToolButton>(row, "secretRowMenu");
    ASSERT_TRUE(menuButton);
    expectKeyboardSheetTrip(
        {.opener = menuButton,
         .sheet = [&]() -> QWidget * { return p.credentialSheet(); },
         .first = [](QWidget *sheet) -> QWidget * { return child<QWidget>(sheet, "keys.sheet.input.api_key"); },
         .open =
             [&] {
                 // The menu's "Update keys…", chosen with the keyboard.
                 QMenu *menu = menuButton->menu();
                 ASSERT_TRUE(menu);
                 for (QAction *action : menu->actions()) {
                     if (action->text().startsWith(QStringLiteral("Update keys")))
                         action->trigger();
                 }
             },
         .whileOpen =
             [](QWidget *sheet) {
                 // The sheet reads what the keyring holds as it opens: walk it once that has settled.
                 auto *credentials = qobject_cast<VenueCredentialSheet *>(sheet);
                 ASSERT_TRUE(credentials);
                 ASSERT_TRUE(test::eventually([&] { return !credentials->keyringBusy(); }));
                 auto *toggle = child<QToolButton>(sheet, "keys.sheet.manualToggle");
                 ASSERT_TRUE(focusByKeyboard(toggle));
                 QTest::keyClick(toggle, Qt::Key_Space);
                 ASSERT_TRUE(child<QWidget>(sheet, "keys.sheet.requestToken")->isVisible());
                 EXPECT_TRUE(tabsThroughInReadingOrder(sheet, QStringLiteral("credential sheet, token row open")));
             }},
        QStringLiteral("credential sheet"));
}

// At every zoom from the smallest to 200 % the sheet is as wide as the zoom asks (as far as the screen allows), no
// taller than the screen, and no text in it is cut; what does not fit in height scrolls.
TEST_F(KeysPaneTest, CredentialSheetFitsEveryZoom)
{
    makeKeysState();
    storeKite();
    for (int tenths = 8; tenths <= 20; ++tenths) {
        const double zoom = tenths / 10.0;
        UiScale::setForTesting(zoom);
        openPane(QSize(900, 760));
        VenueCredentialSheet &sheet = openSheet();
        const QSize room = SheetSize::screenRoom(&sheet); // the screen less the window's frame
        QTest::mouseClick(child<QWidget>(&sheet, "keys.sheet.manualToggle"), Qt::LeftButton);
        QApplication::processEvents();
        const std::string at = std::to_string(tenths * 10) + " %";
        EXPECT_EQ(sheet.width(), std::max(560, std::min(UiScale::scaled(560), room.width()))) << at;
        EXPECT_LE(sheet.height(), room.height()) << at;
        EXPECT_TRUE(noClippedText(&sheet, QString::fromStdString(at)));
        auto *scroll = child<QScrollArea>(&sheet, "keys.sheet.scroll");
        QWidget *content = child<QWidget>(&sheet, "keys.sheet.content");
        EXPECT_GE(scroll->viewport()->height() + scroll->verticalScrollBar()->maximum(),
                  content->layout()->totalHeightForWidth(content->width()))
            << at << ": all of the content can be scrolled into view";
        sheet.reject();
        QApplication::processEvents();
    }
}

TEST_F(KeysPaneTest, Screenshots)
{
    ScopedDesktop desktop(true);
    makeKeysState();
    storeSecret(KeychainVault::providerAccount(DataProvider::indianAPI), QStringLiteral("ia-key-1234567890abcd"));
    storeKite();
    ASSERT_TRUE(connect());
    ASSERT_TRUE(awaitTask(state->loadCapability(true)));
    for (const double scale : {1.0, 2.0}) {
        UiScale::setForTesting(scale);
        const QString suffix = scale > 1 ? QStringLiteral("-200") : QString();
        for (const bool dark : {false, true}) {
            desktop.setDark(dark);
            const QString mode = dark ? QStringLiteral("dark") : QStringLiteral("light");
            // At 100 % the narrowest room the page ever has: the smallest window less the sidebar.
            KeysPane &p = openPane(scale > 1 ? QSize(1280, 960) : QSize(1040 - 231, 600));
            p.setNote(QStringLiteral("IndianAPI key saved to the keyring."), true);
            saveShot(*window, QStringLiteral("settings-keys-%1%2.png").arg(mode, suffix));
            EXPECT_TRUE(noClippedText(window.get(), QStringLiteral("keys pane %1%2").arg(mode, suffix)));
            auto *content = child<QWidget>(&p, "keys.marketData")->parentWidget();
            saveShot(*content, QStringLiteral("settings-keys-full-%1%2.png").arg(mode, suffix));
            VenueCredentialSheet &sheet = openSheet();
            QTest::mouseClick(child<QWidget>(&sheet, "keys.sheet.manualToggle"), Qt::LeftButton);
            QApplication::processEvents();
            saveShot(sheet, QStringLiteral("settings-keys-sheet-%1%2.png").arg(mode, suffix));
            EXPECT_TRUE(noClippedText(&sheet, QStringLiteral("credential sheet %1%2").arg(mode, suffix)));
            saveShot(*child<QWidget>(&sheet, "keys.sheet.content"),
                     QStringLiteral("settings-keys-sheet-full-%1%2.png").arg(mode, suffix));
            // A save the keyring refused: the sheet says so and why, over its buttons.
            type(child<QLineEdit>(&sheet, "keys.sheet.input.api_secret"), QStringLiteral("kite-SECRET-2"));
            secrets->failNextCalls(1, SecretStoreError{SecretStoreError::Kind::locked, 2, {}});
            QTest::mouseClick(child<QPushButton>(&sheet, "keys.sheet.save"), Qt::LeftButton);
            EXPECT_TRUE(test::eventually([&] { return child<QLabel>(&sheet, "keys.sheet.saveError")->isVisible(); }));
            QApplication::processEvents();
            saveShot(sheet, QStringLiteral("settings-keys-sheet-refused-%1%2.png").arg(mode, suffix));
            EXPECT_TRUE(noClippedText(&sheet, QStringLiteral("refused sheet %1%2").arg(mode, suffix)));
            sheet.reject();
            QApplication::processEvents();
        }
    }
}

TEST_F(KeysPaneTest, TheDemoCoreProbesTheKeysItHolds)
{
    AppState &s = makeKeysState();
    core.setScenario({{"demo", true}}); // read when the core starts
    CoreSupervisor &supervisor = s.supervisor();
    supervisor.start();
    ASSERT_TRUE(test::eventually([&] { return supervisor.connection().has_value(); }));
    s.setClientForTesting(BridgeClient(supervisor.connection()->token, supervisor.connection()->port));
    KeysPane &p = openPane();
    auto probe = [&] {
        for (const SecretRow::Fact &fact : p.providerRow(DataProvider::indianAPI)->config().facts) {
            if (fact.label == QStringLiteral("Probe"))
                return fact.value;
        }
        return QString();
    };
    ASSERT_TRUE(awaitTask(p.recheckProviders()));
    EXPECT_EQ(probe(), "Not configured");
    EXPECT_TRUE(logged(QStringLiteral("action keys.recheck")));

    awaitTask(p.submitKey(DataProvider::indianAPI, QStringLiteral("ia-key-1234567890abcd")));
    EXPECT_EQ(probe(), "Key saved \u2014 paid plan");
    const QList<SecretRow::Capability> flags = p.providerRow(DataProvider::indianAPI)->config().capability;
    ASSERT_EQ(flags.size(), 3);
    EXPECT_EQ(flags[0].name, "History");
    EXPECT_TRUE(flags[1].available) << "Fundamentals";

    awaitTask(p.toggleProvider(DataProvider::indianAPI, false));
    EXPECT_TRUE(p.noteOK());
    EXPECT_EQ(probe(), "Not configured") << "the paused key is gone from the core";
}
