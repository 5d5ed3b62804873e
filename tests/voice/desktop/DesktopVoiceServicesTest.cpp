#include "../VoiceDoubles.h"
#include "support/Eventually.h"
#include "DesktopDoubles.h"
#include "support/FillBesideHeldWork.h"

#include <voice/VoiceSessionController.h>
#include <voice/desktop/DesktopVoiceServices.h>
#include <voice/desktop/VoiceEngineModule.h>

#include <QCoro/QCoroTask>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quorvanta;
using namespace quorvanta::testing;
using State = VoicePanelState;
using Step = ScriptedDecoder::Step;

namespace {

class Hints final : public QObject, public VoiceSnapshotProviding
{
public:
    VoiceContextSnapshot voiceSnapshot() const override { return {}; }
    QStringList voiceRecognitionHints() const override { return {"ITC", "TCS"}; }
};

// The desktop services made of doubles for the sound system, the recogniser and the speech engine, driven by
// the real session controller against a core held in memory.
class DesktopVoiceServicesTest : public ::testing::Test
{
protected:
    std::shared_ptr<FakeAudioInput> input = std::make_shared<FakeAudioInput>();
    std::shared_ptr<FakeSpeechEngine> engine = std::make_shared<FakeSpeechEngine>();
    std::shared_ptr<DecoderLog> log = std::make_shared<DecoderLog>();
    std::shared_ptr<FakeVoiceBridge> bridge = std::make_shared<FakeVoiceBridge>();
    Hints hints;
    std::unique_ptr<VoiceSessionController> controller;
    qint64 playedMs = 0;

    void make(QList<Step> heard)
    {
        auto services = desktopVoiceServices(DesktopVoiceParts{input, scriptedFactory(log, std::move(heard)), engine,
                                                               LocalSpeechTransport::Timing{}});
        services.bridge = [this] { return bridge; };
        controller = std::make_unique<VoiceSessionController>(services, &hints, &hints, nullptr, nullptr);
    }

    void TearDown() override
    {
        if (controller)
            QCoro::waitFor(controller->shutdown());
        bridge->cancelWaiting();
        // Every call of the fake core has returned to the controller, which has run on to its end.
        (void)QTest::qWaitFor([&] { return bridge->idle(); }, quorvanta::test::kHungAfterMs);
    }

