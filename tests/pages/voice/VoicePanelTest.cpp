// The voice panel and the microphone button against the fake core, with speech, capture, output and permission
// doubles: the panel through a session's states, the answer's figures, a confirmation card and the receipts with
// their outcomes, the notices, Stop and Close; the button's enabled state, its shortcut and the text fields that
// keep Ctrl+Shift+V for pasting plain text; screenshots light and dark.

#include "app/FakeAppearanceSource.h"
#include "support/Eventually.h"
#include "support/KeyboardWalk.h"
#include "support/Settle.h"
#include "support/TestPaths.h"
#include "support/TextFit.h"
#include "pages/PageTestSupport.h"
#include "state/StateFixture.h"
#include "voice/VoiceDoubles.h"

#include <app/kit/AppFonts.h>
#include <app/kit/AppStyle.h>
#include <app/kit/ElidedLabel.h>
#include <app/kit/Appearance.h>
#include <app/kit/ShareDir.h>
#include <app/shell/MainWindow.h>
#include <app/shell/RootView.h>
#include <pages/chat/ChatPage.h>
#include <pages/voice/VoiceButton.h>
#include <pages/voice/VoicePanel.h>
#include <pages/voice/VoiceViews.h>
#include <state/UiScale.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>

using namespace quorvanta;
using namespace quorvanta::test;
using namespace std::chrono_literals;
using State = VoicePanelState;

namespace {

QJsonObject point(const QString &subject, const QString &field, const QJsonValue &value, const QString &freshness,
                  const QString &source = QStringLiteral("NSE"))
{
    QJsonObject p{{"subject", subject}, {"field", field}, {"value", value}, {"unit", "INR"}, {"source", source}};
    if (!freshness.isEmpty())
        p.insert(QStringLiteral("freshness"), freshness);
    return p;
}

QJsonObject clientAction(const QString &id, const QString &call, const QString &revision, const QJsonObject &arguments = {})
{
    QJsonObject a{{"action_id", id}, {"call_id", call}, {"arguments", arguments}};
    if (!revision.isEmpty())
        a.insert(QStringLiteral("context_revision"), revision);
    return a;
}

void saveShot(QWidget &widget, const QString &name)
{
    const QString out = quorvanta::test::testOutputDir();
    QDir().mkpath(out);
    quorvanta::test::settle();
    EXPECT_TRUE(widget.grab().save(out + QStringLiteral("/voice-") + name + QStringLiteral(".png")));
}

} // namespace

class VoicePanelTest : public StateFixture
{
protected:
    void SetUp() override
    {
        StateFixture::SetUp();
        AppFonts::registerFrom(ShareDir::path() + QStringLiteral("/fonts"));
        UiScale::setForTesting(1.0);
        AppStyle::install();
        desktop.setDark(false);
        makeState();
        state->setVoiceServices([this] {
            VoiceSessionController::Services services;
            services.transport = transport;
            services.permissions = permissions;
            services.capture = capture;
            services.speaker = speaker;
            services.turnWatch = turnWatch;
            return services;
        });
    }

    void TearDown() override
    {
        // Voice mode ends as at sign-out, so nothing of the session is left waiting.
        if (state)
            awaitTask(state->closeVoice());
        delete panel;
        delete host;
        StateFixture::TearDown();
    }

