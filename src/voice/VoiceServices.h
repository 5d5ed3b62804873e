#pragma once

#include "voice/VoiceContextSnapshot.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <expected>
#include <functional>

namespace quorvanta {

// Whether voice mode may record. Linux asks no one: an input device that exists and opens is the grant.
class VoicePermissionRequesting
{
public:
    virtual ~VoicePermissionRequesting() = default;
    virtual QCoro::Task<bool> requestMicrophone() = 0;
    virtual bool microphoneDenied() const = 0;
    // True when the latest request found no input device at all (rather than one that refused to open).
    virtual bool microphoneMissing() const { return false; }
};

enum class VoiceCaptureError { engineStart };

// Captures the microphone and hands 16 kHz mono signed 16-bit audio to a sink, on the capture's own thread.
class VoiceAudioCapture
{
public:
    using Sink = std::function<void(const QByteArray &samples)>;

    virtual ~VoiceAudioCapture() = default;
    virtual std::expected<void, VoiceCaptureError> start(Sink sink) = 0;
    virtual void stop() = 0;
};

// Speaks answers one after another; stopNow() silences it at once. utteranceEnded() follows every utterance,
// spoken to its end or cut off.
class VoiceSpeaker : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void speak(const QString &text) = 0;
    virtual void stopNow() = 0;

Q_SIGNALS:
    void utteranceEnded();
};

// What the user sees, for each turn, and the words recognition should favour.
class VoiceSnapshotProviding
{
public:
    virtual ~VoiceSnapshotProviding() = default;
    virtual VoiceContextSnapshot voiceSnapshot() const = 0;
    virtual QStringList voiceRecognitionHints() const = 0;
};

} // namespace quorvanta
