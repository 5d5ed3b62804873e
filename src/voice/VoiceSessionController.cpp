/*
 * Runs voice mode as a state machine over coroutines. open() obtains the microphone, a core
 * session and a transport; the transport's events then drive captions and turns, and a reply is
 * spoken while its actions go through the router and their receipts return to the core. Any
 * co_await may outlast the session or the object, so coroutines hold a QPointer and a copy of
 * m_generation to compare afterwards. m_activeTurnID does the same for a single turn. tearDown()
 * raises the generation first, which makes earlier work stale.
 */
#include "voice/VoiceSessionController.h"

#include "platform/Clock.h"
#include "voice/VoiceContextRevision.h"

#include <QTimeZone>
#include <QUuid>

namespace quorvanta {

namespace {

QString newIdentifier()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QString isoUtc(const QDateTime &time)
{
    // The Z in the format is literal text, so the time has to be converted to UTC first: 14:05:00
    // at UTC+2 is written as 12:05:00Z. Milliseconds are dropped.
    return time.toTimeZone(QTimeZone::utc()).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
}

} // namespace

QString VoiceSessionController::microphoneMessage()
{
    return QStringLiteral("Microphone access is off. Allow it in system settings, then reopen voice mode.");
}

QString VoiceSessionController::noMicrophoneMessage()
{
    return QStringLiteral("No microphone was found. Connect one, then reopen voice mode.");
}

QString VoiceSessionController::coreStartingMessage()
{
    return QStringLiteral("The local core is still starting. Your last request is kept here to copy or retry.");
}

QString VoiceSessionController::voiceOffMessage()
{
    return QStringLiteral("Voice mode is turned off.");
}

QString VoiceSessionController::recognitionMessage()
{
    return QStringLiteral("On-device speech recognition is unavailable for this locale.");
}

QString VoiceSessionController::failedTurnText()
{
    return QStringLiteral("I could not complete that request. Nothing was changed.");
}

// Only the usage ceiling and a disabled voice mode have a text of their own. Other refusals, and
// failures in the client, share the general sentence; the error's own message is not used.
QString VoiceSessionController::turnFailureText(const VoiceCallError &error)
{
    if (error.refused) {
        switch (error.refused->kind) {
        case VoiceBridgeError::Kind::rateLimited:
            return QStringLiteral("The voice session reached its usage ceiling. Try again later, or type your question.");
        case VoiceBridgeError::Kind::disabled:
            return voiceOffMessage();
        default:
            break;
        }
    }
    return failedTurnText();
}

VoiceSessionController::VoiceSessionController(Services services, VoiceSnapshotProviding *provider,
                                               QObject *providerLifetime, VoiceActionExecuting *executor,
                                               QObject *executorLifetime, QObject *parent)
    : QObject(parent), m_services(std::move(services)), m_providerLifetime(providerLifetime), m_provider(provider)
{
    // Must come before the router is made, which takes the clock, and before defaultSnapshot(),
    // which uses it without a null check.
    if (!m_services.clock)
        m_services.clock = &Clock::system();
    m_router = new VoiceActionRouter(m_services.clock, this);
    m_router->setExecutor(executor, executorLifetime);
    connect(m_router, &VoiceActionRouter::pendingConfirmationChanged, this, &VoiceSessionController::changed);

    m_turnWatch.setSingleShot(true);
    m_turnWatch.setTimerType(Qt::PreciseTimer);
    m_turnWatch.setInterval(m_services.turnWatch);
    // The watch only raises a flag for the panel. It neither aborts the turn nor changes the
    // state, so a late reply is still accepted.
    connect(&m_turnWatch, &QTimer::timeout, this, [this] {
        if (m_state == VoicePanelState::thinking && !m_timedOut) {
            m_timedOut = true;
            Q_EMIT changed();
        }
    });
    if (m_services.speaker) {
        connect(m_services.speaker.get(), &VoiceSpeaker::utteranceEnded, this, [this] {
            // The signal also follows speech that was cut off, possibly when a new turn is already
            // thinking; the check keeps it from pulling that turn back to listening.
            if (m_state == VoicePanelState::speaking)
                setState(VoicePanelState::listening);
        });
    }
}

// Only the local devices are silenced here. Telling the core about a waiting card, a running turn
// or the end of the session needs awaiting and belongs to tearDown().
VoiceSessionController::~VoiceSessionController()
{
    // Nothing may keep listening once the controller is gone.
    ++m_generation;
    if (m_services.capture)
        m_services.capture->stop();
    if (m_services.speaker)
        m_services.speaker->stopNow();
}

// Stands in when the snapshot provider is gone. The page, subject and lists stay empty, and the
// time is not part of the digest, so each such snapshot has the same revision.
VoiceContextSnapshot VoiceSessionController::defaultSnapshot() const
{
    VoiceContextSnapshot snapshot;
    snapshot.schemaVersion = 1;
    snapshot.generatedAt = isoUtc(m_services.clock->now());
    snapshot.client = QStringLiteral("macos");
    snapshot.appVersion = m_services.appVersion;
    return snapshot;
}

void VoiceSessionController::setState(VoicePanelState state)
{
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT changed();
}

// Emits even when the panel already shows an error, so a second message still appears; setState()
// would stay silent. Leaving the error state for a new open() takes a close() first, because
// open() starts only from idle or closed.
void VoiceSessionController::fail(const QString &message)
{
    m_errorMessage = message;
    m_state = VoicePanelState::error;
    Q_EMIT changed();
}

void VoiceSessionController::speak(const QString &text)
{
    if (m_services.speaker)
        m_services.speaker->speak(text);
}

void VoiceSessionController::addReceipt(const ActionReceipt &receipt)
{
    // Newest first.
    m_receipts.prepend(receipt);
    Q_EMIT changed();
}

// Takes its arguments by value because callers may drop the task and return while the post is
// still under way. It uses no member after the await, so it needs no guard.
QCoro::Task<> VoiceSessionController::postReceipt(std::shared_ptr<VoiceBridge> bridge, QString sessionId,
                                                  ActionReceipt receipt)
{
    if (!bridge || sessionId.isEmpty())
        co_return;
    // A failed post changes nothing.
    auto posted = bridge->sendActionReceipt(std::move(sessionId), std::move(receipt));
    (void)co_await std::move(posted);
}

// Steps run in order, each one a point where the user may close the panel: permission, bridge,
// session, event loop, audio capture, recognition. After each await the generation is compared; a
// stale run ends without touching the panel.
QCoro::Task<> VoiceSessionController::open()
{
    if (m_state != VoicePanelState::idle && m_state != VoicePanelState::closed)
        co_return;
    // Makes any earlier run stale, as its copy of the number no longer matches.
    const quint64 generation = ++m_generation;
    QPointer<VoiceSessionController> self(this);
    const auto current = [&] { return self && m_generation == generation; };

    m_state = VoicePanelState::connecting;
    m_errorMessage.reset();
    m_receipts.clear();
    m_dataPoints.clear();
    m_agentCaption.clear();
    m_userCaption.clear();
    Q_EMIT changed();

    const auto permissions = m_services.permissions;
    const bool granted = permissions ? co_await permissions->requestMicrophone() : false;
    if (!current())
        co_return;
    // Without a permission service granted is false, so the right side, which would dereference
    // the null pointer, is not evaluated.
    if (!granted || permissions->microphoneDenied()) {
        fail(permissions && permissions->microphoneMissing() ? noMicrophoneMessage() : microphoneMessage());
        co_return;
    }

    // The control client of this moment: after a core restart the old one points at a dead port and token.
    m_bridge = m_services.bridge ? m_services.bridge() : nullptr;
    // The local copy keeps this bridge alive and in use across the awaits, even if a later open()
    // replaces the member.
    const std::shared_ptr<VoiceBridge> bridge = m_bridge;
    if (!bridge) {
        fail(coreStartingMessage());
        co_return;
    }
    auto created = co_await bridge->createVoiceSession();
    if (!current()) {
        // Closed while the core made the session: end it rather than leave it open.
        if (created && created->sessionId) {
            auto ended = bridge->endVoiceSession(*created->sessionId);
            (void)co_await std::move(ended);
        }
        co_return;
    }
    if (!created) {
        const bool off = created.error().refused && created.error().refused->kind == VoiceBridgeError::Kind::disabled;
        fail(off ? voiceOffMessage() : coreStartingMessage());
        co_return;
    }
    // If the core named no session, an identifier made here takes its place, so the later calls
    // have a non-empty id to send.
    m_sessionID = created->sessionId.value_or(newIdentifier());

    const auto transport = m_services.transport;
    if (!transport) {
        fail(recognitionMessage());
        co_return;
    }
    // The loop is attached before recognition starts, so early events have a reader. A QCoro task
    // runs without being awaited, and dropping the task object does not stop it; a changed
    // generation or the end of the stream does.
    [[maybe_unused]] auto events = runEvents(generation, transport->events());

    if (transport->takesAudio() && m_services.capture) {
        // The sink runs on the capture's thread and may be called late. The weak pointer lets it
        // drop samples once the transport is gone instead of keeping it alive.
        std::weak_ptr<VoiceTransport> target = transport;
        const auto started = m_services.capture->start([target](const QByteArray &samples) {
            if (const auto t = target.lock())
                t->append(samples);
        });
        if (!started) {
            fail(recognitionMessage());
            co_return;
        }
    }

    const QStringList hints = m_providerLifetime && m_provider ? m_provider->voiceRecognitionHints() : QStringList();
    const auto started = co_await transport->start(QString::fromLatin1(locale), hints);
    // The stop() issued by a close during the start may have come before recognition was running,
    // so it is stopped again here.
    if (!current()) {
        // Closed or signed out while recognition started: nothing may go on listening.
        if (self && started) {
            auto stopping = transport->stop();
            co_await std::move(stopping);
        }
        if (self && m_services.capture)
            m_services.capture->stop();
        co_return;
    }
    // Capture may already be running at this point and has to be undone before the error is shown.
    if (!started) {
        if (m_services.capture)
            m_services.capture->stop();
        fail(recognitionMessage());
        co_return;
    }
    setState(VoicePanelState::listening);
}

// Handles one event at a time: the next is not requested until the current one, including a whole
// turn for committed text, has finished. An empty event marks the end of the stream.
QCoro::Task<> VoiceSessionController::runEvents(quint64 generation, std::shared_ptr<VoiceEventStream> stream)
{
    QPointer<VoiceSessionController> self(this);
    while (true) {
        auto next = stream->next();
        const std::optional<VoiceTransportEvent> event = co_await std::move(next);
        if (!self || m_generation != generation || !event)
            break;
        auto handled = handleTransportEvent(*event);
        co_await std::move(handled);
        // Handling can span a whole turn, so both conditions are tested again before the loop
        // touches the stream.
        if (!self || m_generation != generation)
            break;
    }
}

QCoro::Task<> VoiceSessionController::handleTransportEvent(VoiceTransportEvent event)
{
    switch (event.kind) {
    case VoiceTransportEvent::Kind::partial:
        m_userCaption = event.text;
        // Only a listening panel moves to transcribing. Partial text heard while an answer is
        // spoken updates the caption and leaves the state as it is.
        if (m_state == VoicePanelState::listening)
            m_state = VoicePanelState::transcribing;
        Q_EMIT changed();
        break;
    case VoiceTransportEvent::Kind::committed: {
        m_userCaption = event.text;
        Q_EMIT changed();
        auto turn = submitTurn(event.text);
        co_await std::move(turn);
        break;
    }
    case VoiceTransportEvent::Kind::vadEnd:
        // Speech that ended without committed text returns the panel to listening; in other states
        // the event means nothing.
        if (m_state == VoicePanelState::transcribing)
            setState(VoicePanelState::listening);
        break;
    case VoiceTransportEvent::Kind::error:
        if (event.text == QLatin1StringView("speech_authorization_denied"))
            fail(microphoneMessage());
        else if (event.text == QLatin1StringView("microphone_missing"))
            fail(noMicrophoneMessage());
        else
            fail(recognitionMessage());
        break;
    }
}

// Sends one utterance as a turn and waits for its reply. An utterance that arrives while another
// turn is thinking is dropped, not queued; one that arrives during speaking starts a new turn.
QCoro::Task<> VoiceSessionController::submitTurn(QString utterance)
{
    if (m_state == VoicePanelState::thinking)
        co_return;
    QPointer<VoiceSessionController> self(this);
    const quint64 generation = m_generation;
    m_state = VoicePanelState::thinking;
    m_timedOut = false;
    m_agentCaption.clear();
    m_turnID = newIdentifier();
    // m_turnID keeps the latest id, whereas m_activeTurnID is cleared by an abort. That difference
    // lets the check after the await recognise a stopped turn.
    m_activeTurnID = m_turnID;
    Q_EMIT changed();

    VoiceContextSnapshot snapshot =
        m_providerLifetime && m_provider ? m_provider->voiceSnapshot() : defaultSnapshot();
    // The digest does not cover the contextRevision field, so it can be computed first and stored
    // in the same snapshot afterwards. The request, its context and the router then all work with
    // one value.
    m_currentRevision = voiceContextRevision(snapshot);
    snapshot.contextRevision = m_currentRevision;

    VoiceTurnRequest request;
    request.sessionId = m_sessionID;
    request.turnId = m_turnID;
    request.transcript = utterance;
    request.contextRevision = m_currentRevision;
    request.clientContext = snapshot;
    request.locale = QString::fromLatin1(locale);

    // Copied before the await, since a new turn or session can overwrite the members while the
    // reply is on its way.
    const QString turnId = m_turnID;
    const QString sessionId = m_sessionID;
    const std::shared_ptr<VoiceBridge> bridge = m_bridge;
    if (!bridge)
        co_return;
    m_turnWatch.start();
    auto sent = bridge->voiceTurn(std::move(request));
    auto reply = co_await std::move(sent);
    if (!self)
        co_return;
    // A reply for a turn that was stopped, replaced or belongs to a closed session is dropped, and leaves the
    // watch of whichever turn runs now alone.
    if (m_generation != generation || m_activeTurnID != turnId)
        co_return;
    m_turnWatch.stop();
    if (reply) {
        auto applied = applyTurnResponse(std::move(*reply), generation, sessionId, bridge);
        co_await std::move(applied);
        co_return;
    }
    if (reply.error().cancellation)
        co_return;
    m_agentCaption = turnFailureText(reply.error());
    speak(m_agentCaption);
    m_state = VoicePanelState::speaking;
    Q_EMIT changed();
}

QCoro::Task<> VoiceSessionController::applyTurnResponse(VoiceTurnResponse reply, quint64 generation,
                                                        QString sessionId, std::shared_ptr<VoiceBridge> bridge)
{
    // An absent exit reason compares unequal and goes on as a normal reply. An aborted one is
    // neither spoken nor are its actions routed.
    if (reply.exitReason == QLatin1StringView("aborted")) {
        m_agentCaption = QStringLiteral("Stopped.");
        m_state = VoicePanelState::listening;
        Q_EMIT changed();
        co_return;
    }
    // Speech text wins whenever it is present, even if empty; display text is used only when it is
    // absent. If the trimmed result is empty, the caption stays empty and the general failure
    // sentence is spoken.
    const QString chosen = reply.speechText ? *reply.speechText : reply.displayText.value_or(QString());
    m_agentCaption = chosen.trimmed();
    m_dataPoints = reply.dataPoints.value_or(QList<VoiceDataPoint>());
    // Speaking starts now, before the actions are routed: speech that ends while a slow action still runs
    // must find the panel speaking, or nothing would ever bring it back to listening.
    m_state = VoicePanelState::speaking;
    Q_EMIT changed();
    speak(m_agentCaption.isEmpty() ? failedTurnText() : m_agentCaption);

    QPointer<VoiceSessionController> self(this);
    // Actions held for confirmation are missing from the result; their receipts come later through
    // confirmPending(), cancelPending() or tearDown().
    auto routing = m_router->route(reply.clientActions.value_or(QList<VoiceClientAction>()), m_currentRevision);
    const QList<ActionReceipt> receipts = co_await std::move(routing);
    // Closed or signed out while the actions ran: the session is over, and a later one must not show them.
    if (!self || m_generation != generation)
        co_return;
    for (const ActionReceipt &receipt : receipts) {
        addReceipt(receipt);
        // Each receipt goes to the session its action came from.
        auto posted = postReceipt(bridge, sessionId, receipt);
        co_await std::move(posted);
        if (!self || m_generation != generation)
            co_return;
    }
}

QCoro::Task<> VoiceSessionController::abortTurn()
{
    if (!m_activeTurnID)
        co_return;
    const QString turnId = *m_activeTurnID;
    // Cleared before the await: the pending reply in submitTurn() then finds another id and is
    // dropped, and a second abort finds nothing to do.
    m_activeTurnID.reset();
    if (!m_bridge)
        co_return;
    auto aborted = m_bridge->abortVoiceTurn(m_sessionID, turnId);
    (void)co_await std::move(aborted);
}

QCoro::Task<> VoiceSessionController::stopTurn()
{
    QPointer<VoiceSessionController> self(this);
    // Silence comes first, so the user does not hear the answer go on while the core is being
    // told.
    if (m_services.speaker)
        m_services.speaker->stopNow();
    auto aborting = abortTurn();
    co_await std::move(aborting);
    if (!self)
        co_return;
    // The state may have changed during the abort. Closed and error are left alone, so a stop
    // cannot bring a finished session back to listening.
    if (m_state == VoicePanelState::speaking || m_state == VoicePanelState::thinking
        || m_state == VoicePanelState::transcribing)
        setState(VoicePanelState::listening);
}

QCoro::Task<> VoiceSessionController::confirmPending()
{
    QPointer<VoiceSessionController> self(this);
    // Bridge, session and generation are taken before the action runs, because a slow action can
    // outlast the session it belongs to.
    const quint64 generation = m_generation;
    const QString sessionId = m_sessionID;
    const std::shared_ptr<VoiceBridge> bridge = m_bridge;
    auto confirming = m_router->confirm();
    const std::optional<ActionReceipt> receipt = co_await std::move(confirming);
    // Never into a later session, neither on screen nor to the core.
    if (!self || !receipt || m_generation != generation)
        co_return;
    addReceipt(*receipt);
    auto posted = postReceipt(bridge, sessionId, *receipt);
    co_await std::move(posted);
}

void VoiceSessionController::cancelPending()
{
    const std::optional<ActionReceipt> receipt = m_router->cancel();
    if (!receipt)
        return;
    addReceipt(*receipt);
    // This function is not a coroutine, so the post continues on its own; bridge, session id and
    // receipt were copied into it.
    [[maybe_unused]] auto posted = postReceipt(m_bridge, m_sessionID, *receipt);
}

QCoro::Task<> VoiceSessionController::close()
{
    if (m_state == VoicePanelState::closed)
        co_return;
    auto down = tearDown(true);
    co_await std::move(down);
}

// Unlike close(), this runs even when the panel is already closed, and it does not ask the core to
// end the session.
QCoro::Task<> VoiceSessionController::shutdown()
{
    auto down = tearDown(false);
    co_await std::move(down);
}

// Local sound stops before the first await, then the core hears of the card, the turn and the
// session, in that order. The session is ended last because the receipt and the abort both refer
// to it.
QCoro::Task<> VoiceSessionController::tearDown(bool endSession)
{
    QPointer<VoiceSessionController> self(this);
    // From here on nothing of the session that is ending may start listening or speak again.
    ++m_generation;
    m_turnWatch.stop();
    if (m_services.capture)
        m_services.capture->stop();
    if (m_services.speaker)
        m_services.speaker->stopNow();

    // Kept as copies so that a later open() cannot redirect the receipt or the end call to its own
    // session.
    const std::shared_ptr<VoiceBridge> bridge = m_bridge;
    const QString sessionId = m_sessionID;
    // A card still waiting is denied to its own session, also at sign-out (the core still runs then).
    if (const auto withdrawn = m_router->withdraw()) {
        addReceipt(*withdrawn);
        auto posted = postReceipt(bridge, sessionId, *withdrawn);
        co_await std::move(posted);
        if (!self)
            co_return;
    }

    auto aborting = abortTurn();
    co_await std::move(aborting);
    if (!self)
        co_return;
    if (const auto transport = m_services.transport) {
        auto stopping = transport->stop();
        co_await std::move(stopping);
        if (!self)
            co_return;
    }
    // With no bridge or no session id, as when permission was refused on the first open, there is
    // nothing to end.
    if (endSession && bridge && !sessionId.isEmpty()) {
        auto ended = bridge->endVoiceSession(sessionId);
        (void)co_await std::move(ended);
        if (!self)
            co_return;
    }
    setState(VoicePanelState::closed);
}

} // namespace quorvanta

#include "moc_VoiceServices.cpp"
#include "moc_VoiceSessionController.cpp"
