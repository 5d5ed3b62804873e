// The Account pane: the display name kept on this computer, copying the address, the deletion request draft,
// the signed-out layout, signing out (the core stops first), the privacy card read from this computer.
#include "SettingsTestSupport.h"
#include "support/Eventually.h"
#include "support/Fill.h"
#include "support/Press.h"
#include "support/Settle.h"

#include "accounts/ConnectionsStore.h"
#include "app/kit/KeptPlace.h"
#include "core/AppEventLog.h"
#include "pages/settings/account/AccountPane.h"
#include "pages/settings/support/SupportLinks.h"

#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTcpServer>
#include <QUrlQuery>

using namespace quorvanta;
using namespace quorvanta::test;

namespace {

class AccountPaneTest : public SettingsFixture
{
protected:
    AccountPane &pane() { return keep(new AccountPane(*state, *auth)); }

    // The one shown child of that type and name (a rebuilt pane keeps its old views until they are deleted).
    template<class W>
    W *shown(AccountPane &p, const QString &name)
    {
        QApplication::processEvents();
        for (W *w : p.findChildren<W *>(name))
            if (w->isVisibleTo(&p))
                return w;
        return nullptr;
    }
    QString shownName(AccountPane &p)
    {
        QLabel *name = shown<QLabel>(p, QStringLiteral("account.name"));
        return name ? name->text() : QString();
    }
    QPushButton *button(AccountPane &p, const QString &name) { return shown<QPushButton>(p, name); }
    FactRow *fact(AccountPane &p, const QString &name) { return shown<FactRow>(p, name); }
    QStringList eventsNamed(const QString &name) const
    {
        return state->eventLog().ring().filter(QStringLiteral(" ") + name);
    }
};

TEST_F(AccountPaneTest, DisplayNameIsTrimmedSavedByReturnAndBlankFallsBack)
{
    settingsState();
    signIn(QStringLiteral("asha.rao@example.in"));
    AccountPane &p = pane();
    const QString derived = auth->displayName();
    EXPECT_EQ(shownName(p), derived);

    QTest::mouseClick(button(p, QStringLiteral("account.editName")), Qt::LeftButton);
    ASSERT_TRUE(p.editingName());
    EXPECT_EQ(p.nameDraft(), derived) << "editing starts from the shown name";
    QLineEdit *field = p.findChild<QLineEdit *>(QStringLiteral("account.nameField"));
    ASSERT_NE(field, nullptr);
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("  Asha R.  "));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_FALSE(p.editingName());
    EXPECT_EQ(defaults->value(QLatin1String(AuthManager::displayNameKey)).toString(), QStringLiteral("Asha R."));
    EXPECT_EQ(shownName(p), QStringLiteral("Asha R."));
    EXPECT_EQ(eventsNamed(QStringLiteral("account.name.changed")).size(), 1);

    // Only blanks: the stored name goes and the e-mail's name is back.
    p.startEditingName();
    field = p.findChild<QLineEdit *>(QStringLiteral("account.nameField"));
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("   "));
    QTest::mouseClick(button(p, QStringLiteral("account.saveName")), Qt::LeftButton);
    EXPECT_FALSE(defaults->contains(QLatin1String(AuthManager::displayNameKey)));
    EXPECT_EQ(shownName(p), derived);
}

TEST_F(AccountPaneTest, CancelKeepsTheOldNameAndTheNextEditStartsFromIt)
{
    settingsState();
    signIn(QStringLiteral("asha.rao@example.in"));
    AccountPane &p = pane();
    const QString before = auth->displayName();
    p.startEditingName();
    QLineEdit *field = p.findChild<QLineEdit *>(QStringLiteral("account.nameField"));
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("Abandoned"));
    QTest::mouseClick(button(p, QStringLiteral("account.cancelName")), Qt::LeftButton);
    EXPECT_FALSE(p.editingName());
    EXPECT_EQ(shownName(p), before);
    p.startEditingName();
    EXPECT_EQ(p.nameDraft(), before);
}