    // Opens voice mode and shows its panel on a plain host.
    void openPanel()
    {
        ASSERT_TRUE(connect());
        ASSERT_TRUE(awaitTask(state->openVoice()));
        ASSERT_EQ(state->voiceController()->state(), State::listening);
        panel = makeVoicePanel(*state, nullptr);
        ASSERT_NE(panel, nullptr);
        panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel, quorvanta::test::kHungAfterMs));
    }

    VoiceSessionController &controller() const { return *state->voiceController(); }

    template<typename T = QWidget>
    T *child(const QString &name) const
    {
        return panel->findChild<T *>(name);
    }
    bool shown(const QString &name) const
    {
        QWidget *w = child(name);
        return w && w->isVisibleTo(panel);
    }
    QString labelText(const QString &name) const { return child<QLabel>(name)->text(); }

    // Says an utterance and waits until its turn is answered.
    void say(const QString &text, State until = State::speaking)
    {
        const auto before = countOf(QStringLiteral("POST /voice/turn"));
        transport->emitEvent(VoiceTransportEvent::committed(text));
        ASSERT_TRUE(waitForRequests(QStringLiteral("POST /voice/turn"), before + 1));
        ASSERT_TRUE(test::eventually([&] { return controller().state() == until; }));
    }
    QString sentRevision() const { return lastBodyTo(QStringLiteral("POST /voice/turn")).value("context_revision").toString(); }

    // The visible rows of a list in the panel, by object-name prefix.
    QList<QWidget *> rows(const QString &prefix, int count) const
    {
        QList<QWidget *> out;
        for (int i = 0; i < count; ++i) {
            QWidget *row = child(prefix + QString::number(i));
            if (row && row->isVisibleTo(panel))
                out << row;
        }
        return out;
    }

    quorvanta::testing::ScopedDesktop desktop{/*reduceMotion=*/true};
    std::chrono::milliseconds turnWatch{30'000};
    std::shared_ptr<quorvanta::testing::FakeTransport> transport = std::make_shared<quorvanta::testing::FakeTransport>();
    std::shared_ptr<quorvanta::testing::FakePermissions> permissions = std::make_shared<quorvanta::testing::FakePermissions>();
    std::shared_ptr<quorvanta::testing::FakeCapture> capture = std::make_shared<quorvanta::testing::FakeCapture>();
    std::shared_ptr<quorvanta::testing::FakeSpeaker> speaker = std::make_shared<quorvanta::testing::FakeSpeaker>();
    QPointer<QWidget> panel;
    QPointer<QWidget> host;
};

TEST_F(VoicePanelTest, FollowsTheSessionFromListeningToAnAnswer)
{
    openPanel();
    EXPECT_EQ(panel->size(), QSize(340, 300));
    EXPECT_EQ(labelText("voice.state"), "Listening");
    EXPECT_EQ(child("voice.indicator")->accessibleName(), "Microphone active");
    for (const char *hidden : {"voice.userCaption", "voice.agentCaption", "voice.dataPoints", "voice.card",
                               "voice.timeout", "voice.error", "voice.receipts"})
        EXPECT_FALSE(shown(QString::fromLatin1(hidden))) << hidden;
    saveShot(*panel, "panel-listening-light");

    transport->emitEvent(VoiceTransportEvent::partial("how is T C S"));
    ASSERT_TRUE(test::eventually([&] { return labelText("voice.state") == "Transcribing"; }));
    EXPECT_TRUE(shown("voice.userCaption"));
    EXPECT_EQ(child<VoiceCaption>("voice.userCaption")->text(), "how is T C S");
    EXPECT_FALSE(shown("voice.agentCaption")) << "only the user's words so far";

    // Seven figures: the first four show, in order; a price reads without a label of its own.
    QJsonArray points;
    points.append(point("TCS", "last_price", 4102.75, "realtime"));
    points.append(point("TCS", "pe_ratio", "31.2", "", ""));
    points.append(point("INFY", "last_price", QJsonValue(), "last_close"));
    points.append(point("Nifty 50", "level", 25910.05, "delayed"));
    for (int i = 0; i < 3; ++i)
        points.append(point("EXTRA", "last_price", i, "cached"));
    script({{"POST /voice/turn",
             reply(QJsonObject{{"ok", true}, {"speech_text", "TCS trades at 4,102 rupees."}, {"data_points", points}},
                   200, 0.3)}});
    transport->emitEvent(VoiceTransportEvent::committed("how is TCS"));
    ASSERT_TRUE(test::eventually([&] { return labelText("voice.state") == "Thinking"; }));
    EXPECT_EQ(child("voice.indicator")->accessibleName(), "Microphone active");
    ASSERT_TRUE(test::eventually([&] { return labelText("voice.state") == "Speaking"; }));
    EXPECT_EQ(child<VoiceCaption>("voice.agentCaption")->text(), "TCS trades at 4,102 rupees.");
    const QList<QWidget *> shownPoints = rows("voice.dataPoint.", 4);
    ASSERT_EQ(shownPoints.size(), 4);
    const auto reading = [&](int i) { return shownPoints.at(i)->findChild<ElidedLabel *>()->text(); };
    const auto tag = [&](int i) { return shownPoints.at(i)->findChild<QLabel *>("voice.dataPoint.freshness")->text(); };
    const auto source = [&](int i) { return shownPoints.at(i)->findChild<QLabel *>("voice.dataPoint.source"); };
    EXPECT_EQ(reading(0), "TCS  4102.75 INR");
    EXPECT_EQ(tag(0), "live");
    EXPECT_EQ(reading(1), "TCS pe_ratio 31.2 INR");
    EXPECT_EQ(tag(1), "unavailable");
    EXPECT_FALSE(source(1)->isVisibleTo(panel)) << "an empty source shows nothing";
    EXPECT_EQ(reading(2), "INFY  \u2014 INR");
    EXPECT_EQ(tag(2), "last close");
    EXPECT_EQ(reading(3), "Nifty 50 level 25910.05 INR");
    EXPECT_EQ(source(3)->text(), "NSE");

    // The utterance ends: back to listening, and the answer stays on screen.
    speaker->finishUtterance();
    ASSERT_TRUE(test::eventually([&] { return labelText("voice.state") == "Listening"; }));
    EXPECT_TRUE(shown("voice.agentCaption"));
    EXPECT_TRUE(unnamedButtons(panel).isEmpty()) << unnamedButtons(panel).join(", ").toStdString();
}

