// The state's side of the core's life: starting, stopping and restarting the supervisor, turning its events
// into the connection state, and the sequence that follows a ready core.

#include "state/AppState.h"

#include "accounts/KeyringThread.h"
#include "state/AppStateShared.h"

#include <QDeadlineTimer>
#include <QFutureWatcher>
#include <QPointer>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorosignal.h>

namespace quorvanta {

namespace {

const QString kDrainTimedOutText = QStringLiteral(
    "The previous core did not finish stopping; sign-in stays blocked until it does. Try again in a moment.");

// Waits for `done` as an event, at most `limit`: no thread is held while it comes. True when it has finished.
QCoro::Task<bool> finishedWithin(QFuture<void> done, std::chrono::milliseconds limit)
{
    if (!done.isFinished()) {
        QFutureWatcher<void> watcher;
        watcher.setFuture(done);
        (void)co_await qCoro(&watcher, &QFutureWatcher<void>::finished, limit);
    }
    co_return done.isFinished();
}

} // namespace

void AppState::setClient(std::optional<BridgeClient> client)
{
    // Another core (or none) keeps a conversation of its own, not read yet.
    assign(Field::historyRead, m_chat.historyRead, false);
    assignAlways(Field::client, m_client, std::move(client));
}

void AppState::cancelTask(const std::optional<TaskHandle> &task)
{
    // The field keeps the cancelled task; its loop ends at its next check.
    if (task) {
        CancelSource source = task->cancel;
        source.cancel();
    }
}

std::optional<QString> AppState::coreDown() const
{
    if (m_client)
        return std::nullopt;
    if (m_conn.connection == Conn::exhausted || (m_conn.connection == Conn::disconnected && m_conn.launchGaveUp))
        return stateshared::kCoreNotRunning;
    return std::nullopt;
}

void AppState::clearConnection(Conn connection)
{
    setClient(std::nullopt);
    m_conn.launchGaveUp = false;
    assign(Field::connection, m_conn.connection, connection);
    assign(Field::bridgeStale, m_conn.bridgeStale, false);
    assign(Field::lastStateOK, m_conn.lastStateOK, std::optional<QDateTime>());
}

QCoro::Task<bool> AppState::waitForSupervisorLoop(double limitSeconds)
{
    // Nothing waits for the loop at destruction: the supervisor's own destructor ends it.
    const auto limit =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::duration<double>(limitSeconds));
    auto waiting = finishedWithin(m_supervisor->loopEnded(), limit);
    co_return co_await std::move(waiting);
}

QCoro::Task<> AppState::startCore()
{
    setCurrentAppState(this);
    if (m_conn.connection == Conn::connecting || m_conn.connection == Conn::connected)
        co_return;
    m_conn.launchGaveUp = false;
    assign(Field::connection, m_conn.connection, Conn::connecting);
    // Does nothing while a loop runs or a core is being stopped; after a loop that ended (a fatal launch
    // failure, exhaustion, a stop) it begins a new one.
    m_supervisor->start();
}

void AppState::handleSupervisorEvent(const CoreSupervisor::Event &event)
{
    {
        auto tail = syncCoreStderrTail();
        Q_UNUSED(tail); // runs on by itself
    }

    using Kind = CoreSupervisor::Event::Kind;
    // Set before the connection changes, so that whoever hears the change reads it already.
    m_conn.launchGaveUp = event.kind == Kind::LaunchFailed && event.fatal;
    switch (event.kind) {
    case Kind::Ready: {
        setClient(BridgeClient(event.connection->token, event.connection->port));
        assign(Field::connection, m_conn.connection, Conn::connected);
        assign(Field::bridgeStale, m_conn.bridgeStale, false);
        // Nothing can turn stale before the first good state of this core.
        assign(Field::lastStateOK, m_conn.lastStateOK, std::optional<QDateTime>());
        log(AppLogCategory::core, QStringLiteral("core.ready"));
        auto ready = afterCoreReady();
        Q_UNUSED(ready);
        break;
    }
    case Kind::LaunchFailed:
        setClient(std::nullopt);
        assign(Field::connection, m_conn.connection, Conn::disconnected);
        assign(Field::lastError, m_conn.lastError, std::optional<QString>(event.message));
        log(AppLogCategory::error, QStringLiteral("core.launch.failed"), event.message);
        break;
    case Kind::Crashed:
        setClient(std::nullopt);
        assign(Field::connection, m_conn.connection, Conn::connecting);
        log(AppLogCategory::core, QStringLiteral("core.died"), QStringLiteral("supervisor will retry"));
        break;
    case Kind::Exhausted:
        setClient(std::nullopt);
        assign(Field::connection, m_conn.connection, Conn::exhausted);
        assign(Field::lastError, m_conn.lastError, std::optional<QString>(event.message));
        log(AppLogCategory::error, QStringLiteral("core.exhausted"), event.message);
        break;
    case Kind::Starting:
        assign(Field::connection, m_conn.connection, Conn::connecting);
        break;
    case Kind::Stopped:
        setClient(std::nullopt);
        assign(Field::connection, m_conn.connection, Conn::disconnected);
        break;
    }
    // Events touch no task: after a crash the poll idles without a client until the next ready event
    // replaces it.
}