    // The microphone hears `ms` of 48 kHz stereo audio, delivered from the audio thread.
    void play(int ms)
    {
        const auto format = audioFormat(48'000, 2, QAudioFormat::Float);
        const QByteArray audio(ms * 48 * 2 * int(sizeof(float)), '\0');
        std::thread audioThread([&] { input->play(format, audio); });
        audioThread.join();
        playedMs += ms;
    }
    void decoded(qint64 ms)
    {
        ASSERT_TRUE(test::eventually([&] { return log->processedSamples() >= ms * samplesPerMs; }));
        QTest::qWait(30);
    }
};

// The engines come from the voice module, found from the program's own folder as the application finds it.
TEST_F(DesktopVoiceServicesTest, EverythingButTheCoreIsFilledFromTheModule)
{
    EXPECT_EQ(QFileInfo(desktopVoiceModulePath()).canonicalFilePath(),
              QFileInfo(QStringLiteral(QUORVANTA_TEST_VOICE_MODULE)).canonicalFilePath());
    const auto services = desktopVoiceServices();
    EXPECT_TRUE(services.transport && services.transport->takesAudio());
    EXPECT_TRUE(services.permissions);
    EXPECT_TRUE(services.capture);
    EXPECT_TRUE(services.speaker);
    EXPECT_FALSE(services.bridge);
}

// Without a usable module voice mode opens to the message of a missing recogniser, having touched no device.
TEST_F(DesktopVoiceServicesTest, AModuleThatCannotBeUsedIsRecognitionUnavailable)
{
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString notALibrary = scratch.filePath(QStringLiteral("quorvanta-voice.so"));
    QFile text(notALibrary);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a shared object\n");
    text.close();
    const struct
    {
        const char *what;
        QString path;
    } cases[] = {
        {"missing", scratch.filePath(QStringLiteral("absent/quorvanta-voice.so"))},
        {"not a library", notALibrary},
        {"a library without the entry",
         QLibraryInfo::path(QLibraryInfo::LibrariesPath) + QStringLiteral("/libQt6Core.so.6")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto services = desktopVoiceServicesFrom(c.path);
        services.bridge = [this] { return bridge; };
        controller = std::make_unique<VoiceSessionController>(services, &hints, &hints, nullptr, nullptr);
        QCoro::waitFor(controller->open());
        EXPECT_EQ(controller->state(), State::error);
        EXPECT_EQ(controller->errorMessage(), VoiceSessionController::recognitionMessage());
        QCoro::waitFor(controller->close());
        controller.reset();
    }
}

// The module is loaded off the UI thread and its engines made once, for every caller that awaits it; the
// recogniser's factory makes nothing before them. A module that cannot be used answers false, and stays so.
TEST_F(DesktopVoiceServicesTest, TheModuleIsAwaitedAndMakesItsEnginesOnce)
{
    VoiceEngineModule module(QStringLiteral(QUORVANTA_TEST_VOICE_MODULE));
    EXPECT_FALSE(module.input());
    const SpeechDecoderFactory recogniser = module.decoderFactory();
    std::unique_ptr<SpeechDecoder> early;
    std::thread tooEarly([&] { early = recogniser(); });
    tooEarly.join();
    EXPECT_FALSE(early) << "a recogniser before the engines were made";
    int made = 0;
    QObject::connect(&module, &VoiceEngineModule::loaded, [&made] { ++made; });
    auto first = module.ready();
    auto second = module.ready();
    EXPECT_TRUE(QCoro::waitFor(std::move(first)));
    EXPECT_TRUE(QCoro::waitFor(std::move(second)));
    EXPECT_EQ(made, 1);
    const std::shared_ptr<AudioInput> input = module.input();
    ASSERT_TRUE(input);
    EXPECT_TRUE(module.engine());
    EXPECT_TRUE(QCoro::waitFor(module.ready()));
    EXPECT_EQ(module.input(), input) << "the engines were made again";

    VoiceEngineModule missing(QStringLiteral("/nonexistent/quorvanta-voice.so"));
    const SpeechDecoderFactory none = missing.decoderFactory();
    EXPECT_FALSE(QCoro::waitFor(missing.ready()));
    EXPECT_FALSE(QCoro::waitFor(missing.ready()));
    EXPECT_FALSE(missing.input());
    EXPECT_FALSE(missing.engine());
    std::unique_ptr<SpeechDecoder> decoder;
    std::thread decoding([&] { decoder = none(); });
    decoding.join();
    EXPECT_FALSE(decoder);
}

// The module loads on a thread of its own: a paint's fill, which waits for Qt's global pool, ends while the load
// is held. The module's file is a pipe: the load waits to read it until the test closes its end.
TEST_F(DesktopVoiceServicesTest, APaintEndsWhileTheModulesLoadIsHeld)
{
    QTemporaryDir dir;
    const QByteArray pipe = QFile::encodeName(dir.filePath(QStringLiteral("quorvanta-voice.so")));
    ASSERT_EQ(::mkfifo(pipe.constData(), 0600), 0);
    std::atomic<int> writer = -1;
    std::atomic<bool> released = false;
    const auto release = [&] {
        if (!released.exchange(true) && writer >= 0)
            ::close(writer);
    };
    test::FillBesideHeldWork fill(release);
    VoiceEngineModule module(QString::fromLocal8Bit(pipe));
    // Opening the pipe's other end succeeds once the load has it open, and leaves the load waiting to read.
    ASSERT_TRUE(test::eventually([&] { return (writer = ::open(pipe.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) >= 0; }));
    const auto releaseAtLast = qScopeGuard(release);
    EXPECT_TRUE(fill.largeFillEndsWhile([&] { return !released; }));
    release();
    EXPECT_FALSE(QCoro::waitFor(module.ready())) << "an empty file is no module";
}

// A spoken question becomes a turn with only its own words; while the answer is spoken the microphone's audio
// is not recognised, and afterwards the next question is heard afresh.
TEST_F(DesktopVoiceServicesTest, ATurnIsHeardAnsweredAloudAndTheLoudspeakerIsNotHeard)
{
    make({{100, "show"}, {300, "tcs"}, {500, {}, false}, {4000, "open"}, {4100, "news"}, {4300, {}, false}});
    QCoro::waitFor(controller->open());
    ASSERT_EQ(controller->state(), State::listening);
    EXPECT_EQ(log->favoured, QStringList({"ITC", "TCS"}));

    play(1000);
    ASSERT_TRUE(test::eventually([&] { return bridge->turns.size() == 1; }));
    EXPECT_EQ(bridge->turns[0].transcript, QStringLiteral("show tcs"));

    VoiceTurnResponse reply;
    reply.speechText = QStringLiteral("TCS is up two percent.");
    bridge->answer(reply);
    ASSERT_TRUE(test::eventually([&] { return controller->state() == State::speaking; }));
    EXPECT_EQ(engine->said, QStringList{"TCS is up two percent."});

    // The answer is heard by the microphone: none of it reaches the recogniser.
    const qint64 before = log->processedSamples();
    play(2000);
    QTest::qWait(100); // a window in which the answer's echo may reach the recogniser not at all
    EXPECT_EQ(log->processedSamples(), before);

    engine->finish();
    ASSERT_TRUE(test::eventually([&] { return controller->state() == State::listening; }));
    // The first 300 ms after the answer are its echo, then recognition hears again.
    play(300);
    play(3500);
    decoded(1000 + 3500);
    ASSERT_TRUE(test::eventually([&] { return bridge->turns.size() == 2; }));
    EXPECT_EQ(bridge->turns[1].transcript, QStringLiteral("open news"));
}

TEST_F(DesktopVoiceServicesTest, ClosingStopsTheMicrophoneAndRecognition)
{
    make({{100, "show"}});
    QCoro::waitFor(controller->open());
    ASSERT_EQ(controller->state(), State::listening);
    ASSERT_TRUE(input->isOpen());

    QCoro::waitFor(controller->close());
    EXPECT_EQ(controller->state(), State::closed);
    EXPECT_FALSE(input->isOpen());
    play(500);
    QTest::qWait(50); // a window in which a closed session may decode nothing
    EXPECT_EQ(log->processedSamples(), 0);
}

// No input at all says no microphone was found; an input the sound server refuses is the permission message. A
// microphone lost mid-session is told the same way.
TEST_F(DesktopVoiceServicesTest, AMicrophoneThatIsMissingRefusedOrLostShowsItsMessage)
{
    struct Case
    {
        const char *name;
        bool present;
        bool allowed;
        QString message;
    };
    for (const Case &c : {Case{"no input", false, true, VoiceSessionController::noMicrophoneMessage()},
                          Case{"refused", true, false, VoiceSessionController::microphoneMessage()}}) {
        SCOPED_TRACE(c.name);
        input->present = c.present;
        input->allowed = c.allowed;
        make({});
        QCoro::waitFor(controller->open());
        EXPECT_EQ(controller->state(), State::error);
        EXPECT_EQ(controller->errorMessage(), c.message);
        QCoro::waitFor(controller->close());
    }
    EXPECT_EQ(VoiceSessionController::noMicrophoneMessage(),
              "No microphone was found. Connect one, then reopen voice mode.");

    input->present = true;
    input->allowed = true;
    make({});
    QCoro::waitFor(controller->open());
    ASSERT_EQ(controller->state(), State::listening);
    input->present = false;
    input->changeDevices();
    ASSERT_TRUE(test::eventually([&] { return controller->state() == State::error; }));
    EXPECT_EQ(controller->errorMessage(), VoiceSessionController::noMicrophoneMessage());
}

TEST_F(DesktopVoiceServicesTest, AMissingModelIsRecognitionUnavailable)
{
    auto services = desktopVoiceServices(DesktopVoiceParts{input, scriptedFactory(log, std::nullopt), engine, {}});
    services.bridge = [this] { return bridge; };
    controller = std::make_unique<VoiceSessionController>(services, &hints, &hints, nullptr, nullptr);
    QCoro::waitFor(controller->open());
    EXPECT_EQ(controller->state(), State::error);
    EXPECT_EQ(controller->errorMessage(), VoiceSessionController::recognitionMessage());
    EXPECT_FALSE(input->isOpen());
}

} // namespace

#include "moc_DesktopDoubles.cpp"
