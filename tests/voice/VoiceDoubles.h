/*
 * Test doubles for what a voice session talks to: the core's bridge, speech recognition,
 * microphone permission, audio capture and the speaker. A test sets plain public fields to choose
 * how a call ends, then reads the recorded calls back. The bridge is the one with a queue: a turn
 * suspends on a gate until a test supplies its answer, and answers and turns are paired in order
 * of arrival. The other coroutines wait one short timer, so callers go through a real suspension
 * and the event loop has to run before they finish.
 */
#pragma once

#include <voice/VoiceActionExecuting.h>
#include <voice/VoiceBridge.h>
#include <voice/VoiceServices.h>
#include <voice/VoiceTransport.h>

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <QTimer>

#include <functional>
#include <memory>

namespace quorvanta::testing {

// Waits a turn of the event loop, so an awaited call really suspends.
inline QCoro::Task<> aTurn(int ms = 1)
{
    // The timer lives in the coroutine's frame, so it outlasts the suspension. It is started
    // before it is awaited, because its timeout is what resumes the caller.
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await timer;
}

// One waiting turn of the fake bridge: opened once, with its answer.
class TurnGate final : public QObject
{
    Q_OBJECT
public:
    // Must be set before opened() is emitted: the resumed turn dereferences it without a check.
    std::optional<std::expected<VoiceTurnResponse, VoiceCallError>> answer;

Q_SIGNALS:
    // Carries no value; the reply travels in the answer field.
    void opened();
};

// A core's voice session held in memory: every call is recorded; a turn waits until the test answers it.
class FakeVoiceBridge final : public QObject, public VoiceBridge
{
    Q_OBJECT
public:
    // One entry per call, a verb followed by its id or text, such as "end session-1". Tests rely
    // on the exact words and on their order.
    QStringList calls;
    // Calls begun and not yet ended: at 0 every call has returned to its caller, which has run on to its next
    // wait.
    int inFlight = 0;
    // Reads zero before the first call as well, so a test waits for a sign that the call began
    // before it waits for this.
    bool idle() const { return inFlight == 0; }
    QList<ActionReceipt> postedReceipts;
    QStringList receiptSessions;
    QList<VoiceTurnRequest> turns;
    // Without a value the create call still succeeds but its reply has no id, which leaves the
    // controller to use one of its own.
    std::optional<QString> sessionToGive = QStringLiteral("session-1");
    std::optional<VoiceCallError> createFailure;
    // Read when the create call starts; setting it later does not hold a call already under way.
    bool holdCreate = false;

    // Answers the oldest turn that waits.
    void answer(std::expected<VoiceTurnResponse, VoiceCallError> reply)
    {
        // Queued before delivery, so an answer given while no turn waits is kept for the next turn
        // to begin.
        m_answers.append(std::move(reply));
        deliver();
    }
    // The signal is not remembered: a release sent before the held call waits for it has no effect
    // on that call.
    void releaseCreate() { Q_EMIT createReleased(); }
    // Ends every turn that still waits, as a cancelled call.
    void cancelWaiting()
    {
        // Starting from the answers already queued gives one cancelled reply per turn left over:
        // three waiting turns and one queued answer add two. With no turn waiting nothing is
        // added, so a later turn is not cancelled by surprise.
        for (qsizetype i = m_answers.size(); i < m_gates.size(); ++i)
            m_answers.append(std::unexpected(VoiceCallError{std::nullopt, QString(), true}));
        deliver();
    }

    Result<VoiceSessionCreateResponse> createVoiceSession() override
    {
        // A local of the coroutine, so the count falls on both the failure and the success return.
        // The same line opens the other calls of this class.
        const Flight flight(inFlight);
        calls << QStringLiteral("create");
        if (holdCreate)
            co_await qCoro(this, &FakeVoiceBridge::createReleased);
        else
            co_await aTurn();
        // Looked at after the wait, so a test can still choose the outcome while the call is held.
        if (createFailure)
            co_return std::unexpected(*createFailure);
        VoiceSessionCreateResponse response;
        response.sessionId = sessionToGive;
        co_return response;
    }
    Result<VoiceTurnResponse> voiceTurn(VoiceTurnRequest request) override
    {
        const Flight flight(inFlight);
        calls << QStringLiteral("turn ") + request.transcript;
        turns.append(request);
        // An answer given in advance is used at once and this call does not suspend. The check for
        // waiting turns keeps the order: an older turn has first claim on a queued answer.
        if (m_gates.isEmpty() && !m_answers.isEmpty())
            co_return m_answers.takeFirst();
        // Shared between the list and this coroutine, so the gate survives being taken off the
        // list while the turn still has to read its answer.
        const auto gate = std::make_shared<TurnGate>();
        m_gates.append(gate);
        co_await qCoro(gate.get(), &TurnGate::opened);
        co_return std::move(*gate->answer);
    }
    Result<VoiceReceiptResponse> sendActionReceipt(QString sessionId, ActionReceipt receipt) override
    {
        const Flight flight(inFlight);
        calls << QStringLiteral("receipt ") + receipt.callId;
        // Recorded before the wait, so a test can see a receipt while its call is still in flight.
        // A test that needs the caller to have moved on waits for idle() too.
        postedReceipts.append(receipt);
        receiptSessions.append(sessionId);
        co_await aTurn();
        co_return VoiceReceiptResponse{};
    }
    Result<VoiceAbortResponse> abortVoiceTurn(QString sessionId, QString turnId) override
    {
        const Flight flight(inFlight);
        // Turn ids are not known to the test beforehand, so the newest turn's id is recorded as
        // the word "last" and another id as itself. With no turns, value(-1) gives a default
        // request instead of reading out of range.
        calls << QStringLiteral("abort ") + (turnId == turns.value(turns.size() - 1).turnId ? "last" : turnId);
        Q_UNUSED(sessionId);
        co_await aTurn();
        co_return VoiceAbortResponse{};
    }
    Result<VoiceSessionEndResponse> endVoiceSession(QString sessionId) override
    {
        const Flight flight(inFlight);
        calls << QStringLiteral("end ") + sessionId;
        co_await aTurn();
        co_return VoiceSessionEndResponse{};
    }

Q_SIGNALS:
    void createReleased();

private:
    // Counts a call from its start until it returns.
    struct Flight
    {
        explicit Flight(int &count) : m_count(count) { ++m_count; }
        ~Flight() { --m_count; }
        // A copy would lower the count a second time when it is destroyed.
        Flight(const Flight &) = delete;
        Flight &operator=(const Flight &) = delete;
        int &m_count;
    };

