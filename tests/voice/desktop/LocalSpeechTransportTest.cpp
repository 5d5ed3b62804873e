#include "DesktopDoubles.h"
#include "support/Eventually.h"

#include <voice/desktop/LocalSpeechTransport.h>

#include <QCoro/QCoroTask>
#include <QTest>

#include <gtest/gtest.h>

using namespace quorvanta;
using namespace quorvanta::testing;
using Kind = VoiceTransportEvent::Kind;
using Step = ScriptedDecoder::Step;

namespace {

QStringList texts(const QList<VoiceTransportEvent> &events)
{
    QStringList result;
    for (const auto &e : events)
        result << e.text;
    return result;
}

class LocalSpeechTransportTest : public ::testing::Test
{
protected:
    std::shared_ptr<DecoderLog> log = std::make_shared<DecoderLog>();
    std::unique_ptr<LocalSpeechTransport> transport;
    std::shared_ptr<EventLog> heard;
    QList<std::shared_ptr<EventLog>> followed;
    qint64 fedMs = 0;

    void TearDown() override
    {
        if (transport)
            QCoro::waitFor(transport->stop());
        for (const auto &reader : followed)
            reader->close();
    }

    std::shared_ptr<EventLog> listen()
    {
        followed << follow(transport->events());
        return followed.back();
    }

    void make(std::optional<QList<Step>> steps, LocalSpeechTransport::Timing timing = {},
              std::function<void(ScriptedDecoder &)> adjust = {})
    {
        transport = std::make_unique<LocalSpeechTransport>(scriptedFactory(log, std::move(steps), std::move(adjust)),
                                                           timing);
        heard = listen();
    }

    std::expected<void, VoiceTransportError> start(QStringList hints = {}, QString locale = QStringLiteral("en-IN"))
    {
        return QCoro::waitFor(transport->start(locale, hints));
    }