TEST_F(VoicePanelTest, ACardFollowsTheRouterAndReceiptsShowTheirOutcome)
{
    openPanel();
    script({{"POST /voice/turn", reply(QJsonObject{{"ok", true}, {"speech_text", "Shall I restart TCS?"}})}});
    say("warm up");
    speaker->finishUtterance();
    const QString revision = sentRevision();
    ASSERT_FALSE(revision.isEmpty());

    // Six settled actions and one that waits: the newest five receipts show, newest first; only the carried-out
    // ones carry a check.
    QJsonArray actions;
    actions.append(clientAction("app_navigate", "r1", "", {{"target", "news"}}));
    actions.append(clientAction("app_navigate", "r2", "", {{"target", "chat"}}));
    actions.append(clientAction("app_navigate", "r3", "", {{"target", "Settings"}}));       // failed
    actions.append(clientAction("launch_rockets", "r4", ""));                                // denied
    actions.append(clientAction("chat_clear_history", "r5", "sha256:old"));                  // stale
    actions.append(clientAction("app_navigate", "r1", "", {{"target", "news"}}));           // duplicate
    actions.append(clientAction("research_restart", "r7", revision,
                                {{"subject", "TCS"}, {"Exchange", "NSE"}, {"qty", "10"}})); // waits
    script({{"POST /voice/turn", reply(QJsonObject{{"ok", true}, {"speech_text", "Restart TCS?"}, {"client_actions", actions}})}});
    say("restart TCS");
    // Speaking starts before the actions are routed: the card comes once routing reaches it.
    ASSERT_TRUE(test::eventually([&] { return shown("voice.card"); }));
    EXPECT_EQ(labelText("voice.card.title"), "Confirm research_restart");
    EXPECT_EQ(labelText("voice.card.consequences"),
              "Restarts research for TCS from stage 1. Existing stage findings for the current revision are discarded.");
    QStringList arguments;
    for (QLabel *row : child("voice.card")->findChildren<QLabel *>("voice.card.argument"))
        arguments << row->text();
    EXPECT_EQ(arguments, (QStringList{"Exchange: NSE", "qty: 10", "subject: TCS"}));

    ASSERT_TRUE(test::eventually([&] { return controller().receipts().size() == 6; }));
    const QList<QWidget *> receipts = rows("voice.receipt.", 5);
    ASSERT_EQ(receipts.size(), 5);
    QStringList shownReceipts;
    for (QWidget *row : receipts)
        shownReceipts << row->accessibleName();
    EXPECT_EQ(shownReceipts, (QStringList{"Skipped: Already handled",
                                          "Not done: That would change something that has since moved on screen. Ask me again.",
                                          "Not done: Unknown action", "Failed: I don't know that screen.",
                                          "Done: Opened Chat"}));
    saveShot(*panel, "panel-card-light");

    // The card stays when the state moves on: it follows the router.
    speaker->finishUtterance();
    ASSERT_TRUE(test::eventually([&] { return labelText("voice.state") == "Listening"; }));
    EXPECT_TRUE(shown("voice.card"));

    script({{"POST /research/restart", refusal("A run is in progress.")}});
    QTest::mouseClick(child<QPushButton>("voice.card.confirm"), Qt::LeftButton);
    ASSERT_TRUE(test::eventually([&] { return !shown("voice.card"); }));
    ASSERT_TRUE(test::eventually([&] { return rows("voice.receipt.", 5).first()->accessibleName().startsWith("Failed"); }));
    EXPECT_EQ(rows("voice.receipt.", 5).first()->accessibleName(), "Failed: I couldn't restart that research.");
    ASSERT_TRUE(test::eventually([&] { return countOf("POST /voice/action-receipt") == 7; }));
    EXPECT_EQ(lastBodyTo("POST /voice/action-receipt").value("receipt").toObject().value("status"), "failed");

    // Cancel answers at once with a denied receipt.
    // (a turn first: the actions above moved the screen, so the revision moved with it)
    script({{"POST /voice/turn", reply(QJsonObject{{"ok", true}, {"speech_text", "Clear it?"}, {"client_actions", QJsonArray()}})}});
    say("next");
    speaker->finishUtterance();
    script({{"POST /voice/turn", reply(QJsonObject{{"ok", true}, {"speech_text", "Clear it?"},
                                                   {"client_actions", QJsonArray{clientAction("chat_clear_history", "r8", sentRevision())}}})}});
    say("clear my chat");
    // Speaking starts before the actions are routed: the card comes once routing reaches it.
    ASSERT_TRUE(test::eventually([&] { return shown("voice.card"); }));
    QTest::mouseClick(child<QPushButton>("voice.card.cancel"), Qt::LeftButton);
    EXPECT_FALSE(shown("voice.card"));
    EXPECT_EQ(rows("voice.receipt.", 5).first()->accessibleName(), "Not done: Cancelled");
    EXPECT_EQ(countOf("DELETE /chat/history"), 0);
}