    // Hands the queued answers to the waiting turns, oldest first. A gate is kept alive while it is opened,
    // since its turn may end inside the signal.
    void deliver()
    {
        // Stops when either list runs out, so afterwards at most one of them holds entries. Gate
        // and answer are both taken off before the signal, so code that runs from it finds the
        // lists in step.
        while (!m_gates.isEmpty() && !m_answers.isEmpty()) {
            const std::shared_ptr<TurnGate> gate = m_gates.takeFirst();
            gate->answer = m_answers.takeFirst();
            Q_EMIT gate->opened();
        }
    }

    QList<std::expected<VoiceTurnResponse, VoiceCallError>> m_answers;
    QList<std::shared_ptr<TurnGate>> m_gates;
};

// Speech recognition driven by the test: emitEvent() plays the recogniser's part, and the samples
// handed over are kept in order.
class FakeTransport final : public VoiceTransport
{
    Q_OBJECT
public:
    QStringList calls;
    std::optional<VoiceTransportError> startFailure;
    bool running = false;
    QStringList hints;
    QList<QByteArray> received;

    std::shared_ptr<VoiceEventStream> events() override
    {
        // A new stream per call. Later events go to the newest one, so a reader of an earlier
        // stream gets nothing more from emitEvent().
        m_stream = std::make_shared<VoiceEventStream>();
        return m_stream;
    }
    void emitEvent(VoiceTransportEvent event)
    {
        // Before the first events() call there is no stream, and the event is dropped.
        if (m_stream)
            m_stream->push(std::move(event));
    }
    QCoro::Task<std::expected<void, VoiceTransportError>> start(QString locale, QStringList hintList) override
    {
        calls << QStringLiteral("start ") + locale;
        hints = hintList;
        co_await aTurn();
        // A failed start leaves running false, though the call and its hints are still recorded.
        if (startFailure)
            co_return std::unexpected(*startFailure);
        running = true;
        co_return std::expected<void, VoiceTransportError>{};
    }
    QCoro::Task<> stop() override
    {
        calls << QStringLiteral("stop");
        running = false;
        // The end of speech is pushed before the stream is finished, so a reader meets it ahead of
        // the end of the stream. A stop before events() has nothing to close.
        if (m_stream) {
            m_stream->push(VoiceTransportEvent::vadEnd());
            m_stream->finish();
        }
        co_await aTurn();
    }
    bool takesAudio() const override { return true; }
    void append(const QByteArray &samples) override { received.append(samples); }

private:
    std::shared_ptr<VoiceEventStream> m_stream;
};

class FakePermissions final : public VoicePermissionRequesting
{
public:
    bool granted = true;
    bool missing = false;
    QCoro::Task<bool> requestMicrophone() override
    {
        co_await aTurn();
        co_return granted;
    }
    // Simply the reverse of granted. A missing microphone is a separate flag, so a test for that
    // case sets both fields.
    bool microphoneDenied() const override { return !granted; }
    bool microphoneMissing() const override { return missing; }
};

// Capture without a device: a test calls the stored sink itself to act as the microphone.
class FakeCapture final : public VoiceAudioCapture
{
public:
    bool running = false;
    bool failStart = false;
    Sink sink;
    std::expected<void, VoiceCaptureError> start(Sink s) override
    {
        // Refuses before touching anything, so sink and running keep their earlier values.
        if (failStart)
            return std::unexpected(VoiceCaptureError::engineStart);
        sink = std::move(s);
        running = true;
        return {};
    }
    void stop() override
    {
        running = false;
        // Samples can be fed between a successful start and the stop, not after it.
        sink = nullptr;
    }
};

// Speech here has no length: an utterance ends when the test calls finishUtterance(). stopNow() is
// counted and emits nothing.
class FakeSpeaker final : public VoiceSpeaker
{
    Q_OBJECT
public:
    QStringList spoken;
    int stops = 0;
    void speak(const QString &text) override { spoken << text; }
    void stopNow() override { ++stops; }
    void finishUtterance() { Q_EMIT utteranceEnded(); }
};

} // namespace quorvanta::testing