// The name saved is the name the field shows, however it came there with no key pressed (over the bus, or set by
// the application), also when a broker change makes the cards again before the save.
TEST_F(AccountPaneTest, TheNameSavedIsTheNameTheFieldShowsHoweverItCame)
{
    settingsState();
    signIn(QStringLiteral("asha.rao@example.in"));
    AccountPane &p = pane();
    for (const Fill how : allFills) {
        SCOPED_TRACE(fillName(how));
        const QString name = QStringLiteral("Asha ") + QString::fromStdString(fillName(how));
        p.startEditingName();
        ASSERT_TRUE(fill(shown<QLineEdit>(p, QStringLiteral("account.nameField")), name, how));
        Q_EMIT state->connections().brokersChanged();
        QLineEdit *field = shown<QLineEdit>(p, QStringLiteral("account.nameField"));
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->text(), name) << "the cards made again show the name as it was";
        press(button(p, QStringLiteral("account.saveName")), Press::pressAction);
        ASSERT_TRUE(test::eventually([&] { return !p.editingName(); }));
        EXPECT_EQ(defaults->value(QLatin1String(AuthManager::displayNameKey)).toString(), name);
        EXPECT_EQ(shownName(p), name);
    }
}

// A broker change makes the cards again: the focus on Copy, Sign Out or the name's pencil stays on that control
// among the new cards, standing where it stood in the pane. Closing the name line gives it to the pencil.
TEST_F(AccountPaneTest, ABrokerChangeKeepsTheFocusOnItsControl)
{
    KeptPlace::keepPlacesInView(); // as every page's frame has it
    settingsState();
    signIn(QStringLiteral("asha.rao@example.in"));
    AccountPane &p = keep(new AccountPane(*state, *auth), QSize(640, 360));
    p.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&p, quorvanta::test::kHungAfterMs));
    for (const char *name : {"account.copyEmail", "account.signOut", "account.editName"}) {
        SCOPED_TRACE(name);
        QPushButton *control = button(p, QString::fromLatin1(name));
        ASSERT_NE(control, nullptr);
        p.ensureWidgetVisible(control);
        control->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(test::layoutsSettled());
        const auto yOf = [&p](const QWidget *w) { return w->mapTo(p.viewport(), QPoint(0, 0)).y(); };
        const int at = yOf(control);
        Q_EMIT state->connections().brokersChanged();
        QPointer<QWidget> focus = QApplication::focusWidget();
        EXPECT_EQ(focus ? focus->objectName() : QString(), QString::fromLatin1(name));
        EXPECT_NE(focus, control) << "the cards were made again";
        ASSERT_TRUE(test::layoutsSettled());
        if (!focus) {
            ADD_FAILURE() << "the focus is on nothing, or was on a control of the old cards";
            continue;
        }
        EXPECT_TRUE(p.isAncestorOf(focus));
        EXPECT_TRUE(focus->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), focus.data());
        EXPECT_EQ(yOf(focus), at) << "the control moved in the pane";
    }

    for (const char *close : {"account.saveName", "account.cancelName"}) {
        SCOPED_TRACE(close);
        p.startEditingName();
        ASSERT_TRUE(test::layoutsSettled());
        QPushButton *closing = button(p, QString::fromLatin1(close));
        ASSERT_NE(closing, nullptr);
        closing->setFocus(Qt::TabFocusReason);
        QTest::keyClick(closing, Qt::Key_Space);
        ASSERT_FALSE(p.editingName());
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("account.editName"));
    }
}

TEST_F(AccountPaneTest, CopyPutsTheAddressOnTheClipboardAndLogsOnlyTheKey)
{
    settingsState();
    signIn(QStringLiteral("asha.rao@example.in"));
    AccountPane &p = pane();
    QPushButton *copy = button(p, QStringLiteral("account.copyEmail"));
    ASSERT_NE(copy, nullptr);
    QTest::mouseClick(copy, Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("asha.rao@example.in"));
    EXPECT_EQ(copy->text(), QStringLiteral("Copied"));
    const QStringList copies = eventsNamed(QStringLiteral("account.copy"));
    ASSERT_EQ(copies.size(), 1);
    EXPECT_TRUE(copies.first().endsWith(QStringLiteral("account.copy email")));
    EXPECT_FALSE(copies.first().contains(QStringLiteral("asha.rao")));
    EXPECT_TRUE(test::eventually([&] { return !p.copied(); }));
    EXPECT_EQ(copy->text(), QStringLiteral("Copy"));
}

