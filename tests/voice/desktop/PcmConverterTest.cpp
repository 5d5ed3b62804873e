/*
 * Checks the conversion of raw audio blocks to 16 kHz mono 16-bit samples, using signals computed
 * from a formula so that the expected values can be worked out by hand. One helper encodes a
 * function of frame and channel into bytes of a given format, and another turns the converter's
 * output back into numbers. A converter carries its position from one call to the next, so tests
 * that compare separate signals each build their own, while the block test feeds a single one many
 * pieces.
 */
#include "DesktopDoubles.h"

#include <voice/desktop/PcmConverter.h>

#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

using namespace quorvanta;
using namespace quorvanta::testing;

namespace {

// Copies instead of casting the pointer, since a byte array promises no alignment for qint16. The
// size is halved rounding down, so an odd last byte would be left out.
QList<qint16> samplesOf(const QByteArray &bytes)
{
    QList<qint16> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.constData(), std::size_t(samples.size()) * 2);
    return samples;
}

// `frames` frames of the format, every channel of frame i given by value(i, channel) in [-1, 1].
QByteArray block(const QAudioFormat &format, int frames, const std::function<double(int, int)> &value)
{
    QByteArray bytes;
    for (int i = 0; i < frames; ++i) {
        for (int c = 0; c < format.channelCount(); ++c) {
            const double v = value(i, c);
            switch (format.sampleFormat()) {
            case QAudioFormat::UInt8: {
                // Unsigned 8-bit audio has its zero at 128, so -1 maps to 1, 0 to 128 and 1 to
                // 255.
                const auto s = quint8(std::lround(v * 127 + 128));
                bytes.append(char(s));
                break;
            }
            case QAudioFormat::Int16: {
                const auto s = qint16(std::lround(v * 32767));
                bytes.append(reinterpret_cast<const char *>(&s), 2);
                break;
            }
            case QAudioFormat::Int32: {
                // The factor is a double because a float cannot hold 2147483647: it would round up
                // to 2147483648, and a value of 1 would overflow qint32.
                const auto s = qint32(std::lround(v * 2147483647.0));
                bytes.append(reinterpret_cast<const char *>(&s), 4);
                break;
            }
            case QAudioFormat::Float: {
                const auto s = float(v);
                bytes.append(reinterpret_cast<const char *>(&s), 4);
                break;
            }
            // A format with no known sample type adds no bytes, so the block comes out empty.
            default:
                break;
            }
        }
    }
    return bytes;
}

TEST(PcmConverterTest, EveryReadableFormatBecomes16kHzMono16Bit)
{
    struct Case
    {
        const char *name;
        QAudioFormat format;
        int frames;
        qsizetype samples;
    };
    const QList<Case> cases = {
        {"48 kHz stereo float", audioFormat(48'000, 2, QAudioFormat::Float), 4800, 1600},
        {"44.1 kHz mono 16-bit", audioFormat(44'100, 1, QAudioFormat::Int16), 4410, 1600},
        {"8 kHz mono 8-bit", audioFormat(8'000, 1, QAudioFormat::UInt8), 800, 1600},
        {"32 kHz four channels 32-bit", audioFormat(32'000, 4, QAudioFormat::Int32), 3200, 1600},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh converter for each row keeps the position reached in one format out of the next.
        PcmConverter converter;
        const auto out = samplesOf(converter.convert(c.format, block(c.format, c.frames, [](int, int) { return 0.5; })));
        // Rounding of the last position may add one sample at most.
        EXPECT_NEAR(double(out.size()), double(c.samples), 1.0);
        // Half of full scale is about 16384. One step of 8-bit audio is worth 256 in 16 bits, so
        // the tolerance of 300 leaves room for that coarsest input.
        for (const qint16 s : out)
            ASSERT_NEAR(s, 16384, 300);
    }
}

TEST(PcmConverterTest, ChannelsAreAveraged)
{
    const auto format = audioFormat(16'000, 2, QAudioFormat::Int16);
    PcmConverter converter;
    const auto out = samplesOf(converter.convert(format, block(format, 100, [](int, int c) { return c == 0 ? 0.8 : -0.4; })));
    // The average is (0.8 - 0.4) / 2 = 0.2, and 0.2 * 32767 is about 6553. Input and output rates
    // are equal, so the count has to match exactly.
    ASSERT_EQ(out.size(), 100);
    for (const qint16 s : out)
        ASSERT_NEAR(s, 6553, 2);
}

TEST(PcmConverterTest, TheSameFormatPassesThroughUnchangedAndAPartialFrameIsDropped)
{
    const auto format = audioFormat(16'000, 1, QAudioFormat::Int16);
    const QByteArray audio = block(format, 64, [](int i, int) { return std::sin(i / 3.0); });
    PcmConverter converter;
    EXPECT_EQ(converter.convert(format, audio), audio);
    // 64 mono frames take 128 bytes. The 129th cannot form a two-byte sample and must not show up
    // in the output.
    EXPECT_EQ(converter.convert(format, audio + "x"), audio);
}

// The rate conversion carries on across blocks: cutting the audio anywhere gives the samples of one block.
TEST(PcmConverterTest, BlocksJoinWithoutAGapOrAClick)
{
    const auto format = audioFormat(44'100, 1, QAudioFormat::Int16);
    const QByteArray audio = block(format, 44'100, [](int i, int) { return 0.7 * std::sin(2 * M_PI * 440 * i / 44'100.0); });
    const auto whole = samplesOf(PcmConverter().convert(format, audio));

    PcmConverter converter;
    QByteArray joined;
    // Block sizes run 2, 14, 86, 518, 1068 and so on. The formula yields an even number from 2 to
    // 2042, so no sample is split and the loop always advances. `at` moves by the old size before
    // the next one is computed, and `mid` shortens the last block to what is left.
    for (qsizetype at = 0, size = 2; at < audio.size(); at += size, size = size * 3 % 1021 * 2 + 2)
        joined += converter.convert(format, audio.mid(at, size));
    const auto joinedSamples = samplesOf(joined);

    ASSERT_EQ(joinedSamples.size(), whole.size());
    for (qsizetype i = 0; i < whole.size(); ++i)
        ASSERT_NEAR(joinedSamples[i], whole[i], 1) << "sample " << i;
    EXPECT_NEAR(double(whole.size()), 16'000.0, 1.0);
}

TEST(PcmConverterTest, AFormatItCannotReadGivesNothing)
{
    PcmConverter converter;
    // A default format has no sample type, rate or channels; the next line has a readable sample
    // type but a rate of zero, which gives no ratio to convert by. The input is not empty in
    // either case, so the empty result comes from the format.
    EXPECT_TRUE(converter.convert(QAudioFormat(), QByteArray(400, '\1')).isEmpty());
    EXPECT_TRUE(converter.convert(audioFormat(0, 1, QAudioFormat::Int16), QByteArray(400, '\1')).isEmpty());
}

} // namespace
