/*
 * Exercises microphone capture and the microphone permission check against a fake audio input, so
 * no sound hardware is involved. A test starts the capture with a sink, then drives the fake to
 * play audio, change devices or break down, and reads back the fake's open and close counts and
 * what the sink received. Audio is played on a separate thread that is joined before any
 * assertion, so results can be compared without waiting. The permission test needs no capture: it
 * sets up the same fake and compares the answer with what the fake was asked.
 */
#include "DesktopDoubles.h"

#include <voice/desktop/MicrophoneCapture.h>
#include <voice/desktop/SystemVoicePermissions.h>

#include <QCoro/QCoroTask>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace quorvanta;
using namespace quorvanta::testing;

namespace {

// What a sink received, from whichever thread called it.
struct Received
{
    std::mutex mutex;
    QByteArray bytes;
    std::atomic<int> calls = 0;

    // The returned function captures `this`, so the object has to stay alive for as long as audio
    // can still reach the sink.
    VoiceAudioCapture::Sink sink()
    {
        return [this](const QByteArray &samples) {
            std::lock_guard lock(mutex);
            bytes += samples;
            ++calls;
        };
    }
};

class MicrophoneCaptureTest : public ::testing::Test
{
protected:
    // Declared before `capture` because members are initialised in declaration order and `capture`
    // is built from it. The test keeps its own shared pointer to steer the fake afterwards.
    std::shared_ptr<FakeAudioInput> input = std::make_shared<FakeAudioInput>();
    MicrophoneCapture capture{input};

    // Plays 100 ms of 48 kHz stereo float audio from a thread of its own, as the audio thread would.
    void playFromAudioThread()
    {
        const auto format = audioFormat(48'000, 2, QAudioFormat::Float);
        const QByteArray audio(4800 * 2 * int(sizeof(float)), '\0');
        std::thread audioThread([&] { input->play(format, audio); });
        // The lambda refers to locals by reference, so the thread must end before they go. Joining
        // also makes the sink's writes visible to the test, which then reads `bytes` without
        // taking the lock.
        audioThread.join();
    }
};

TEST_F(MicrophoneCaptureTest, AStartedCaptureHandsConvertedAudioToTheSinkOffTheUIThread)
{
    Received received;
    ASSERT_TRUE(capture.start(received.sink()));
    EXPECT_TRUE(capture.isRunning());
    EXPECT_EQ(input->opens, 1);

    playFromAudioThread();
    EXPECT_EQ(received.calls, 1);
    // 4800 frames at 48 kHz are 100 ms, which is 1600 mono samples at 16 kHz, two bytes each: 3200
    // bytes.
    EXPECT_EQ(received.bytes.size(), 1600 * 2);
}

TEST_F(MicrophoneCaptureTest, NoInputDeviceRefusesToStart)
{
    input->present = false;
    Received received;
    const auto started = capture.start(received.sink());
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error(), VoiceCaptureError::engineStart);
    EXPECT_FALSE(capture.isRunning());
    // The refusal comes before any attempt to open the input.
    EXPECT_EQ(input->opens, 0);
}

TEST_F(MicrophoneCaptureTest, StopClosesTheInputOnceAndANewStartFeedsOnlyTheNewSink)
{
    Received first;
    Received second;
    ASSERT_TRUE(capture.start(first.sink()));
    capture.stop();
    capture.stop();
    EXPECT_EQ(input->closes, 1);
    EXPECT_FALSE(input->isOpen());

    ASSERT_TRUE(capture.start(second.sink()));
    playFromAudioThread();
    EXPECT_EQ(first.calls, 0);
    EXPECT_EQ(second.calls, 1);

    // One observer of device changes, however often the capture started.
    const int opens = input->opens;
    // Two starts have given two opens by now. A handler subscribed again by the second start would
    // push the count past 3.
    input->changeDevices();
    EXPECT_EQ(input->opens, opens + 1);
}

TEST_F(MicrophoneCaptureTest, ADeviceChangeReopensTheInputWhileRunningOnly)
{
    Received received;
    input->changeDevices();
    EXPECT_EQ(input->opens, 0);

    ASSERT_TRUE(capture.start(received.sink()));
    input->changeDevices();
    EXPECT_EQ(input->opens, 2);
    playFromAudioThread();
    // The sink passed to the single start still receives audio after the reopening, so a device
    // change needs no new start from the caller.
    EXPECT_EQ(received.calls, 1);

    capture.stop();
    input->changeDevices();
    EXPECT_EQ(input->opens, 2);
}

// An input that disappears or refuses to record is reported, never left deaf in silence; one that stopped
// after it gave audio is opened again.
TEST_F(MicrophoneCaptureTest, ALostInputIsReportedAndABrokenOneOpenedAgain)
{
    QSignalSpy lost(&capture, &MicrophoneCapture::inputLost);
    Received received;
    ASSERT_TRUE(capture.start(received.sink()));

    // Audio has to arrive before the first breakdown: it is what separates an input worth
    // reopening from one that refuses.
    playFromAudioThread();
    input->breakDown();
    EXPECT_EQ(input->opens, 2);
    EXPECT_EQ(lost.count(), 0);

    input->breakDown(); // no audio since it was opened again: it refuses
    EXPECT_EQ(lost.count(), 1);
    EXPECT_FALSE(input->isOpen());
    input->breakDown(); // the refusal is told once
    EXPECT_EQ(lost.count(), 1);

    input->present = true;
    // The capture was never stopped, so a device change alone opens the input again, without
    // another call to start.
    input->changeDevices();
    EXPECT_TRUE(input->isOpen());
    input->present = false;
    input->changeDevices();
    // The successful reopening in between makes this a new loss, so it is reported as well.
    EXPECT_EQ(lost.count(), 2);
    EXPECT_FALSE(input->isOpen());
}

TEST(SystemVoicePermissionsTest, RecordingIsAllowedWhenAnInputExistsAndOpens)
{
    struct Case
    {
        const char *name;
        bool present;
        bool allowed;
        bool granted;
        int probes;
        bool missing;
    };
    // An absent input is never probed, hence 0 probes in the last row, while a refused one is
    // probed once. Both end up denied, and only `missing` tells them apart.
    const QList<Case> cases = {
        {"input that opens", true, true, true, 1, false},
        {"input the sound server refuses", true, false, false, 1, false},
        {"no input at all", false, true, false, 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto input = std::make_shared<FakeAudioInput>();
        input->present = c.present;
        input->allowed = c.allowed;
        SystemVoicePermissions permissions(input);
        EXPECT_FALSE(permissions.microphoneDenied());
        EXPECT_EQ(QCoro::waitFor(permissions.requestMicrophone()), c.granted);
        EXPECT_EQ(permissions.microphoneDenied(), !c.granted);
        EXPECT_EQ(permissions.microphoneMissing(), c.missing);
        EXPECT_EQ(input->probes, c.probes);
    }
}

} // namespace