TEST_F(AccountPaneTest, DeletionRequestOpensADraftToTheContactAddress)
{
    settingsState();
    signIn(QStringLiteral("asha.rao@example.in"));
    AccountPane &p = pane();
    QTest::mouseClick(button(p, QStringLiteral("account.delete")), Qt::LeftButton);
    ASSERT_EQ(opener.urls.size(), 1);
    const QUrl draft = opener.urls.first();
    EXPECT_EQ(draft.scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(draft.path(), SupportLinks::contactAddress());
    const QUrlQuery query(draft);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded), QStringLiteral("Account deletion request"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded),
              QStringLiteral("Please delete my Quorvanta account record.\n\nAccount email: asha.rao@example.in\n\nI "
                             "understand this removes the sign-in identity and email address held on the account "
                             "server, and that my local data on this computer is unaffected."));
    EXPECT_EQ(eventsNamed(QStringLiteral("account.delete.requested")).size(), 1);
    EXPECT_TRUE(AccountPane::deletionBody(std::nullopt).contains(QStringLiteral("Account email: (fill in)")));
}

TEST_F(AccountPaneTest, SignedOutShowsTheSignInButtonAndNoLeavingCard)
{
    settingsState();
    AccountPane &p = pane();
    EXPECT_EQ(p.findChild<QWidget *>(QStringLiteral("account.card.leaving")), nullptr);
    QPushButton *google = button(p, QStringLiteral("account.google"));
    ASSERT_NE(google, nullptr);
    EXPECT_EQ(google->text(), QStringLiteral("Connect with Google"));
    EXPECT_TRUE(google->isEnabled());
    EXPECT_EQ(button(p, QStringLiteral("account.copyEmail")), nullptr);
}

TEST_F(AccountPaneTest, SignOutStopsTheCoreThenEndsTheSession)
{
    settingsState();
    signIn(QStringLiteral("asha.rao@example.in"));
    defaults->setValue(QLatin1String(AuthManager::displayNameKey), QStringLiteral("Asha"));
    ASSERT_TRUE(connect());
    AccountPane &p = pane();
    ASSERT_NE(p.findChild<QWidget *>(QStringLiteral("account.card.leaving")), nullptr);
    QTest::mouseClick(button(p, QStringLiteral("account.signOut")), Qt::LeftButton);
    EXPECT_EQ(eventsNamed(QStringLiteral("account.signout.pressed")).size(), 1);
    ASSERT_TRUE(test::eventually([&] { return auth->phase() == AuthManager::Phase::SignedOut; }));
    EXPECT_NE(state->conn().connection, AppState::Conn::connected) << "the core was stopped first";
    EXPECT_FALSE(state->client().has_value());
    EXPECT_FALSE(sessionVault.items.contains(QLatin1String(AuthManager::sessionAccount)));
    EXPECT_FALSE(defaults->contains(QLatin1String(AuthManager::displayNameKey)));
    QApplication::processEvents();
    EXPECT_TRUE(test::eventually([&] { return p.findChild<QWidget *>(QStringLiteral("account.card.leaving")) == nullptr; }));
    EXPECT_NE(button(p, QStringLiteral("account.google")), nullptr);
}