TEST_F(VoicePanelTest, TheTimeoutNoticeSitsAboveTheErrorLineAndStopAbandonsTheTurn)
{
    turnWatch = 50ms;
    openPanel();
    script({{"POST /voice/turn", reply(QJsonObject{{"ok", true}, {"speech_text", "late"}}, 200, 1.5)}});
    transport->emitEvent(VoiceTransportEvent::committed("slow question"));
    ASSERT_TRUE(test::eventually([&] { return shown("voice.timeout"); }));
    EXPECT_EQ(labelText("voice.timeout"), "That took too long. You can keep waiting or stop.");
    EXPECT_EQ(labelText("voice.state"), "Thinking");

    // Stop is there in every state: the turn is abandoned with the core, and its late answer never shows.
    EXPECT_TRUE(child<QToolButton>("voice.stop")->isEnabled());
    QTest::mouseClick(child<QToolButton>("voice.stop"), Qt::LeftButton);
    ASSERT_TRUE(waitForRequests("POST /voice/abort", 1));
    EXPECT_EQ(lastBodyTo("POST /voice/abort").value("turn_id"), lastBodyTo("POST /voice/turn").value("turn_id"));
    ASSERT_TRUE(test::eventually([&] { return labelText("voice.state") == "Listening"; }));

    // Recognition fails: the error line shows under the notice (which stays until the next turn).
    transport->emitEvent(VoiceTransportEvent::error("recognition_failed"));
    ASSERT_TRUE(test::eventually([&] { return shown("voice.error"); }));
    EXPECT_EQ(labelText("voice.error"), VoiceSessionController::recognitionMessage());
    EXPECT_EQ(labelText("voice.state"), "Error");
    EXPECT_TRUE(shown("voice.timeout"));
    EXPECT_LT(child("voice.timeout")->y(), child("voice.error")->y());
    saveShot(*panel, "panel-timeout-error-light");
    ASSERT_TRUE(controlCalls.awaitIdle(QStringLiteral("/voice/turn"))) << "the stopped turn's late answer never came";
    EXPECT_FALSE(shown("voice.agentCaption")) << "the stopped turn's answer was dropped";
}

TEST_F(VoicePanelTest, CloseEndsTheSessionAndClosesThePanel)
{
    openPanel();
    QTest::mouseClick(child<QToolButton>("voice.close"), Qt::LeftButton);
    ASSERT_TRUE(test::eventually([&] { return !state->shell().voiceOpen; }));
    EXPECT_EQ(countOf("POST /voice/session/end"), 1);
    EXPECT_FALSE(capture->running);
    EXPECT_FALSE(transport->running);
    // The panel of a session that is gone draws its last state and never touches the dropped controller.
    ASSERT_TRUE(awaitTask(state->closeVoice()));
    EXPECT_EQ(state->voiceController(), nullptr);
    static_cast<VoicePanel *>(panel.data())->sync();
    EXPECT_EQ(makeVoicePanel(*state, nullptr), nullptr) << "no panel without a controller";
}

