#pragma once

#include "core/CorePort.h"
#include "core/FDDrain.h"
#include "core/PosixChild.h"
#include "platform/Clock.h"

#include <QFuture>
#include <QMap>
#include <QProcessEnvironment>
#include <QPromise>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace quorvanta {

// Keeps one core running while the application wants one: launches it and reads its handshake, watches it,
// relaunches it after it dies, retries failed launches after a growing pause, gives up after too many failures
// or short runs, and stops it on request (shutdown request, grace period, kill of its process group).
//
// One supervision loop runs on a thread of its own; every wait in it is bounded by the Timing. Events are
// delivered by calling onEvent on that thread, in order; the owner must not block in it and hands them to its
// own thread. All public functions may be called from any thread; waitForLoopExit blocks its caller, loopEnded
// does not.
class CoreSupervisor
{
public:
    struct Timing
    {
        double handshakeWatchdogSeconds = 10; // the core must print its handshake within this
        double checkpointTimeoutSeconds = 4;  // time limit of the shutdown request
        double shutdownGraceSeconds = 8;      // how long a stop waits for the core to leave by itself
        double stableRunSeconds = 10;         // a shorter run is unstable
        double backoffBaseSeconds = 2;        // the pause after the n-th failed launch in a row is n times this
        int maxLaunchAttempts = 3;            // failed launches in a row that exhaust the supervisor
        int maxUnstableRuns = 3;              // unstable runs in a row that exhaust the supervisor
        double tickSeconds = 0.05;            // slice of every polled wait
        double crashPollSeconds = 1;          // how often a running core and the requests are checked
        double pipeDrainSeconds = 3;          // how long to wait for the end of both pipes once the core is gone
        double groupProbeSeconds = 0.1;       // pause between probes for a vanished process group
        int groupProbeSleeps = 50;            // probes after the first

        // The owner's wait for the loop to end after a stop or restart request.
        double stopWaitSeconds() const { return checkpointTimeoutSeconds + shutdownGraceSeconds + 12; }
    };

    enum class State { Stopped, Starting, Ready, Stopping, RestartExhausted };

    struct Connection
    {
        QString token;
        CorePort port;
        QString launchID;
        bool operator==(const Connection &) const = default;
    };

    struct Event
    {
        enum class Kind { Ready, LaunchFailed, Crashed, Exhausted, Starting, Stopped };
        Kind kind = Kind::Starting;
        std::optional<Connection> connection; // Ready
        QString message;               // LaunchFailed, Exhausted
        std::optional<QString> detail; // Crashed
        bool fatal = false;            // LaunchFailed: the loop ends, no attempt follows by itself

        static Event ready(Connection connection) { return {Kind::Ready, std::move(connection), {}, {}, false}; }
        static Event launchFailed(QString message, bool fatal = false)
        {
            return {Kind::LaunchFailed, {}, std::move(message), {}, fatal};
        }
        static Event crashed(std::optional<QString> detail) { return {Kind::Crashed, {}, {}, std::move(detail), false}; }
        static Event exhausted(QString message) { return {Kind::Exhausted, {}, std::move(message), {}, false}; }
        static Event starting() { return {Kind::Starting, {}, {}, {}, false}; }
        static Event stopped() { return {Kind::Stopped, {}, {}, {}, false}; }
        bool operator==(const Event &) const = default;
    };

    struct SpawnSpec
    {
        QString executable;
        QStringList arguments;                   // after the program name
        std::optional<QString> workingDirectory; // none: the application's own
        QMap<QString, QString> environment;      // the child's entire environment
    };

    // Why a launch attempt failed, and whether trying again can help.
    class LaunchError
    {
    public:
        enum class Kind { Fatal, Retryable };
        Kind kind = Kind::Retryable;
        QString text;

        QString message() const { return text; }
        bool operator==(const LaunchError &) const = default;

        static LaunchError pythonNotFound();
        // QUORVANTA_REPO names no usable runtime root; the message says which folder and why.
        static LaunchError repoUnusable(const QString &message);
        static LaunchError dataDirectoryFailed(const QString &reason);
        static LaunchError spawnFailed(const PosixChild::SpawnFailure &failure);
        static LaunchError handshakeTimedOut(double watchdogSeconds);
        static LaunchError exitedBeforeHandshake();
        static LaunchError handshakeIncomplete();
        // The core announced a number that is no TCP port; the message names it.
        static LaunchError portOutOfRange(qint64 port);
    };

    using SpawnTarget = std::function<std::expected<SpawnSpec, LaunchError>()>;
    using EventHandler = std::function<void(const Event &)>;
    // Sends the core its shutdown request and returns when the request has ended (at most timeoutSeconds).
    using ShutdownRequest = std::function<void(const QString &token, CorePort port, double timeoutSeconds)>;

