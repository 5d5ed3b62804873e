/*
 * Decodes the samples of a block to floats, averages the channels of each frame and steps through
 * the frames at the ratio of the two rates, interpolating between neighbours. The position and the
 * last frame are kept between calls, so the blocks of one stream must come in order and through
 * the same converter. A change of format drops that state.
 */
#include "voice/desktop/PcmConverter.h"


#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace quorvanta {

namespace {

float sampleAt(const char *data, QAudioFormat::SampleFormat format)
{
    switch (format) {
    case QAudioFormat::UInt8:
        return (float(quint8(*data)) - 128.0f) / 128.0f;
    case QAudioFormat::Int16: {
        qint16 v;
        // Copied with memcpy because the bytes need not be aligned for the type.
        std::memcpy(&v, data, sizeof v);
        return float(v) / 32768.0f;
    }
    case QAudioFormat::Int32: {
        qint32 v;
        std::memcpy(&v, data, sizeof v);
        return float(double(v) / 2147483648.0);
    }
    case QAudioFormat::Float: {
        float v;
        std::memcpy(&v, data, sizeof v);
        // One NaN would otherwise spoil the average of the whole frame.
        return std::isfinite(v) ? v : 0.0f;
    }
    default:
        return 0.0f;
    }
}

qint16 toInt16(float value)
{
    return qint16(std::lround(std::clamp(value, -1.0f, 1.0f) * 32767.0f));
}

} // namespace

bool PcmConverter::reads(const QAudioFormat &format)
{
    return format.sampleRate() > 0 && format.channelCount() > 0 && format.bytesPerSample() > 0
        && format.sampleFormat() != QAudioFormat::Unknown;
}

QByteArray PcmConverter::convert(const QAudioFormat &format, QByteArrayView data)
{
    if (!reads(format))
        return {};
    if (format != m_format) {
        m_format = format;
        m_position = 0;
        m_hasPrevious = false;
    }
    const int channels = format.channelCount();
    const int frameBytes = format.bytesPerFrame();
    const qsizetype frames = data.size() / frameBytes;
    if (frames == 0)
        return {};
    if (format.sampleRate() == targetRate && channels == 1 && format.sampleFormat() == QAudioFormat::Int16)
        return data.first(frames * frameBytes).toByteArray();

    // Mono frames of the block.
    std::vector<float> mono(std::size_t(frames), 0.0f);
    const char *p = data.data();
    const int sampleBytes = format.bytesPerSample();
    for (qsizetype f = 0; f < frames; ++f) {
        float sum = 0;
        for (int c = 0; c < channels; ++c, p += sampleBytes)
            sum += sampleAt(p, format.sampleFormat());
        mono[std::size_t(f)] = sum / float(channels);
    }

    const double step = double(format.sampleRate()) / targetRate;
    if (!m_hasPrevious) {
        m_previous = mono.front();
        m_hasPrevious = true;
    }
    auto frameAt = [&](qsizetype index) { return index < 0 ? m_previous : mono[std::size_t(index)]; };

    QByteArray out;
    out.reserve(qsizetype(double(frames) / step + 2) * qsizetype(sizeof(qint16)));
    double position = m_position;
    const double last = double(frames - 1);
    // Stopping at the last frame keeps frameAt(index + 1) within the block whenever a fraction
    // asks for it.
    while (position <= last) {
        const auto index = qsizetype(std::floor(position));
        const double fraction = position - double(index);
        const float a = frameAt(index);
        const float b = fraction > 0 ? frameAt(index + 1) : a;
        const qint16 value = toInt16(float(a + (b - a) * fraction));
        out.append(reinterpret_cast<const char *>(&value), sizeof value);
        position += step;
    }
    // At 8 kHz the step is 0.5: a first block of 4 frames stops at 3.5, which leaves -0.5. The
    // next block then starts halfway between m_previous and its own first frame.
    m_position = position - double(frames);
    m_previous = mono.back();
    return out;
}

} // namespace quorvanta
