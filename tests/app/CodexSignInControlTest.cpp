// The ChatGPT device-code sign-in control over the fake core: what it shows for each state of the sign-in and
// which verification page it opens.

#include "FakeAppearanceSource.h"
#include "support/Eventually.h"
#include "ShellTestSupport.h"

#include "app/kit/CodexSignInControl.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>

namespace quorvanta::testing {

namespace {

const QUrl kDevicePage(QStringLiteral("https://auth.openai.com/codex/device"));

class CodexSignIn : public ::testing::Test
{
protected:
    void makeControl()
    {
        shell.opener.onOpen = nullptr; // record the pages only; no browser follows them
        control = std::make_unique<CodexSignInControl>(*shell.app, &shell.opener);
        control->resize(520, 240);
        control->show();
    }

    void connectCore()
    {
        QCoro::Task<> start = shell.app->startCore();
        Q_UNUSED(start);
        ASSERT_TRUE(test::eventually(
            [&] {
                return shell.app->conn().connection == AppState::Conn::connected
                       && shell.fakeCore->requestLines().contains(QStringLiteral("GET /state"));
            }));
    }

    void scriptLogin(const QJsonObject &reply)
    {
        shell.fakeCore->setScenario({{"control", QJsonObject{{"POST /llm/codex/login", QJsonObject{{"json", reply}}}}}});
    }

    // Presses the button and waits until the request it started has ended.
    void press()
    {
        const qsizetype before = shell.fakeCore ? shell.fakeCore->requestsTo(QStringLiteral("/llm/codex/login")).size() : 0;
        test::ControlCalls calls;
        QTest::mouseClick(button(), Qt::LeftButton);
        if (shell.app->conn().connection == AppState::Conn::connected) {
            ASSERT_TRUE(test::eventually(
                [&] { return shell.fakeCore->requestsTo(QStringLiteral("/llm/codex/login")).size() > before; }));
            // The reply is applied and the page opened on the main thread.
            ASSERT_TRUE(calls.awaitIdle(QStringLiteral("/llm/codex/login"))) << "the sign-in's reply never came";
        }
        ASSERT_TRUE(calls.awaitQuiet());
    }

    // The reply is applied on the main thread some time after the core saw the request: on a loaded machine
    // later than any fixed wait, so the checks wait (within a bound) for the state they expect.
    template <typename Condition>
    void settle(Condition condition)
    {
        (void)QTest::qWaitFor(condition, quorvanta::test::kHungAfterMs);
    }

    QPushButton *button() const { return control->findChild<QPushButton *>(QStringLiteral("codexSignInButton")); }
    bool shown(const char *name) const
    {
        auto *w = control->findChild<QWidget *>(QString::fromLatin1(name));
        return w && w->isVisibleTo(control.get());
    }
    QString textOf(const char *name) const
    {
        return control->findChild<QLabel *>(QString::fromLatin1(name))->text();
    }

