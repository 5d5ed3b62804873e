/*
 * Captures audio from the default input on a dedicated thread and hands each block to the caller's
 * function there. open(), close() and the destructor send their work to that thread, where a
 * Stream pairs the Qt source with the device it writes into. Because the work is queued, calls
 * take effect in the order they were made. Failures travel the other way, as queued calls that
 * emit failed() on the owner's thread.
 */
#include "voice/engines/QtAudioInput.h"

#include "voice/desktop/CrossThreadReply.h"

#include <QAudioDevice>
#include <QAudioSource>
#include <QIODevice>
#include <QMediaDevices>
#include <QPointer>

namespace quorvanta {

namespace {

// The result may differ in rate, channels and sample type from the request, which is why the
// format goes along with each delivered block.
QAudioFormat wantedFormat(const QAudioDevice &device)
{
    QAudioFormat format;
    format.setSampleRate(16'000);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    return device.isFormatSupported(format) ? format : device.preferredFormat();
}

// Receives what the source writes, on the audio thread.
class PushDevice final : public QIODevice
{
public:
    PushDevice(QAudioFormat format, AudioInput::Deliver deliver, QObject *parent)
        : QIODevice(parent), m_format(format), m_deliver(std::move(deliver))
    {
        open(QIODevice::WriteOnly);
    }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        // The view owns no bytes: they are lent for the length of the call, so a receiver that
        // needs them later must copy them.
        if (m_deliver && size > 0)
            m_deliver(m_format, QByteArrayView(data, size));
        return size;
    }

private:
    QAudioFormat m_format;
    AudioInput::Deliver m_deliver;
};

} // namespace

// One opened source with its receiving device, on the audio thread.
class QtAudioInput::Stream final : public QObject
{
public:
    Stream(Deliver deliver, QtAudioInput *owner)
    {
        const QAudioDevice device = QMediaDevices::defaultAudioInput();
        if (device.isNull()) {
            reportFailure(owner);
            return;
        }
        const QAudioFormat format = wantedFormat(device);
        m_source = new QAudioSource(device, format, this);
        m_device = new PushDevice(format, std::move(deliver), this);
        // The guard keeps a late state change from reporting to an owner that is already gone.
        QPointer<QtAudioInput> target(owner);
        connect(m_source, &QAudioSource::stateChanged, this, [this, target](QAudio::State state) {
            // A plain stop() also ends in StoppedState, but without an error, so closing the input
            // is not reported as a failure.
            if (state == QAudio::StoppedState && m_source->error() != QAudio::NoError && target)
                reportFailure(target);
        });
        m_source->start(m_device);
        if (m_source->error() != QAudio::NoError)
            reportFailure(owner);
    }
    ~Stream() override
    {
        // Stops the source while the receiving device still exists; both are children, deleted
        // afterwards by QObject's destructor.
        if (m_source)
            m_source->stop();
    }

private:
    static void reportFailure(QtAudioInput *owner)
    {
        // The owner is also the context object, so the signal is emitted on its thread, and Qt
        // drops the call if the owner is destroyed first.
        QMetaObject::invokeMethod(owner, [owner] { Q_EMIT owner->failed(); }, Qt::QueuedConnection);
    }

    QAudioSource *m_source = nullptr;
    PushDevice *m_device = nullptr;
};

QtAudioInput::QtAudioInput(QObject *parent) : AudioInput(parent) {}

QtAudioInput::~QtAudioInput()
{
    // The source is stopped and deleted on its own thread before the thread ends.
    m_audio.runAndWait([this] { delete std::exchange(m_stream, nullptr); });
}

bool QtAudioInput::hasInput()
{
    if (!m_devices) {
        m_devices = new QMediaDevices(this);
        // Connected at the first call, so inputsChanged() is not emitted from here before
        // hasInput() has been asked once.
        connect(m_devices, &QMediaDevices::audioInputsChanged, this, &AudioInput::inputsChanged);
    }
    return !QMediaDevices::defaultAudioInput().isNull();
}

void QtAudioInput::open(Deliver deliver)
{
    m_audio.post([this, deliver = std::move(deliver)] {
        // A second open() replaces the stream: the old source is stopped before the new one
        // starts.
        delete std::exchange(m_stream, nullptr);
        m_stream = new Stream(deliver, this);
    });
}

void QtAudioInput::close()
{
    // Without this check, closing an input that was never opened would start the thread just to
    // delete nothing.
    if (m_audio.started())
        m_audio.post([this] { delete std::exchange(m_stream, nullptr); });
}

QCoro::Task<bool> QtAudioInput::probe()
{
    QPointer<QtAudioInput> self(this);
    CrossThreadReply<bool> answer(this);
    // Captures the reply but not `this`. A missing device leaves `allowed` false and is still
    // answered, so the awaiting coroutine resumes either way.
    m_audio.post([answer] {
        const QAudioDevice device = QMediaDevices::defaultAudioInput();
        bool allowed = false;
        if (!device.isNull()) {
            QAudioSource source(device, wantedFormat(device));
            source.start();
            allowed = source.error() == QAudio::NoError && source.state() != QAudio::StoppedState;
            source.stop();
        }
        answer.answer(allowed);
    });
    const bool allowed = co_await answer;
    co_return self && allowed;
}

} // namespace quorvanta

#include "moc_QtAudioInput.cpp"