    // Without a launch identifier it makes one; without a spawn target it launches the core found by the
    // process-wide locations with makeSpawnSpec.
    CoreSupervisor(Timing timing, std::optional<QString> launchID, SpawnTarget spawnTarget, EventHandler onEvent,
                   const Clock &clock = Clock::system());
    // Stops a running core as a stop request does and waits for the loop to end.
    ~CoreSupervisor();
    CoreSupervisor(const CoreSupervisor &) = delete;
    CoreSupervisor &operator=(const CoreSupervisor &) = delete;

    // The hook that sends the shutdown request before a stop; set it before start(). Without one the stop
    // goes straight to the grace period.
    void setShutdownRequest(ShutdownRequest request);

    // Begins a supervision loop unless one runs or a core is being stopped.
    void start();
    // Requests to the loop; only start() and the loop clear them.
    void requestStop();
    void requestRestart();
    bool stopRequested() const;
    bool restartRequested() const;
    // True when the loop is not running or ends before the timeout. Blocks the caller meanwhile.
    bool waitForLoopExit(double timeoutSeconds) const;
    // Finishes when the loop running now ends; already finished when none runs.
    QFuture<void> loopEnded() const;

    bool loopAlive() const;
    State state() const;
    std::optional<Connection> connection() const;
    std::optional<QString> lastError() const;
    // The standard-error text kept from the latest finished launch or run (newest 32768 bytes).
    QString stderrTail() const;
    // The standard-error text of the latest launch: live while it runs, else the kept text.
    QString currentStderrText() const;
    QString launchID() const { return m_launchID; }
    const Timing &timing() const { return m_timing; }

    // A fresh identifier: a random UUID in lower-case canonical form.
    static QString makeLaunchID();
    // The launch of the core found by the process-wide locations, with this process's environment.
    static std::expected<SpawnSpec, LaunchError> makeSpawnSpec(const QString &launchID);
    // The same from explicit locations and an explicit application environment.
    static std::expected<SpawnSpec, LaunchError> makeSpawnSpec(const QString &launchID, const QString &runtimeRoot,
                                                               const QString &dataDirectory,
                                                               const QString &pythonExecutable,
                                                               const QProcessEnvironment &applicationEnvironment);
    // The last non-empty standard-error line, trimmed, at most 300 characters; nothing without one.
    static std::optional<QString> stderrDetail(const QString &text);

private:
    struct RunningChild
    {
        std::unique_ptr<PosixChild> child;
        std::optional<Connection> connection; // set once the handshake succeeded
        std::shared_ptr<FDDrain> stdoutDrain;
        std::shared_ptr<FDDrain> stderrDrain;

        RunningChild() = default;
        RunningChild(RunningChild &&) = default;
        RunningChild &operator=(RunningChild &&) = default;
        ~RunningChild() { release(); }
        // Ends both readers, then closes the read ends and drops the drains.
        void release();
    };
    struct HandshakeResult
    {
        QString token;
        CorePort port;
    };

    void runLoop();
    std::expected<RunningChild, LaunchError> launchOnce();
    std::expected<HandshakeResult, LaunchError> awaitHandshake(PosixChild &child, FDDrain &stdoutDrain);
    bool reapExitedChild(RunningChild &running, std::chrono::steady_clock::time_point startedAt);
    void stopChild(RunningChild &running);
    void waitForPipes(RunningChild &running);
    void requestCoreShutdown(const Connection &connection);

    void emitEvent(const Event &event);
    void setState(State state);
    void setLastError(std::optional<QString> error);
    void finishLoop();
    void sleepFor(double seconds);
    std::chrono::steady_clock::time_point deadlineAfter(double seconds) const;
    PosixChild::GroupProbe groupProbe() const;

    const Timing m_timing;
    const QString m_launchID;
    const SpawnTarget m_spawnTarget;
    const EventHandler m_onEvent;
    const Clock &m_clock;

    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed; // requests set, loop ended
    State m_state = State::Stopped;
    std::optional<Connection> m_connection;
    std::optional<QString> m_lastError;
    QString m_stderrTail;
    std::shared_ptr<FDDrain> m_currentStderrDrain;
    int m_attemptsThisLifetime = 0;
    int m_unstableRuns = 0;
    bool m_loopAlive = false;
    bool m_stopRequested = false;
    bool m_restartRequested = false;
    QPromise<void> m_loopEnd; // the running loop's end
    ShutdownRequest m_shutdownRequest;

    std::mutex m_startLock; // one start() at a time
    std::thread m_loop;
};

} // namespace quorvanta
