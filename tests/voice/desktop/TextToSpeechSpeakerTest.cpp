#include "DesktopDoubles.h"
#include "support/Eventually.h"

#include <voice/desktop/TextToSpeechSpeaker.h>

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace quorvanta;
using namespace quorvanta::testing;
using namespace std::chrono_literals;

namespace {

class TextToSpeechSpeakerTest : public ::testing::Test
{
protected:
    std::shared_ptr<FakeSpeechEngine> engine = std::make_shared<FakeSpeechEngine>();
    // A watchdog far beyond the test unless a test shortens it.
    TextToSpeechSpeaker::Timing timing{60s, 0ms};
    std::unique_ptr<TextToSpeechSpeaker> speaker;
    std::unique_ptr<QSignalSpy> ended;
    QList<bool> speaking;

    void make()
    {
        speaker = std::make_unique<TextToSpeechSpeaker>(engine, timing);
        ended = std::make_unique<QSignalSpy>(speaker.get(), &VoiceSpeaker::utteranceEnded);
        QObject::connect(speaker.get(), &TextToSpeechSpeaker::speakingChanged, speaker.get(),
                         [this](bool on) { speaking << on; });
    }
    void SetUp() override { make(); }
};

TEST_F(TextToSpeechSpeakerTest, TextsAreSpokenOneAfterAnother)
{
    speaker->speak(QStringLiteral("First answer."));
    speaker->speak(QStringLiteral("Second answer."));
    speaker->speak(QStringLiteral("   "));
    EXPECT_EQ(engine->said, QStringList{"First answer."});
    EXPECT_EQ(speaker->waiting(), 1);

    engine->finish();
    ASSERT_TRUE(test::eventually([&] { return ended->count() == 1; }));
    EXPECT_EQ(engine->said, QStringList({"First answer.", "Second answer."}));

    engine->finish();
    ASSERT_TRUE(test::eventually([&] { return ended->count() == 2; }));
    EXPECT_FALSE(speaker->isSpeaking());
    EXPECT_EQ(speaking, QList<bool>({true, false}));
}

TEST_F(TextToSpeechSpeakerTest, StopSilencesAtOnceEmptiesTheQueueAndIgnoresTheEnginesLateReport)
{
    speaker->speak(QStringLiteral("A long answer."));
    speaker->speak(QStringLiteral("More."));
    speaker->stopNow();
    EXPECT_EQ(engine->stops, 1);
    EXPECT_EQ(ended->count(), 1);
    EXPECT_EQ(speaker->waiting(), 0);
    EXPECT_EQ(speaking, QList<bool>({true, false}));

    engine->finish(); // the engine reports the stopped text late
    QTest::qWait(20); // a window in which the late report may end nothing more
    EXPECT_EQ(ended->count(), 1);
    EXPECT_EQ(engine->said, QStringList{"A long answer."});

    speaker->stopNow(); // nothing to stop
    EXPECT_EQ(ended->count(), 1);

    // A text spoken after the stop is not ended by the stale report either.
    speaker->speak(QStringLiteral("Next."));
    engine->finish();
    ASSERT_TRUE(test::eventually([&] { return ended->count() == 2; }));
}

// An engine that never reports the end (no sound device, a stuck speech server) does not hold voice mode.
TEST_F(TextToSpeechSpeakerTest, TheWatchdogEndsAnUtteranceTheEngineNeverFinishes)
{
    timing = {50ms, 1ms};
    make();
    speaker->speak(QStringLiteral("Nobody hears this."));
    speaker->speak(QStringLiteral("Nor this."));
    ASSERT_TRUE(test::eventually([&] { return ended->count() == 2; }));
    EXPECT_EQ(engine->said, QStringList({"Nobody hears this.", "Nor this."}));
    EXPECT_EQ(engine->stops, 2);
    EXPECT_FALSE(speaker->isSpeaking());
}

TEST_F(TextToSpeechSpeakerTest, AnEngineThatReportsInsideSayEndsEachTextOnce)
{
    engine->finishAtOnce = true;
    speaker->speak(QStringLiteral("One."));
    speaker->speak(QStringLiteral("Two."));
    ASSERT_TRUE(test::eventually([&] { return ended->count() == 2; }));
    QTest::qWait(20); // a window in which no text may end twice
    EXPECT_EQ(ended->count(), 2);
    EXPECT_EQ(engine->said, QStringList({"One.", "Two."}));
    EXPECT_EQ(speaking, QList<bool>({true, false}));
}

} // namespace