    // Feeds audio and waits until the recogniser has decoded it and what it reported has arrived.
    void feed(int ms)
    {
        transport->append(silence(ms));
        fedMs += ms;
        ASSERT_TRUE(test::eventually([&] { return log->processedSamples() >= fedMs * samplesPerMs; }));
        QTest::qWait(30);
    }
};

TEST_F(LocalSpeechTransportTest, TextGrowsThenAPauseOf1200msCommitsTheLatestTextOnce)
{
    make(QList<Step>{{100, QStringLiteral("show")}, {600, QStringLiteral("holdings")}});
    ASSERT_TRUE(start());

    feed(1700); // 1.1 s after the last new text
    EXPECT_EQ(texts(heard->of(Kind::partial)), QStringList({"show", "show holdings"}));
    EXPECT_TRUE(heard->of(Kind::committed).isEmpty());

    feed(200);
    feed(3000);
    EXPECT_EQ(texts(heard->of(Kind::committed)), QStringList{"show holdings"});
}

// A final result is committed at once, and the pause that follows commits nothing more.
TEST_F(LocalSpeechTransportTest, AFinalResultIsCommittedOnce)
{
    make(QList<Step>{{100, QStringLiteral("buy")}, {300, QStringLiteral("tcs")}, {500, QString(), false}});
    ASSERT_TRUE(start());

    feed(500);
    EXPECT_EQ(texts(heard->of(Kind::committed)), QStringList{"buy tcs"});
    feed(4000);
    EXPECT_EQ(texts(heard->of(Kind::partial)), QStringList({"buy", "buy tcs"}));
    EXPECT_EQ(texts(heard->of(Kind::committed)), QStringList{"buy tcs"});
}

// After each commit recognition begins afresh, so a turn carries only its own words: ended by a pause, by the
// recogniser's final result, or cut by a recognition error.
TEST_F(LocalSpeechTransportTest, EveryUtteranceStartsAfresh)
{
    struct Case
    {
        const char *name;
        QList<Step> steps;
        qint64 failAtMs;
        QStringList committed;
        QStringList errors;
    };
    const QList<Case> cases = {
        {"pause", {{100, "show"}, {200, "tcs"}, {3000, "open"}, {3100, "orders"}}, -1, {"show tcs", "open orders"}, {}},
        {"final result",
         {{100, "show"}, {200, "tcs"}, {400, {}, false}, {3000, "open"}, {3100, "orders"}, {3300, {}, false}},
         -1,
         {"show tcs", "open orders"},
         {}},
        {"recognition error", {{100, "show"}, {3000, "news"}}, 250, {"news"}, {"recognition_failed"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        log = std::make_shared<DecoderLog>();
        fedMs = 0;
        make(c.steps, {}, [fail = c.failAtMs](ScriptedDecoder &d) { d.failProcessAtMs = fail; });
        ASSERT_TRUE(start());
        feed(6000);
        EXPECT_EQ(texts(heard->of(Kind::committed)), c.committed);
        EXPECT_EQ(texts(heard->of(Kind::error)), c.errors);
        QCoro::waitFor(transport->stop());
    }
}

TEST_F(LocalSpeechTransportTest, BlankTextReportsNothing)
{
    make(QList<Step>{{100, QStringLiteral("   ")}});
    ASSERT_TRUE(start());
    feed(3000);
    EXPECT_TRUE(heard->events.isEmpty());
}

// No model, a recogniser that cannot begin, a language the model does not speak: recognition is unavailable.
TEST_F(LocalSpeechTransportTest, RecognitionThatCannotStartIsUnavailable)
{
    struct Case
    {
        const char *name;
        std::optional<QList<Step>> steps;
        bool failStart;
        QString locale;
    };
    const QList<Case> cases = {
        {"missing model", std::nullopt, false, "en-IN"},
        {"recogniser refuses", QList<Step>{}, true, "en-IN"},
        {"other language", QList<Step>{}, false, "hi-IN"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        make(c.steps, {}, [fail = c.failStart](ScriptedDecoder &d) { d.failStart = fail; });
        const auto started = start({}, c.locale);
        ASSERT_FALSE(started);
        EXPECT_EQ(started.error(), VoiceTransportError::unavailable);
        ASSERT_TRUE(test::eventually([&] { return !heard->events.isEmpty(); }));
        EXPECT_EQ(heard->events, QList{VoiceTransportEvent::error(QStringLiteral("recognition_unavailable"))});
        transport->append(silence(500));
        QTest::qWait(50); // a window in which a transport that never started may decode nothing
        EXPECT_EQ(log->processedSamples(), 0);
    }
}

TEST_F(LocalSpeechTransportTest, HintsReachTheRecogniserAndAFailedModelIsLoadedAgainNextTime)
{
    int attempts = 0;
    transport = std::make_unique<LocalSpeechTransport>([&]() -> std::unique_ptr<SpeechDecoder> {
        if (++attempts == 1)
            return nullptr;
        return std::make_unique<ScriptedDecoder>(QList<Step>{}, log);
    });
    EXPECT_FALSE(start());
    EXPECT_TRUE(start({"TCS", "HDFCBANK"}));
    EXPECT_EQ(attempts, 2);
    EXPECT_EQ(log->favoured, QStringList({"TCS", "HDFCBANK"}));
}

TEST_F(LocalSpeechTransportTest, StopCommitsNothingEndsTheStreamAndLaterAudioIsIgnored)
{
    make(QList<Step>{{100, QStringLiteral("show")}});
    ASSERT_TRUE(start());
    feed(300);
    QCoro::waitFor(transport->stop());
    ASSERT_TRUE(test::eventually([&] { return heard->ended; }));
    EXPECT_EQ(heard->events, QList({VoiceTransportEvent::partial("show"), VoiceTransportEvent::vadEnd()}));

    const qint64 decoded = log->processedSamples();
    transport->append(silence(2000));
    QTest::qWait(100); // a window in which a stopped transport may decode nothing
    EXPECT_EQ(log->processedSamples(), decoded);

    // A stopped transport still ends a stream that is open.
    auto next = listen();
    QCoro::waitFor(transport->stop());
    ASSERT_TRUE(test::eventually([&] { return next->ended; }));
    EXPECT_EQ(next->events, QList{VoiceTransportEvent::vadEnd()});
}

TEST_F(LocalSpeechTransportTest, ANewStreamTakesEveryLaterEvent)
{
    make(QList<Step>{{100, QStringLiteral("show")}});
    auto second = listen();
    ASSERT_TRUE(start());
    feed(300);
    EXPECT_EQ(second->events, QList{VoiceTransportEvent::partial("show")});
    EXPECT_TRUE(heard->events.isEmpty());
    EXPECT_FALSE(heard->ended);
}

// While the answer is spoken nothing is heard, the words heard before are forgotten, and the loudspeaker's
// echo right after is dropped too.
TEST_F(LocalSpeechTransportTest, MutedRecognitionHearsNothingAndForgetsTheUtterance)
{
    make(QList<Step>{{100, QStringLiteral("show")}, {1000, QStringLiteral("news")}},
         LocalSpeechTransport::Timing{std::chrono::milliseconds(1200), std::chrono::milliseconds(300)});
    ASSERT_TRUE(start());
    feed(300);
    transport->setMuted(true);
    transport->append(silence(2000));
    QTest::qWait(100); // a window in which muted recognition may decode nothing
    EXPECT_EQ(log->processedSamples(), 300 * samplesPerMs);

    transport->setMuted(false);
    transport->append(silence(300)); // the echo
    QTest::qWait(100); // a window in which the echo after unmuting may be decoded not at all
    EXPECT_EQ(log->processedSamples(), 300 * samplesPerMs);
    feed(3000);
    EXPECT_EQ(texts(heard->of(Kind::committed)), QStringList{"news"});
}

// When audio stops coming (the microphone stalls), the pause is measured on the wall clock.
TEST_F(LocalSpeechTransportTest, TextIsCommittedWhenNoMoreAudioComes)
{
    make(QList<Step>{{100, QStringLiteral("hello")}},
         LocalSpeechTransport::Timing{std::chrono::milliseconds(200), std::chrono::milliseconds(0)});
    ASSERT_TRUE(start());
    feed(200);
    ASSERT_TRUE(test::eventually([&] { return !heard->of(Kind::committed).isEmpty(); }));
    EXPECT_EQ(texts(heard->of(Kind::committed)), QStringList{"hello"});
}

TEST_F(LocalSpeechTransportTest, ALostMicrophoneIsReportedOnlyWhileRunning)
{
    make(QList<Step>{});
    transport->reportFailure(QStringLiteral("speech_authorization_denied"));
    QTest::qWait(50); // a window in which a transport not running may report nothing
    EXPECT_TRUE(heard->events.isEmpty());
    ASSERT_TRUE(start());
    transport->reportFailure(QStringLiteral("speech_authorization_denied"));
    ASSERT_TRUE(test::eventually([&] { return !heard->events.isEmpty(); }));
    EXPECT_EQ(heard->events, QList{VoiceTransportEvent::error(QStringLiteral("speech_authorization_denied"))});
}

} // namespace
