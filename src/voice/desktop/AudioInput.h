#pragma once

#include <QAudioFormat>
#include <QByteArrayView>
#include <QObject>

#include <QCoro/QCoroTask>

#include <functional>

namespace quorvanta {

// The sound system's default input, as the microphone capture and its permission check use it. The audio
// itself arrives on a thread of the input's own; the signals come on the thread the input object lives on.
class AudioInput : public QObject
{
    Q_OBJECT
public:
    // Called on the audio thread with each block of audio in the format the input was opened with.
    using Deliver = std::function<void(const QAudioFormat &format, QByteArrayView data)>;

    using QObject::QObject;

    // Whether the system has an input device at all.
    virtual bool hasInput() = 0;
    // Opens the default input (closing one that is open) and hands its audio to `deliver`. A refusal is
    // reported by failed().
    virtual void open(Deliver deliver) = 0;
    virtual void close() = 0;
    // Opens the default input for a moment and closes it again: whether recording is allowed. Never on the
    // UI thread.
    virtual QCoro::Task<bool> probe() = 0;

Q_SIGNALS:
    // The input devices changed.
    void inputsChanged();
    // The open input refused to open or stopped with an error.
    void failed();
};

} // namespace quorvanta