// ---- the microphone button ----------------------------------------------------------------------------------

class VoiceButtonTest : public VoicePanelTest
{
protected:
    // A window with the button and a text field beside a plain button, as the sidebar and a page would hold them.
    void showHost()
    {
        host = new QWidget;
        auto *row = new QHBoxLayout(host);
        button = static_cast<VoiceButton *>(makeVoiceButton(*state, host));
        row->addWidget(button);
        field = new QLineEdit(host);
        field->setObjectName("field");
        row->addWidget(field);
        rich = new QTextEdit(host);
        row->addWidget(rich);
        plain = new QPushButton(QStringLiteral("Plain"), host);
        row->addWidget(plain);
        host->show();
        host->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(host, quorvanta::test::kHungAfterMs));
    }
    void pressShortcut(QWidget *target) { QTest::keyClick(target, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier); }

    VoiceButton *button = nullptr;
    QLineEdit *field = nullptr;
    QTextEdit *rich = nullptr;
    QPushButton *plain = nullptr;
};

TEST_F(VoiceButtonTest, WorksOnlyWithAConnectedCore)
{
    showHost();
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(button->toolTip(), "Voice mode needs a connected core");
    EXPECT_EQ(button->accessibleName(), "Open voice mode");
    EXPECT_EQ(button->accessibleDescription(),
              "Voice answers questions about your portfolio and navigates the app. Audio stays on this computer.");
    plain->setFocus();
    pressShortcut(plain);
    QTest::qWait(50); // a window in which the shortcut may not open voice
    EXPECT_FALSE(state->shell().voiceOpen) << "the shortcut is off with the button";
    saveShot(*button, "button-disabled-light");

    ASSERT_TRUE(connect());
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->toolTip(), "Voice mode (Ctrl+Shift+V) \u2014 audio never leaves this computer");
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(test::eventually([&] { return state->voiceController() && controller().state() == State::listening; }));
    EXPECT_TRUE(state->shell().voiceOpen);
    EXPECT_EQ(button->accessibleName(), "Close voice mode");
    saveShot(*button, "button-open-light");
    desktop.setDark(true);
    saveShot(*button, "button-open-dark");
    desktop.setDark(false);

    // With the panel open, the shortcut closes voice mode.
    plain->setFocus();
    pressShortcut(plain);
    ASSERT_TRUE(test::eventually([&] { return !state->shell().voiceOpen; }));
    EXPECT_EQ(button->accessibleName(), "Open voice mode");
    EXPECT_EQ(countOf("POST /voice/session/end"), 1);
    pressShortcut(plain);
    ASSERT_TRUE(test::eventually([&] { return state->shell().voiceOpen; }));
}

TEST_F(VoiceButtonTest, ATextFieldKeepsTheKeyForPastingPlainText)
{
    ASSERT_TRUE(connect());
    showHost();
    QGuiApplication::clipboard()->setText(QStringLiteral("HDFCBANK"));
    field->setFocus();
    field->setText(QStringLiteral("buy "));
    pressShortcut(field);
    QTest::qWait(50); // a window in which the shortcut may not open voice
    EXPECT_FALSE(state->shell().voiceOpen) << "the shortcut did not take the key";
    EXPECT_EQ(field->text(), "buy HDFCBANK");

    // A rich text field gets the clipboard as plain text: no markup survives.
    QMimeData *mime = new QMimeData;
    mime->setHtml(QStringLiteral("<b>bold</b>"));
    mime->setText(QStringLiteral("bold"));
    QGuiApplication::clipboard()->setMimeData(mime);
    rich->setFocus();
    pressShortcut(rich);
    EXPECT_EQ(rich->toPlainText(), "bold");
    EXPECT_FALSE(rich->toHtml().contains("font-weight:700")) << rich->toHtml().toStdString();
    EXPECT_FALSE(state->shell().voiceOpen);

    // A read-only field is no text field for the key: the shortcut works there.
    rich->setReadOnly(true);
    pressShortcut(rich);
    ASSERT_TRUE(test::eventually([&] { return state->shell().voiceOpen; }));
}

// ---- placement, keyboard and text fit, in every look --------------------------------------------------------

