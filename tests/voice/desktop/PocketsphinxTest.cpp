/*
 * Runs the local speech transport with the real Pocketsphinx decoder on phrases synthesised by
 * command-line tools, and checks the words it commits. A phrase is turned into samples, fed to the
 * transport in blocks, and the committed events are collected once the expected number has arrived
 * and the stream has ended. Assertions look for key words instead of whole sentences, so a
 * misheard small word does not fail a test. The tests at the end use the decoder class directly
 * and need neither the tools nor any audio.
 */
#include "DesktopDoubles.h"
#include "support/Eventually.h"

#include <voice/desktop/LocalSpeechTransport.h>
#include <voice/engines/PocketsphinxDecoder.h>

#include <QCoro/QCoroTask>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace quorvanta;
using namespace quorvanta::testing;
using Kind = VoiceTransportEvent::Kind;

namespace {

// True only if the program started, ended within 60 seconds, did not crash and returned 0. A
// program that cannot be started makes `waitForFinished` return false, so it needs no check of its
// own.
bool run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(60'000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Speaks each phrase with espeak-ng's US voice, slowly, and converts it with sox to 16 kHz mono 16-bit samples
// (without dither, whose noise would make every run hear something else), after half a second of silence (the recogniser's speech detector needs to hear the quiet before a word);
// a pause of the given length follows every phrase.
QByteArray spoken(const QStringList &phrases, int pauseMs)
{
    // The directory and its files are removed on every return, which is why the samples are read
    // into memory here.
    QTemporaryDir dir;
    QByteArray samples;
    for (qsizetype i = 0; i < phrases.size(); ++i) {
        const QString wav = dir.filePath(QStringLiteral("phrase%1.wav").arg(i));
        const QString raw = dir.filePath(QStringLiteral("phrase%1.raw").arg(i));
        if (!run(QStringLiteral("espeak-ng"), {QStringLiteral("-v"), QStringLiteral("en-us"), QStringLiteral("-s"),
                                                QStringLiteral("130"), QStringLiteral("-w"), wav, phrases[i]})
            || !run(QStringLiteral("sox"), {QStringLiteral("--no-dither"), wav, QStringLiteral("-r"), QStringLiteral("16000"), QStringLiteral("-c"),
                                            QStringLiteral("1"), QStringLiteral("-b"), QStringLiteral("16"),
                                            QStringLiteral("-e"), QStringLiteral("signed-integer"),
                                            QStringLiteral("-t"), QStringLiteral("raw"), raw}))
            return {};
        QFile file(raw);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // Raw output has no header, so the pieces can simply be joined. With a 2000 ms pause, two
        // phrases lie 2500 ms apart: the pause plus the next phrase's leading 500 ms.
        samples += silence(500) + file.readAll() + silence(pauseMs);
    }
    return samples;
}

class PocketsphinxTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test body from running, so a missing tool is reported by
    // name and not as an empty recording.
    void SetUp() override
    {
        for (const char *tool : {"espeak-ng", "sox"})
            ASSERT_FALSE(QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                << tool << " is missing: scripts/setup-deps installs it";
    }

    // What the recogniser commits for the audio, fed in blocks as the microphone would.
    QStringList committed(const QByteArray &audio, const QStringList &hints = {})
    {
        LocalSpeechTransport transport(PocketsphinxDecoder::factory());
        // Events are followed before the start, so that none sent during it are missed.
        auto heard = follow(transport.events());
        const auto started = QCoro::waitFor(transport.start(QStringLiteral("en-IN"), hints));
        EXPECT_TRUE(started) << "the model in " << PocketsphinxDecoder::defaultModelPath().toStdString();
        // 4096 samples of two bytes, or 256 ms at 16 kHz.
        constexpr qsizetype block = 4096 * 2;
        for (qsizetype at = 0; at < audio.size(); at += block)
            transport.append(audio.mid(at, block));
        // Decoding may run slower than real time under the sanitizers; it is done once the pause after the
        // last phrase was heard.
        const auto count = [&] { return heard->of(Kind::committed).size(); };
        (void)QTest::qWaitFor([&] { return count() >= expected; }, 120'000);
        // The result of the wait above is dropped: after a timeout the callers' check on the
        // number of texts fails and prints what was heard. The texts are read only after the
        // stream has ended, so a surplus turn committed by then is counted too.
        QCoro::waitFor(transport.stop());
        EXPECT_TRUE(test::eventually([&] { return heard->ended; }));
        QStringList texts;
        for (const auto &e : heard->of(Kind::committed))
            texts << e.text;
        return texts;
    }

    // How many committed phrases to wait for. A test with more than one has to set it before
    // calling `committed`, or the transport is stopped after the first.
    qsizetype expected = 1;
};

TEST_F(PocketsphinxTest, ASpokenPhraseIsCommittedWithItsKeyWord)
{
    const QByteArray audio = spoken({QStringLiteral("show the portfolio")}, 2000);
    ASSERT_FALSE(audio.isEmpty());
    const QStringList texts = committed(audio);
    ASSERT_EQ(texts.size(), 1) << texts.join(" | ").toStdString();
    EXPECT_TRUE(texts[0].contains(QStringLiteral("portfolio"))) << texts[0].toStdString();
}

TEST_F(PocketsphinxTest, TwoPhrasesAreTwoTurnsEachWithOnlyItsOwnWords)
{
    const QByteArray audio = spoken({QStringLiteral("show the portfolio"), QStringLiteral("show me the news")}, 2000);
    ASSERT_FALSE(audio.isEmpty());
    expected = 2;
    const QStringList texts = committed(audio);
    ASSERT_EQ(texts.size(), 2) << texts.join(" | ").toStdString();
    EXPECT_TRUE(texts[0].contains(QStringLiteral("portfolio"))) << texts[0].toStdString();
    EXPECT_TRUE(texts[1].contains(QStringLiteral("news"))) << texts[1].toStdString();
    // Words of the first turn must not be carried over into the second.
    EXPECT_FALSE(texts[1].contains(QStringLiteral("portfolio"))) << texts[1].toStdString();
}

TEST_F(PocketsphinxTest, ASymbolGivenAsAHintIsHeard)
{
    const QByteArray audio = spoken({QStringLiteral("show T C S")}, 2000);
    ASSERT_FALSE(audio.isEmpty());
    // The phrase is written with spaces so that the voice spells the letters out, while the hint
    // is the joined symbol. The text has to contain the joined form.
    const QStringList texts = committed(audio, {QStringLiteral("TCS")});
    ASSERT_EQ(texts.size(), 1) << texts.join(" | ").toStdString();
    EXPECT_TRUE(texts[0].contains(QStringLiteral("TCS"))) << texts[0].toStdString();
}

TEST(PocketsphinxModelTest, AMissingModelMakesNoRecogniser)
{
    QTemporaryDir empty;
    // `factory` only returns a function; it is the second call that tries to make a decoder from
    // the empty directory and gives null.
    EXPECT_EQ(PocketsphinxDecoder::factory(empty.path())(), nullptr);
}

TEST(PocketsphinxModelTest, AWordTheDictionaryLacksIsSaidLetterByLetterWithAKnownWordAtItsEnd)
{
    const QHash<QString, QString> dictionary = {{"bank", "B AE NG K"}, {"auto", "AO T OW"}};
    // A word that is not in the table comes back as an empty string, which stands for "unknown"
    // here. The keys are lower case, so symbols in capitals have to be lowered before they are
    // looked up.
    const auto lookup = [&](const QString &word) { return dictionary.value(word); };
    // HDFCBANK shows the split: "bank" is found at the end, so H, D, F and C are spelled and the
    // dictionary's phones follow. "&" is said as "and", digits are said one by one (50 is five,
    // zero), and a hyphen adds no sound, so "-" alone gives nothing.
    const QList<std::pair<QString, QString>> cases = {
        {"TCS", "T IY S IY EH S"},
        {"HDFCBANK", "EY CH D IY EH F S IY B AE NG K"},
        {"M&M", "EH M AE N D EH M"},
        {"BAJAJ-AUTO", "B IY EY JH EY EY JH EY AO T OW"},
        {"NIFTY50", "EH N AY EH F T IY W AY F AY V Z IH R OW"},
        {"bank", "B AE NG K"},
        {"-", ""},
    };
    for (const auto &[word, phones] : cases)
        EXPECT_EQ(PocketsphinxDecoder::spokenPhones(word, lookup), phones) << word.toStdString();
}

} // namespace
