#pragma once

#include <QAudioFormat>
#include <QByteArray>
#include <QByteArrayView>

namespace quorvanta {

// Turns captured audio of any linear format into 16 kHz mono signed 16-bit samples: channels are averaged and
// the rate is changed by linear interpolation that carries on across blocks.
class PcmConverter
{
public:
    static constexpr int targetRate = 16'000;

    // Whether the format is one the converter reads (a sample rate, a channel, a known sample format).
    static bool reads(const QAudioFormat &format);

    // Converts one block; a new format starts afresh. Nothing for a format it cannot read.
    QByteArray convert(const QAudioFormat &format, QByteArrayView data);

private:
    QAudioFormat m_format;
    double m_position = 0; // where the next output sample lies, in input frames from the start of the block
    float m_previous = 0;  // the last input frame of the block before
    bool m_hasPrevious = false;
};

} // namespace quorvanta