// Light and dark, at the smallest window and at 200 %: `check` runs once per look, named for its pictures.
void eachLook(quorvanta::testing::ScopedDesktop &desktop, const std::function<void(const QString &, bool)> &check)
{
    for (const bool dark : {false, true}) {
        desktop.setDark(dark);
        Appearance::instance().forceMode(dark ? Appearance::Mode::dark : Appearance::Mode::light);
        AppStyle::apply();
        for (const bool large : {false, true}) {
            UiScale::setForTesting(large ? 2.0 : 1.0);
            const QString look = QString::fromLatin1(dark ? "dark" : "light") + QString::fromLatin1(large ? "-200" : "-small");
            SCOPED_TRACE(look.toStdString());
            check(look, large);
        }
    }
    UiScale::setForTesting(1.0);
    Appearance::instance().forceMode(std::nullopt);
    AppStyle::apply();
}

// The panel opened over the root view at the window's smallest size: whole and inside the window, the keyboard
// in it, Escape closes voice mode and the keyboard goes back where it was.
TEST_F(VoicePanelTest, OpensWholeInsideTheWindowWithTheKeyboardAndEscapeClosesIt)
{
    ASSERT_TRUE(connect());
    eachLook(desktop, [&](const QString &look, bool large) {
        RootView::Extras extras;
        extras.voicePanel = [this](QWidget *parent) { return makeVoicePanel(*state, parent); };
        auto root = std::make_unique<RootView>(*state, *defaults, RootView::PageFactory{}, std::move(extras));
        root->resize(MainWindow::minimumWindowSize);
        root->show();
        root->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(root.get(), quorvanta::test::kHungAfterMs));
        QWidget *before = root->firstControl();
        ASSERT_TRUE(focusByKeyboard(before));

        ASSERT_TRUE(awaitTask(state->openVoice()));
        QApplication::processEvents();
        auto *voice = root->findChild<VoicePanel *>(QStringLiteral("voice.panel"));
        ASSERT_TRUE(voice);
        // It grows with the zoom: at 200 % the smallest window still has room for all of it.
        EXPECT_EQ(voice->size(), large ? QSize(680, 600) : QSize(340, 300));
        const QRect inside = root->rect().adjusted(RootView::voicePanelMargin, RootView::voicePanelMargin,
                                                   -RootView::voicePanelMargin, -RootView::voicePanelMargin);
        EXPECT_TRUE(inside.contains(voice->geometry()))
            << "panel at " << voice->x() << "," << voice->y() << " in a root of " << root->width() << "x"
            << root->height();
        EXPECT_EQ(voice->geometry().bottomRight(), inside.bottomRight()) << "in the bottom right corner";
        for (const char *control : {"voice.stop", "voice.close"}) {
            auto *button = voice->findChild<QWidget *>(QString::fromLatin1(control));
            EXPECT_TRUE(root->rect().contains(QRect(button->mapTo(root.get(), QPoint(0, 0)), button->size())))
                << control;
        }
        EXPECT_TRUE(test::eventually([&] { return QApplication::focusWidget() == voice->findChild<QWidget *>("voice.stop"); }))
            << "the focus is on " << focusName().toStdString();
        EXPECT_TRUE(noClippedText(voice, look));
        quorvanta::test::settle();
        EXPECT_TRUE(root->grab().save(quorvanta::test::testOutputDir() + "/voice-over-root-" + look + ".png"));

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        ASSERT_TRUE(test::eventually([&] { return !state->shell().voiceOpen; })) << "Escape left it open";
        ASSERT_TRUE(test::eventually([&] { return !root->findChild<VoicePanel *>(); }));
        EXPECT_TRUE(test::eventually([&] { return QApplication::focusWidget() == before; }))
            << "after closing, the focus is on " << focusName().toStdString();
    });
}