// Sign Out, and Quit while the sign-out is under way, the account server silent: quitting while the core stops,
// or once it has stopped and the server's logout waits. The quit ends signed out whatever the server answers and
// however long the core takes: when the shutdown ends, the session is gone from the keyring and the account's
// settings, and the next launch is signed out.
TEST_F(AccountPaneTest, AQuitDuringTheSignOutEndsSignedOut)
{
    QTcpServer silent; // takes the logout's connection and never answers, until it hangs up
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    int logouts = 0;
    bool hangUp = false;
    const auto hangUpWaiting = [&] {
        while (QTcpSocket *connection = silent.nextPendingConnection())
            connection->abort();
    };
    QObject::connect(&silent, &QTcpServer::newConnection, [&] {
        ++logouts;
        if (hangUp)
            hangUpWaiting();
    });
    accountServer = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort()));
    accountServerTimeout = 60s;
    int repliesEnded = 0;
    QObject::connect(&network, &QNetworkAccessManager::finished, [&] { ++repliesEnded; });

    for (const bool coreSlowToStop : {true, false}) {
        SCOPED_TRACE(coreSlowToStop ? "quit while the core stops" : "quit while the logout waits");
        core.setScenario(coreSlowToStop ? QJsonObject{{QStringLiteral("ignore_shutdown"), true}} : QJsonObject{});
        settingsState();
        signIn(QStringLiteral("asha.rao@example.in"));
        ASSERT_TRUE(connect());
        AccountPane &p = pane();
        const int logoutsBefore = logouts;
        QTest::mouseClick(button(p, QStringLiteral("account.signOut")), Qt::LeftButton);
        if (!coreSlowToStop) {
            ASSERT_TRUE(test::eventually([&] { return logouts > logoutsBefore; })) << "the logout was not sent";
            EXPECT_NE(state->conn().connection, AppState::Conn::connected) << "the core was not stopped first";
        }

        // What the keyring and the settings hold the moment the shutdown ends.
        auto atEnd = std::make_shared<std::optional<QStringList>>();
        auto quitting = state->shutdown().then([this, atEnd] {
            QStringList left = defaults->allKeys().filter(QStringLiteral("quorvanta.auth."));
            if (sessionVault.items.contains(QLatin1String(AuthManager::sessionAccount)))
                left.prepend(QLatin1String(AuthManager::sessionAccount));
            *atEnd = left;
        });
        ASSERT_TRUE(test::eventually([&] { return atEnd->has_value(); })) << "the shutdown did not end";
        EXPECT_EQ(**atEnd, QStringList()) << "left when the quit ended";

        // The process ends with the logout still waiting: nothing of the sign-out is made after the quit. (Then the
        // server hangs up, so that the logout's reply ends with the test.)
        ASSERT_TRUE(test::eventually([&] { return logouts > logoutsBefore; })) << "the logout was not sent";
        views.clear();
        state.reset();
        auth.reset();
        const int repliesBefore = repliesEnded;
        hangUp = true;
        hangUpWaiting();
        EXPECT_TRUE(test::eventually([&] { return repliesEnded > repliesBefore; }));
        hangUp = false;

        // The next launch.
        settingsState();
        ASSERT_TRUE(awaitTask(auth->restore()));
        EXPECT_EQ(auth->phase(), AuthManager::Phase::SignedOut);
        EXPECT_EQ(auth->email(), std::nullopt);
        state.reset();
    }
}

TEST_F(AccountPaneTest, PrivacyCardReadsThisComputer)
{
    settingsState();
    const QString envPath = QDir(state->dataDir()).filePath(QStringLiteral(".env"));
    QFile env(envPath);
    ASSERT_TRUE(env.open(QIODevice::Append));
    env.close();
    ASSERT_TRUE(QFile::setPermissions(envPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                                   QFileDevice::ReadOther));
    AccountPane &p = pane();
    FactRow *envRow = fact(p, QStringLiteral("privacy.env"));
    ASSERT_NE(envRow, nullptr);
    EXPECT_EQ(envRow->value(), QStringLiteral("local .env \u00b7 mode 644 \u2014 broader than 600"));
    EXPECT_EQ(envRow->tint(), ThemeColor::warn);
    EXPECT_EQ(fact(p, QStringLiteral("privacy.brokerKeys"))->value(), QStringLiteral("system keyring \u00b7 none stored"));

    // Read again when the pane is drawn anew.
    ASSERT_TRUE(QFile::setPermissions(envPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    p.rebuild();
    EXPECT_EQ(fact(p, QStringLiteral("privacy.env"))->value(), QStringLiteral("local .env \u00b7 mode 600 \u00b7 owner-only"));

    // The broker row counts once its credentials are stored.
    for (const char *field : {"api_key", "api_secret", "access_token"})
        ASSERT_TRUE(state->vault().write(QStringLiteral("v-1234567890"), KeychainVault::kiteAccount(QString::fromLatin1(field))));
    state->connections().reload();
    EXPECT_TRUE(test::eventually([&] {
        FactRow *row = fact(p, QStringLiteral("privacy.brokerKeys"));
        return row && row->value() == QStringLiteral("system keyring \u00b7 device-only \u00b7 1 venue");
    }));

    // No file manager on the test's bus: the data folder itself is opened.
    QTest::mouseClick(button(p, QStringLiteral("privacy.reveal")), Qt::LeftButton);
    EXPECT_TRUE(test::eventually([&] {
        return opener.urls.contains(QUrl::fromLocalFile(QDir(state->dataDir()).absolutePath()));
    }));
}

TEST_F(AccountPaneTest, Screenshots)
{
    settingsState();
    shootAround(QStringLiteral("settings-account-signedout"), [&] { return new AccountPane(*state, *auth); });
    signIn(QStringLiteral("asha.rao@example.in"));
    shootAround(QStringLiteral("settings-account-signedin"), [&] { return new AccountPane(*state, *auth); });
}

} // namespace
