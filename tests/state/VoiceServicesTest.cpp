#include "StateFixture.h"
#include "voice/VoiceDoubles.h"

#include <voice/VoiceActionCatalog.h>

using namespace quorvanta;
using namespace quorvanta::test;

namespace {

class VoiceServicesTest : public StateFixture
{
protected:
    AppState &makeVoiceState()
    {
        AppState::Dependencies deps = stateDependencies();
        deps.voiceServices = [this] {
            VoiceSessionController::Services services;
            services.transport = transport;
            services.permissions = permissions;
            services.capture = capture;
            services.speaker = speaker;
            return services;
        };
        return makeState(std::move(deps));
    }

    std::shared_ptr<quorvanta::testing::FakeTransport> transport = std::make_shared<quorvanta::testing::FakeTransport>();
    std::shared_ptr<quorvanta::testing::FakePermissions> permissions = std::make_shared<quorvanta::testing::FakePermissions>();
    std::shared_ptr<quorvanta::testing::FakeCapture> capture = std::make_shared<quorvanta::testing::FakeCapture>();
    std::shared_ptr<quorvanta::testing::FakeSpeaker> speaker = std::make_shared<quorvanta::testing::FakeSpeaker>();
};

} // namespace

TEST_F(VoiceServicesTest, SnapshotAndHintsFollowTheScreen)
{
    AppState &app = makeVoiceState();
    EXPECT_EQ(app.voiceSnapshot().portfolioSummary.value("holding_count", -1), 0);
    EXPECT_TRUE(app.voiceRecognitionHints().isEmpty());

    ASSERT_TRUE(connect());
    script({{"GET /research/state",
             QJsonObject{{"json", QJsonObject{{"ok", true},
                                              {"dossiers", QJsonArray{QJsonObject{{"id", 1}, {"subject", "TCS"}},
                                                                      QJsonObject{{"id", 2}, {"subject", "INFY"}}}}}}}}});
    awaitTask(app.loadPortfolioOverview(false));
    awaitTask(app.loadResearch(std::nullopt));
    app.setSelection(NavItem::research);

    const VoiceContextSnapshot snapshot = app.voiceSnapshot();
    EXPECT_EQ(snapshot.currentSurface, "research");
    EXPECT_EQ(snapshot.focusedEntity, "TCS");
    EXPECT_EQ(snapshot.client, "macos");
    EXPECT_EQ(snapshot.appVersion, "1.0.0");
    EXPECT_EQ(snapshot.portfolioSummary.value("holding_count"), 4);
    EXPECT_TRUE(snapshot.activeJobs.isEmpty());
    EXPECT_EQ(snapshot.allowedActionIds.size(), VoiceActionCatalog::all().size());
    EXPECT_EQ(app.voiceRecognitionHints(), (QStringList{"AAPL", "CASH-INR", "HDFCBANK", "INFY"}));
}

TEST_F(VoiceServicesTest, ExecutorOperations)
{
    AppState &app = makeVoiceState();
    ASSERT_TRUE(connect());

    EXPECT_FALSE(app.voiceOpenHolding(" \n "));
    app.setSelection(NavItem::news);
    EXPECT_TRUE(app.voiceOpenHolding("notheld"));
    EXPECT_EQ(app.shell().selection, NavItem::portfolio);

    const auto empty = awaitTask(app.voiceStartResearch("  "));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->summary, "I need a company name to start research.");
    EXPECT_FALSE(empty->ok);
    EXPECT_TRUE(core.requestsTo("POST /research/open").isEmpty());

    const auto opened = awaitTask(app.voiceOpenDossier(" tcs "));
    ASSERT_TRUE(opened);
    EXPECT_EQ(app.shell().selection, NavItem::research);
    ASSERT_EQ(core.requestsTo("POST /research/open").size(), 1);
    EXPECT_EQ(FakeCore::bodyOf(core.requestsTo("POST /research/open").last()).value("subject"), "TCS");
    EXPECT_EQ(opened->summary, "Opened the dossier for TCS");
    EXPECT_TRUE(opened->ok);

    script({{"POST /research/restart", QJsonObject{{"status", 409}, {"json", QJsonObject{{"error", "busy"}}}}}});
    const auto restarted = awaitTask(app.voiceRestartResearch("tcs"));
    ASSERT_TRUE(restarted);
    EXPECT_FALSE(restarted->ok);
    EXPECT_EQ(restarted->summary, "I couldn't restart that research.");

    script({{"DELETE /chat/history", QJsonObject{{"status", 500}}}});
    EXPECT_EQ(awaitTask(app.voiceClearChat()), std::optional<bool>(false));
    script({});
    EXPECT_EQ(awaitTask(app.voiceReloadPortfolio()), std::optional<bool>(true));
    EXPECT_EQ(awaitTask(app.voiceRecheckProviders()), std::optional<bool>(true));
}

TEST_F(VoiceServicesTest, OpenCloseReopenAndSignOut)
{
    AppState &app = makeVoiceState();
    awaitTask(app.openVoice());
    EXPECT_FALSE(app.shell().voiceOpen) << "not while the core is not connected";
    EXPECT_EQ(app.voiceController(), nullptr);

    ASSERT_TRUE(connect());
    awaitTask(app.openVoice());
    ASSERT_TRUE(app.shell().voiceOpen);
    VoiceSessionController *controller = app.voiceController();
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->state(), VoicePanelState::listening);
    EXPECT_EQ(core.requestsTo("POST /voice/session").size(), 1);
    EXPECT_TRUE(capture->running);
    awaitTask(app.openVoice());
    EXPECT_EQ(core.requestsTo("POST /voice/session").size(), 1) << "a second open while open does nothing";

    awaitTask(app.closeVoicePanel());
    EXPECT_FALSE(app.shell().voiceOpen);
    EXPECT_EQ(app.voiceController(), controller);
    EXPECT_EQ(core.requestsTo("POST /voice/session/end").size(), 1);
    EXPECT_FALSE(capture->running);

    awaitTask(app.openVoice());
    EXPECT_EQ(app.voiceController(), controller);
    EXPECT_EQ(controller->state(), VoicePanelState::listening);

    awaitTask(app.signOutDrain(), 30s);
    EXPECT_EQ(app.voiceController(), nullptr);
    EXPECT_FALSE(app.shell().voiceOpen);
    EXPECT_FALSE(capture->running);
    EXPECT_FALSE(transport->running);
    EXPECT_EQ(core.requestsTo("POST /voice/session/end").size(), 1) << "sign-out ends no session";
}