    ShellHarness shell{/*setupDone=*/true, /*signedIn=*/true, ShellHarness::Core::fake};
    std::unique_ptr<CodexSignInControl> control;
};

} // namespace

TEST_F(CodexSignIn, CodeIsShownAndTheVerificationPageOpenedThenAFailureKeepsBoth)
{
    connectCore();
    makeControl();
    EXPECT_TRUE(shown("codexSignInButton"));
    EXPECT_FALSE(shown("codexCodeColumn"));
    EXPECT_FALSE(shown("codexSignInError"));

    press();
    settle([&] { return shown("codexCodeColumn") && !shell.opener.urls.isEmpty(); });
    EXPECT_TRUE(shown("codexCodeColumn"));
    EXPECT_EQ(textOf("codexUserCode"), QStringLiteral("WDJB-MJHT"));
    EXPECT_EQ(textOf("codexEnterCode"), QStringLiteral("Enter this code in the browser tab that just opened:"));
    EXPECT_EQ(textOf("codexWaiting"), QStringLiteral("Waiting for approval \u2014 this updates on its own."));
    EXPECT_EQ(shell.opener.urls, QList<QUrl>{kDevicePage});
    EXPECT_TRUE(button()->isEnabled()) << "never disabled";

    // A refusal leaves the earlier code on screen, shows the reason under it and opens the earlier page again.
    scriptLogin({{"ok", false}, {"error", "device code flow is disabled"}});
    press();
    settle([&] { return shown("codexSignInError") && shell.opener.urls.size() == 2; });
    EXPECT_TRUE(shown("codexCodeColumn"));
    EXPECT_EQ(textOf("codexUserCode"), QStringLiteral("WDJB-MJHT"));
    EXPECT_TRUE(shown("codexSignInError"));
    EXPECT_EQ(textOf("codexSignInError"), QStringLiteral("device code flow is disabled"));
    EXPECT_EQ(shell.opener.urls, (QList<QUrl>{kDevicePage, kDevicePage}));

    // The core finishing the sign-in (its file appears) leaves only the signed-in line.
    QFile file(shell.fakeCore->dataDir() + QStringLiteral("/codex_auth.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{}");
    file.close();
    ASSERT_TRUE(test::eventually([&] { return shell.app->codex().codexSignedIn; }));
    EXPECT_TRUE(shown("codexSignedIn"));
    EXPECT_EQ(textOf("codexSignedInText"), QStringLiteral("Signed in to ChatGPT"));
    EXPECT_FALSE(shown("codexSignInButton"));
    EXPECT_FALSE(shown("codexCodeColumn"));
    EXPECT_FALSE(shown("codexSignInError"));
    saveShot(*control, QStringLiteral("kit-codex-signed-in.png"));

    // Its removal brings back the button with the code still held.
    ASSERT_TRUE(file.remove());
    ASSERT_TRUE(test::eventually([&] { return !shell.app->codex().codexSignedIn; }));
    EXPECT_TRUE(shown("codexSignInButton"));
    EXPECT_TRUE(shown("codexCodeColumn"));
}

struct ReplyCase
{
    const char *name;
    QJsonObject reply;
    const char *code;   // shown code, or nullptr for none
    const char *error;  // shown error, or nullptr for none
    bool opens;
};

class CodexReplies : public CodexSignIn, public ::testing::WithParamInterface<ReplyCase>
{
};

TEST_P(CodexReplies, EachReplyShowsItsOutcome)
{
    const ReplyCase &c = GetParam();
    connectCore();
    makeControl();
    scriptLogin(c.reply);
    press();
    settle([&] {
        return shown("codexCodeColumn") == (c.code != nullptr) && shown("codexSignInError") == (c.error != nullptr)
               && shell.opener.urls.isEmpty() == !c.opens;
    });
    EXPECT_EQ(shown("codexCodeColumn"), c.code != nullptr);
    if (c.code) {
        EXPECT_EQ(textOf("codexUserCode"), QString::fromUtf8(c.code));
    }
    EXPECT_EQ(shown("codexSignInError"), c.error != nullptr);
    if (c.error) {
        EXPECT_EQ(textOf("codexSignInError"), QString::fromUtf8(c.error));
    }
    EXPECT_EQ(shell.opener.urls.isEmpty(), !c.opens);
    for (const QUrl &url : shell.opener.urls)
        EXPECT_EQ(url.scheme(), QStringLiteral("https"));
}

INSTANTIATE_TEST_SUITE_P(
    Replies, CodexReplies,
    ::testing::Values(
        ReplyCase{"NoLink", {{"ok", true}, {"user_code", "ABCD-1234"}}, "ABCD-1234", nullptr, false},
        ReplyCase{"NotAWebLink", {{"ok", true}, {"user_code", "ABCD-1234"}, {"url", "file:///etc/passwd"}}, "ABCD-1234",
                  nullptr, false},
        ReplyCase{"PlainHttpIsOpenedAsHttps",
                  {{"ok", true}, {"user_code", "ABCD-1234"}, {"url", "http://auth.openai.com/codex/device"}}, "ABCD-1234",
                  nullptr, true},
        ReplyCase{"OkWithoutCode", {{"ok", true}}, nullptr, "OpenAI refused the sign-in request.", false},
        ReplyCase{"RefusedWithItsReason", {{"ok", false}, {"error", "rate limited"}}, nullptr, "rate limited", false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(CodexSignInOffline, CoreNotConnectedSaysSoAndOpensNothingNew)
{
    ShellHarness shell{/*setupDone=*/true, /*signedIn=*/true};
    shell.opener.onOpen = nullptr;
    CodexSignInControl control(*shell.app, &shell.opener);
    control.show();
    QTest::mouseClick(control.findChild<QPushButton *>(QStringLiteral("codexSignInButton")), Qt::LeftButton);
    ASSERT_TRUE(test::eventually(
        [&] { return control.findChild<QLabel *>(QStringLiteral("codexSignInError"))->isVisibleTo(&control); }));
    EXPECT_EQ(control.findChild<QLabel *>(QStringLiteral("codexSignInError"))->text(),
              QStringLiteral("The core is still starting. Try again in a moment."));
    EXPECT_TRUE(shell.opener.urls.isEmpty()) << "no link was ever held";
}

} // namespace quorvanta::testing

namespace quorvanta::testing {

TEST(CodexSignInLook, ColoursFollowASwitchBetweenLightAndDark)
{
    ScopedDesktop desktop(/*reduceMotion=*/true);
    ShellHarness shell{/*setupDone=*/true, /*signedIn=*/true};
    CodexSignInControl control(*shell.app, &shell.opener);
    auto *error = control.findChild<QLabel *>(QStringLiteral("codexSignInError"));
    auto *code = control.findChild<QLabel *>(QStringLiteral("codexUserCode"));
    for (const bool dark : {true, false, true}) {
        desktop.setDark(dark);
        const auto mode = dark ? Appearance::Mode::dark : Appearance::Mode::light;
        EXPECT_EQ(error->palette().color(QPalette::WindowText), Theme::color(ThemeColor::danger, mode));
        EXPECT_EQ(code->palette().color(QPalette::WindowText), Theme::color(ThemeColor::ink, mode));
    }
}

} // namespace quorvanta::testing