// Opened on the chat page with no microphone, in the smallest window and at 200 %: the panel says so from the
// window's trailing side and covers none of the composer (the message field, Send, Clear History), which stay
// clickable; a taller composer (the busy banner) lifts the panel with it.
TEST_F(VoicePanelTest, WithNoMicrophoneItCoversNoneOfTheChatComposer)
{
    ASSERT_TRUE(connect());
    permissions->granted = false;
    permissions->missing = true;
    script({{"POST /chat", status(503)}});
    state->setSelection(NavItem::chat);
    eachLook(desktop, [&](const QString &look, bool large) {
        RootView::Extras extras;
        extras.voicePanel = [this](QWidget *parent) { return makeVoicePanel(*state, parent); };
        const RootView::PageFactory pages = [this](NavItem, QWidget *parent) { return makeChatPage(*state, parent); };
        auto root = std::make_unique<RootView>(*state, *defaults, pages, std::move(extras));
        root->resize(MainWindow::minimumWindowSize);
        root->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get(), quorvanta::test::kHungAfterMs));

        ASSERT_TRUE(awaitTask(state->openVoice()));
        ASSERT_TRUE(test::eventually([&] { return state->voiceController()->state() == State::error; }));
        auto *voice = root->findChild<VoicePanel *>(QStringLiteral("voice.panel"));
        ASSERT_TRUE(voice);
        auto *error = voice->findChild<QLabel *>(QStringLiteral("voice.error"));
        ASSERT_TRUE(test::eventually([&] { return error->isVisible(); }));
        EXPECT_EQ(error->text(), VoiceSessionController::noMicrophoneMessage());
        QApplication::processEvents();

        const auto covered = [&]() -> QString {
            for (const char *name : {"chat.draft", "chat.send", "chat.clearHistory", "chat.composer"}) {
                auto *control = root->findChild<QWidget *>(QString::fromLatin1(name));
                if (!control || !control->isVisible())
                    return QString::fromLatin1(name) + QStringLiteral(" is not shown");
                const QRect at(control->mapTo(root.get(), QPoint(0, 0)), control->size());
                if (at.intersects(voice->geometry()))
                    return QString::fromLatin1(name) + QStringLiteral(" is under the panel");
            }
            return {};
        };
        EXPECT_EQ(covered(), QString());
        EXPECT_TRUE(root->rect().contains(voice->geometry()));
        EXPECT_EQ(voice->geometry().right(), root->width() - RootView::voicePanelMargin - 1) << "at the trailing side";
        EXPECT_GE(voice->height(), VoicePanel::unzoomedSize.height());
        EXPECT_EQ(voice->width(), large ? 680 : 340);
        // The button a click at its centre reaches is the button itself, not the panel.
        for (const char *name : {"chat.send", "chat.clearHistory"}) {
            auto *button = root->findChild<QWidget *>(QString::fromLatin1(name));
            EXPECT_EQ(root->childAt(button->mapTo(root.get(), button->rect().center())), button) << name;
        }
        EXPECT_TRUE(noClippedText(voice, look));
        quorvanta::test::settle();
        EXPECT_TRUE(root->grab().save(quorvanta::test::testOutputDir() + "/voice-no-microphone-over-chat-" + look + ".png"));

        // The busy banner makes the composer taller: the panel moves up with it (the banner stays for the
        // looks after the first).
        if (!state->chat().chatBusy) {
            ASSERT_TRUE(awaitTask(state->sendChat(QStringLiteral("hello"))));
        }
        EXPECT_TRUE(test::eventually([&] { return root->findChild<QWidget *>("chat.busyBanner")->isVisible(); }));
        QApplication::processEvents();
        EXPECT_EQ(covered(), QString()) << "with the busy banner";

        ASSERT_TRUE(awaitTask(state->closeVoice()));
        ASSERT_TRUE(test::eventually([&] { return !root->findChild<VoicePanel *>(); }));
    });
}

// At 200 % in a host with less room than the zoomed panel wants, it takes the room there is and stays whole in the bottom right corner; when the host grows, so does the panel.
TEST_F(VoicePanelTest, AtTwiceTheZoomItTakesTheRoomTheHostHas)
{
    ASSERT_TRUE(connect());
    UiScale::setForTesting(2.0);
    RootView::Extras extras;
    extras.voicePanel = [this](QWidget *parent) { return makeVoicePanel(*state, parent); };
    RootView root(*state, *defaults, RootView::PageFactory{}, std::move(extras));
    root.resize(600, 500);
    root.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&root, quorvanta::test::kHungAfterMs));
    ASSERT_TRUE(awaitTask(state->openVoice()));
    QApplication::processEvents();
    auto *voice = root.findChild<VoicePanel *>(QStringLiteral("voice.panel"));
    ASSERT_TRUE(voice);
    const struct
    {
        QSize host;
        QSize panel;
    } cases[] = {
        {{600, 500}, {560, 460}},   // narrower and lower than 680 × 600: capped at the room
        {{1000, 560}, {680, 520}},  // wide enough, too low
        {{1400, 900}, {680, 600}},  // all of it
    };
    for (const auto &c : cases) {
        root.resize(c.host);
        QApplication::processEvents();
        SCOPED_TRACE(::testing::Message() << "host " << c.host.width() << "x" << c.host.height());
        ASSERT_EQ(root.size(), c.host);
        EXPECT_EQ(voice->size(), c.panel);
        EXPECT_EQ(voice->geometry().bottomRight(),
                  QPoint(c.host.width() - RootView::voicePanelMargin - 1, c.host.height() - RootView::voicePanelMargin - 1));
    }
    UiScale::setForTesting(1.0);
    ASSERT_TRUE(awaitTask(state->closeVoice()));
}

