#include "voice/desktop/MicrophoneCapture.h"

#include "voice/desktop/PcmConverter.h"

#include <atomic>
#include <mutex>

namespace quorvanta {

// What the audio thread reaches: the sink under its lock, and whether audio came since the input was opened.
struct MicrophoneCapture::Tap
{
    std::mutex mutex;
    Sink sink;
    std::atomic<bool> heard = false;
};

MicrophoneCapture::MicrophoneCapture(std::shared_ptr<AudioInput> input, QObject *parent)
    : QObject(parent), m_input(std::move(input)), m_tap(std::make_shared<Tap>())
{
}

MicrophoneCapture::~MicrophoneCapture()
{
    stop();
}

std::expected<void, VoiceCaptureError> MicrophoneCapture::start(Sink sink)
{
    {
        std::lock_guard lock(m_tap->mutex);
        m_tap->sink = std::move(sink);
    }
    if (!m_input || !m_input->hasInput())
        return std::unexpected(VoiceCaptureError::engineStart);
    if (!m_changes)
        m_changes = connect(m_input.get(), &AudioInput::inputsChanged, this,
                            &MicrophoneCapture::handleConfigurationChange);
    if (!m_failures)
        m_failures = connect(m_input.get(), &AudioInput::failed, this, &MicrophoneCapture::handleFailure);
    m_running = true;
    openInput();
    return {};
}

void MicrophoneCapture::stop()
{
    if (!m_running)
        return;
    m_running = false;
    disconnect(std::exchange(m_changes, {}));
    disconnect(std::exchange(m_failures, {}));
    m_input->close();
    std::lock_guard lock(m_tap->mutex);
    m_tap->sink = nullptr;
}

void MicrophoneCapture::openInput()
{
    m_lost = false;
    m_tap->heard = false;
    // One converter per opened input: it carries the rate conversion from one block to the next.
    auto converter = std::make_shared<PcmConverter>();
    m_input->open([tap = m_tap, converter](const QAudioFormat &format, QByteArrayView data) {
        const QByteArray samples = converter->convert(format, data);
        if (samples.isEmpty())
            return;
        tap->heard = true;
        Sink sink;
        {
            std::lock_guard lock(tap->mutex);
            sink = tap->sink;
        }
        if (sink)
            sink(samples);
    });
}

void MicrophoneCapture::handleConfigurationChange()
{
    if (!m_running)
        return;
    if (!m_input->hasInput()) {
        loseInput();
        return;
    }
    openInput();
}

void MicrophoneCapture::loseInput()
{
    m_input->close();
    if (std::exchange(m_lost, true))
        return; // told once until an input opens again
    Q_EMIT inputLost();
}

void MicrophoneCapture::handleFailure()
{
    if (!m_running || m_lost)
        return;
    // An input that stops after it gave audio is opened again once; one that fails before any audio came
    // refuses to record, and trying again would only loop.
    if (m_tap->heard && m_input->hasInput()) {
        openInput();
        return;
    }
    loseInput();
}

} // namespace quorvanta

#include "moc_MicrophoneCapture.cpp"
#include "moc_AudioInput.cpp"
