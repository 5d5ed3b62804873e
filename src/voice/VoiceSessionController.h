#pragma once

#include "voice/ActionReceipt.h"
#include "voice/VoiceActionRouter.h"
#include "voice/VoiceBridge.h"
#include "voice/VoiceServices.h"
#include "voice/VoiceTransport.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace quorvanta {

class Clock;

enum class VoicePanelState { idle, connecting, listening, transcribing, thinking, awaitingConfirmation, speaking,
                             interrupted, error, closed };

// The state machine of voice mode: opens a voice session with the core, listens, sends each committed
// utterance as a turn with a snapshot of the screen, captions and speaks the answer, routes the actions the
// core proposes and reports their receipts. Main thread only. Closing or signing out stops the microphone and
// recognition at once, whatever the controller is waiting for.
class VoiceSessionController final : public QObject
{
    Q_OBJECT
public:
    static constexpr auto locale = "en-IN";

    struct Services
    {
        // The voice calls of the control client in use when voice mode opens (a core restart makes a new one).
        std::function<std::shared_ptr<VoiceBridge>()> bridge;
        std::shared_ptr<VoiceTransport> transport;
        std::shared_ptr<VoicePermissionRequesting> permissions;
        std::shared_ptr<VoiceAudioCapture> capture;
        std::shared_ptr<VoiceSpeaker> speaker;
        const Clock *clock = nullptr; // none: the system clock
        std::chrono::milliseconds turnWatch{30'000};
        QString appVersion;
    };

    VoiceSessionController(Services services, VoiceSnapshotProviding *provider, QObject *providerLifetime,
                           VoiceActionExecuting *executor, QObject *executorLifetime, QObject *parent = nullptr);
    ~VoiceSessionController() override;

    VoicePanelState state() const { return m_state; }
    QString userCaption() const { return m_userCaption; }
    QString agentCaption() const { return m_agentCaption; }
    // The receipts of handled actions, newest first.
    const QList<ActionReceipt> &receipts() const { return m_receipts; }
    const QList<VoiceDataPoint> &dataPoints() const { return m_dataPoints; }
    std::optional<QString> errorMessage() const { return m_errorMessage; }
    bool timedOut() const { return m_timedOut; }
    VoiceActionRouter &router() const { return *m_router; }
    QString sessionID() const { return m_sessionID; }
    QString turnID() const { return m_turnID; }
    QString currentRevision() const { return m_currentRevision; }
    std::optional<QString> activeTurnID() const { return m_activeTurnID; }

    QCoro::Task<> open();
    QCoro::Task<> close();
    // Stops everything without ending the session with the core (signing out).
    QCoro::Task<> shutdown();
    QCoro::Task<> stopTurn();
    QCoro::Task<> confirmPending();
    void cancelPending();

    // The snapshot sent when no provider is left.
    VoiceContextSnapshot defaultSnapshot() const;

    // The input exists but refuses to record.
    static QString microphoneMessage();
    // There is no input device at all.
    static QString noMicrophoneMessage();
    static QString coreStartingMessage();
    static QString voiceOffMessage();
    static QString recognitionMessage();
    static QString failedTurnText();
    // The caption and speech for a failed turn.
    static QString turnFailureText(const VoiceCallError &error);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> runEvents(quint64 generation, std::shared_ptr<VoiceEventStream> stream);
    QCoro::Task<> handleTransportEvent(VoiceTransportEvent event);
    QCoro::Task<> submitTurn(QString utterance);
    QCoro::Task<> applyTurnResponse(VoiceTurnResponse reply, quint64 generation, QString sessionId,
                                    std::shared_ptr<VoiceBridge> bridge);
    QCoro::Task<> abortTurn();
    QCoro::Task<> tearDown(bool endSession);
    QCoro::Task<> postReceipt(std::shared_ptr<VoiceBridge> bridge, QString sessionId, ActionReceipt receipt);
    void addReceipt(const ActionReceipt &receipt);
    void setState(VoicePanelState state);
    void speak(const QString &text);
    void fail(const QString &message);

    Services m_services;
    QPointer<QObject> m_providerLifetime;
    VoiceSnapshotProviding *m_provider;
    VoiceActionRouter *m_router;
    std::shared_ptr<VoiceBridge> m_bridge;
    QTimer m_turnWatch;
    quint64 m_generation = 0;

    VoicePanelState m_state = VoicePanelState::closed;
    QString m_userCaption;
    QString m_agentCaption;
    QList<ActionReceipt> m_receipts;
    QList<VoiceDataPoint> m_dataPoints;
    std::optional<QString> m_errorMessage;
    bool m_timedOut = false;
    QString m_sessionID;
    QString m_turnID;
    QString m_currentRevision;
    std::optional<QString> m_activeTurnID;
};

} // namespace quorvanta