// With an answer, figures, a card and receipts on it, the panel's text fits and Tab walks its controls in reading
// order with a visible focus, in every look.
TEST_F(VoicePanelTest, TextFitsAndTabWalksThePanelInEveryLook)
{
    openPanel();
    script({{"POST /voice/turn", reply(QJsonObject{{"ok", true}, {"speech_text", "Hello."}})}});
    say("hello");
    speaker->finishUtterance();
    QJsonArray points{point("TCS", "last_price", 4102.75, "realtime"), point("Nifty 50", "level", 25910.05, "delayed")};
    QJsonArray card{clientAction("portfolio_sync", "w2", sentRevision()),
                    clientAction("app_navigate", "w1", "", {{"target", "news"}})};
    script({{"POST /voice/turn", reply(QJsonObject{{"ok", true}, {"speech_text", "TCS is up 1.2 percent. Reload your holdings?"},
                                                   {"data_points", points}, {"client_actions", card}})}});
    say("how is TCS, and sync my portfolio");
    // Speaking starts before the actions are routed: the card comes once routing reaches it.
    ASSERT_TRUE(test::eventually([&] { return shown("voice.card") && controller().receipts().size() == 1; }));
    delete panel;

    eachLook(desktop, [&](const QString &look, bool large) {
        std::unique_ptr<QWidget> view(makeVoicePanel(*state, nullptr));
        ASSERT_TRUE(view);
        view->show();
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get(), quorvanta::test::kHungAfterMs));
        EXPECT_EQ(view->size(), large ? QSize(680, 600) : QSize(340, 300));
        view->setFocus();
        EXPECT_TRUE(test::eventually([&] { return QApplication::focusWidget() == view->findChild<QWidget *>("voice.stop"); }))
            << "the focus is on " << focusName().toStdString();
        EXPECT_TRUE(noClippedText(view.get(), look));
        EXPECT_TRUE(tabsThroughInReadingOrder(view.get(), look));
        EXPECT_TRUE(unnamedButtons(view.get()).isEmpty()) << unnamedButtons(view.get()).join(", ").toStdString();
        saveShot(*view, "panel-card-" + look);
    });
}

// ---- screenshots --------------------------------------------------------------------------------------------

TEST_F(VoicePanelTest, ScreenshotsInDarkAppearance)
{
    desktop.setDark(true);
    openPanel();
    saveShot(*panel, "panel-listening-dark");
    QJsonArray points{point("TCS", "last_price", 4102.75, "realtime"), point("Nifty 50", "level", 25910.05, "delayed")};
    script({{"POST /voice/turn", reply(QJsonObject{{"ok", true}, {"speech_text", "Hello."}})}});
    say("hello");
    speaker->finishUtterance();
    // The card's revision is the one its turn is sent with: nothing moved on screen since the last turn.
    QJsonArray card{clientAction("app_navigate", "d1", "", {{"target", "news"}}),
                    clientAction("portfolio_sync", "d2", sentRevision())};
    script({{"POST /voice/turn", reply(QJsonObject{{"ok", true}, {"speech_text", "TCS is up 1.2 percent at 4,102. Reload your holdings?"},
                                                   {"data_points", points}, {"client_actions", card}})}});
    say("how is TCS, and sync my portfolio");
    // Speaking starts before the actions are routed: the card comes once routing reaches it.
    ASSERT_TRUE(test::eventually([&] { return shown("voice.card"); }));
    saveShot(*panel, "panel-card-dark");
    transport->emitEvent(VoiceTransportEvent::error("speech_authorization_denied"));
    ASSERT_TRUE(test::eventually([&] { return shown("voice.error"); }));
    EXPECT_EQ(labelText("voice.state"), "Error");
    EXPECT_EQ(child("voice.indicator")->accessibleName(), "Microphone idle");
    saveShot(*panel, "panel-error-dark");
}

#include "voice/moc_VoiceDoubles.cpp"