QCoro::Task<> AppState::afterCoreReady()
{
    QPointer<AppState> self(this);

    auto migrating = migrateVaultFromEnv();
    co_await std::move(migrating);
    if (!self)
        co_return;

    auto history = hydrateChatHistory();
    co_await std::move(history);
    if (!self)
        co_return;

    auto keys = pushKeysToCore();
    co_await std::move(keys);
    if (!self)
        co_return;

    startPolling();
}

QCoro::Task<bool> AppState::signOutDrain()
{
    QPointer<AppState> self(this);
    ++m_stopEpoch;
    cancelTask(m_conn.pollTask);
    cancelTask(m_conn.newsAutoTask);

    // Voice mode stops before the core does: no microphone or recognition outlives the session.
    auto closingVoice = closeVoice();
    co_await std::move(closingVoice);
    if (!self)
        co_return true;

    bool stopped = true;
    if (m_supervisor->loopAlive()) {
        m_supervisor->requestStop();
        const double limit = m_supervisor->timing().stopWaitSeconds();
        auto waiting = waitForSupervisorLoop(limit);
        stopped = co_await std::move(waiting);
        if (!self)
            co_return stopped;
    }

    clearConnection(Conn::disconnected);
    if (!stopped) {
        assign(Field::lastError, m_conn.lastError, std::optional<QString>(kDrainTimedOutText));
        log(AppLogCategory::error, QStringLiteral("core.stop.failed"), QStringLiteral("sign-out drain timed out"));
    }
    co_return stopped;
}

QCoro::Task<> AppState::shutdown()
{
    // The application waits for this at termination, so no core outlives it; the wait is bounded by the
    // supervisor's own stop bound and holds no thread.
    QPointer<AppState> self(this);
    ++m_stopEpoch;
    cancelTask(m_conn.pollTask);
    cancelTask(m_conn.newsAutoTask);
    // The keyring changes still open (a key being saved, a model being made active from its key's read, a broker
    // login or disconnect between its steps) have until the core has stopped, and at least a short while, to be
    // made, the steps after their keyring calls (`.env`, the user defaults) included; one waiting at an unanswered
    // unlock prompt is left behind with the state, and the process ends before its outcome is shown. A read that
    // is no part of a change is left behind at once: nothing the user asked for waits for its answer.
    const QDeadlineTimer keyringDeadline(m_timing.keyringAtQuit);
    QFuture<void> keyringIdle = m_keyringThread->changesSettled();
    // The microphone and recognition stop before anything else, and no voice task is left waiting at exit.
    if (m_voiceController || m_shell.voiceOpen) {
        auto closing = closeVoice();
        co_await std::move(closing);
        if (!self)
            co_return;
    }

    if (m_supervisor->loopAlive()) {
        m_supervisor->requestStop();
        const double limit = m_supervisor->timing().stopWaitSeconds();
        auto waiting = waitForSupervisorLoop(limit);
        co_await std::move(waiting);
        if (!self)
            co_return;
    }
    clearConnection(Conn::disconnected);
    if (!keyringDeadline.hasExpired()) {
        auto settling = finishedWithin(keyringIdle, std::chrono::milliseconds(keyringDeadline.remainingTime()));
        (void)co_await std::move(settling);
    }
}

QCoro::Task<> AppState::restartCore()
{
    QPointer<AppState> self(this);
    cancelTask(m_conn.pollTask); // the news auto-refresh keeps running
    setClient(std::nullopt);
    m_conn.launchGaveUp = false;
    assign(Field::connection, m_conn.connection, Conn::connecting);

    if (m_supervisor->loopAlive()) {
        const quint64 epoch = m_stopEpoch;
        m_supervisor->requestRestart();
        // A running loop restarts the core itself and does not end, so this wait usually runs its full time
        // and the start below does nothing; after a final launch failure the loop ends and the start begins
        // a new one.
        const double limit = m_supervisor->timing().stopWaitSeconds();
        auto waiting = waitForSupervisorLoop(limit);
        co_await std::move(waiting);
        // A sign-out or shutdown meanwhile stopped the core for good: do not bring it back.
        if (!self || m_stopEpoch != epoch)
            co_return;
    }
    m_supervisor->start();
}

} // namespace quorvanta
