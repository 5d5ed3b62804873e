/*
 * Runs one supervision loop on its own thread that takes a core from launch to end: start()
 * creates the thread, runLoop() launches, watches, relaunches or stops the child, and finishLoop()
 * marks the end. Other threads influence the loop only through flags guarded by m_lock, with
 * m_changed waking its sleeps; what they read back is copied out under the same lock. Within an
 * ending, the order is state, then event, then finishLoop(), so a caller that sees the loop ended
 * has missed no event. Where both locks are held, m_startLock is taken before m_lock.
 */
#include "core/CoreSupervisor.h"
#include "core/Handshake.h"

#include <QTextBoundaryFinder>
#include <QUuid>

#include <csignal>

namespace quorvanta {

namespace {

// Integer-tick steady durations do not accept a floating-point duration implicitly, so the cast is
// explicit; it drops any fraction of a tick.
template<typename Duration>
std::chrono::steady_clock::duration toSteady(Duration d)
{
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(d);
}

// Negative values and NaN both fail the comparison and become zero, so a bad setting gives an
// immediate deadline instead of one in the past.
std::chrono::steady_clock::duration seconds(double value)
{
    return toSteady(std::chrono::duration<double>(value > 0 ? value : 0));
}

} // namespace

// The initialisers depend on the declaration order of the members: m_launchID must exist before
// the default spawn target copies it. Every relaunch by this object therefore carries the same
// identifier. The clock is kept by reference and must outlive the supervisor.
CoreSupervisor::CoreSupervisor(Timing timing, std::optional<QString> launchID, SpawnTarget spawnTarget,
                               EventHandler onEvent, const Clock &clock)
    : m_timing(timing)
    , m_launchID(launchID ? *launchID : makeLaunchID())
    , m_spawnTarget(spawnTarget ? std::move(spawnTarget)
                                : SpawnTarget([id = m_launchID] { return makeSpawnSpec(id); }))
    , m_onEvent(std::move(onEvent))
    , m_clock(clock)
{
}

CoreSupervisor::~CoreSupervisor()
{
    {
        // m_lock is released before m_startLock is taken, because start() takes them in the
        // opposite nesting and the loop needs m_lock to finish before it can be joined.
        std::lock_guard lock(m_lock);
        if (m_loopAlive)
            m_stopRequested = true;
    }
    m_changed.notify_all();
    std::lock_guard startLock(m_startLock);
    if (m_loop.joinable())
        m_loop.join();
}

QString CoreSupervisor::makeLaunchID()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

void CoreSupervisor::setShutdownRequest(ShutdownRequest request)
{
    std::lock_guard lock(m_lock);
    m_shutdownRequest = std::move(request);
}

void CoreSupervisor::start()
{
    // Held for the whole call, so a second caller waits and then finds m_loopAlive set. A call
    // made from an event handler returns without effect, since the loop counts as alive until
    // finishLoop().
    std::lock_guard startLock(m_startLock);
    {
        std::lock_guard lock(m_lock);
        if (m_loopAlive || m_state == State::Stopping)
            return;
    }
    // Assigning to a std::thread that is still joinable terminates the process, so the ended
    // thread must be joined first.
    if (m_loop.joinable())
        m_loop.join(); // the previous loop has ended; its thread is returning
    {
        std::lock_guard lock(m_lock);
        m_stopRequested = false;
        m_restartRequested = false;
        m_lastError.reset();
        m_attemptsThisLifetime = 0;
        // Set before the thread exists, so that waitForLoopExit() or loopEnded() called right
        // after start() already sees a running loop.
        m_loopAlive = true;
        m_loopEnd = QPromise<void>();
        m_loopEnd.start();
    }
    m_loop = std::thread([this] { runLoop(); });
}

void CoreSupervisor::requestStop()
{
    {
        std::lock_guard lock(m_lock);
        m_stopRequested = true;
    }
    m_changed.notify_all();
}

void CoreSupervisor::requestRestart()
{
    {
        std::lock_guard lock(m_lock);
        m_restartRequested = true;
    }
    m_changed.notify_all();
}

bool CoreSupervisor::stopRequested() const
{
    std::lock_guard lock(m_lock);
    return m_stopRequested;
}

bool CoreSupervisor::restartRequested() const
{
    std::lock_guard lock(m_lock);
    return m_restartRequested;
}

bool CoreSupervisor::waitForLoopExit(double timeoutSeconds) const
{
    const auto deadline = deadlineAfter(timeoutSeconds);
    std::unique_lock lock(m_lock);
    while (m_loopAlive) {
        const auto now = m_clock.steadyNow();
        if (now >= deadline)
            return false;
        // The deadline is measured on m_clock but the wait runs in real time, so each slice is at
        // most one tick and both conditions are checked again after it. With a timeout of zero the
        // answer is simply whether the loop is running.
        m_changed.wait_for(lock, std::min(deadline - now, seconds(m_timing.tickSeconds)));
    }
    return true;
}

QFuture<void> CoreSupervisor::loopEnded() const
{
    std::lock_guard lock(m_lock);
    // Only finishLoop() completes the promise, so before the first start its future would stay
    // unfinished; a ready one is returned instead.
    return m_loopAlive ? m_loopEnd.future() : QtFuture::makeReadyFuture();
}

bool CoreSupervisor::loopAlive() const
{
    std::lock_guard lock(m_lock);
    return m_loopAlive;
}

CoreSupervisor::State CoreSupervisor::state() const
{
    std::lock_guard lock(m_lock);
    return m_state;
}

std::optional<CoreSupervisor::Connection> CoreSupervisor::connection() const
{
    std::lock_guard lock(m_lock);
    return m_connection;
}

std::optional<QString> CoreSupervisor::lastError() const
{
    std::lock_guard lock(m_lock);
    return m_lastError;
}

QString CoreSupervisor::stderrTail() const
{
    std::lock_guard lock(m_lock);
    return m_stderrTail;
}

QString CoreSupervisor::currentStderrText() const
{
    std::shared_ptr<FDDrain> drain;
    {
        std::lock_guard lock(m_lock);
        if (!m_currentStderrDrain)
            return m_stderrTail;
        // The shared pointer keeps the drain alive after the lock is dropped, even if the loop
        // replaces it with that of a new launch in the meantime.
        drain = m_currentStderrDrain;
    }
    return drain->ringText();
}

std::optional<QString> CoreSupervisor::stderrDetail(const QString &text)
{
    // Empty pieces are skipped, so "a\nb\n\n" yields "b", and text made only of line breaks yields
    // nothing.
    const QStringList pieces = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return std::nullopt;
    const QString last = trimBlanksAndTabs(pieces.constLast()).toString();
    // The first 300 user-perceived characters.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, last);
    qsizetype end = last.size();
    int count = 0;
    // Each boundary is the end of one more character, so a cut never splits a surrogate pair or a
    // combining sequence. For 305 plain letters the 300th boundary is 300 and the last five are
    // dropped; shorter text reaches -1 first and stays whole.
    for (qsizetype at = graphemes.toNextBoundary(); at >= 0; at = graphemes.toNextBoundary()) {
        if (++count == 300) {
            end = at;
            break;
        }
    }
    return last.left(end);
}

// May run twice, once from the loop and again from the destructor, and also on a moved-from
// object; the null checks make the repeat do nothing. The readers stop before the child goes
// because they work on its descriptors.
void CoreSupervisor::RunningChild::release()
{
    if (stdoutDrain)
        stdoutDrain->stop();
    if (stderrDrain)
        stderrDrain->stop();
    child.reset();
    // Everything of this run is gone once the loop reports the end: the standard-error drain lives on only as
    // the supervisor's current one.
    stdoutDrain.reset();
    stderrDrain.reset();
}

// Call this without holding m_lock: the handler may call the public getters, which lock the same
// non-recursive mutex.
void CoreSupervisor::emitEvent(const Event &event)
{
    if (m_onEvent)
        m_onEvent(event);
}

void CoreSupervisor::setState(State state)
{
    std::lock_guard lock(m_lock);
    m_state = state;
}

void CoreSupervisor::setLastError(std::optional<QString> error)
{
    std::lock_guard lock(m_lock);
    m_lastError = std::move(error);
}

void CoreSupervisor::finishLoop()
{
    {
        std::lock_guard lock(m_lock);
        m_loopAlive = false;
        m_loopEnd.finish(); // under the lock: a start meanwhile makes the next loop's promise only after it
    }
    m_changed.notify_all();
}

void CoreSupervisor::sleepFor(double secondsToSleep)
{
    // A request wakes the sleep early; an early end counts as a finished sleep.
    std::unique_lock lock(m_lock);
    // There is no predicate, so spurious wakes are possible too. Every caller sits in a loop that
    // checks its clock, flags or child again, which is what makes an early return harmless.
    m_changed.wait_for(lock, seconds(secondsToSleep));
}

std::chrono::steady_clock::time_point CoreSupervisor::deadlineAfter(double secondsFromNow) const
{
    return m_clock.steadyNow() + seconds(secondsFromNow);
}

// With the defaults this is 100 ms and 50 pauses, about 5 seconds in all. Fractions of a
// millisecond are cut off.
PosixChild::GroupProbe CoreSupervisor::groupProbe() const
{
    return {std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::duration<double>(std::max(0.0, m_timing.groupProbeSeconds))),
            m_timing.groupProbeSleeps};
}

// Each pass of the outer loop is one lifetime of the core: launch with retries, watch, then reap
// or stop. A crash or a restart begins the next pass, and every other ending calls finishLoop()
// exactly once.
void CoreSupervisor::runLoop()
{
    for (;;) {
        // A launch that begins with "starting": first start, after a death, after a restart.
        emitEvent(Event::starting());
        {
            std::lock_guard lock(m_lock);
            m_state = State::Starting;
            m_attemptsThisLifetime = 0;
        }
        auto launched = launchOnce();

        while (!launched) {
            const LaunchError error = launched.error();
            int attempts;
            {
                std::lock_guard lock(m_lock);
                attempts = ++m_attemptsThisLifetime;
                m_lastError = error.message();
            }
            emitEvent(Event::launchFailed(error.message(), error.kind == LaunchError::Kind::Fatal));
            if (error.kind == LaunchError::Kind::Fatal) {
                // Nothing will change by waiting: end the loop so that a later start can try again.
                setState(State::Stopped);
                finishLoop();
                return;
            }
            if (attempts >= m_timing.maxLaunchAttempts) {
                // The core's own last error line is preferred; the counted sentence is used only
                // when the kept text has no line.
                const QString detail =
                    stderrDetail(stderrTail())
                        .value_or(QStringLiteral("Core failed to start %1\u00d7.").arg(m_timing.maxLaunchAttempts));
                {
                    std::lock_guard lock(m_lock);
                    m_lastError = detail;
                    m_state = State::RestartExhausted;
                }
                emitEvent(Event::exhausted(detail));
                finishLoop();
                return;
            }
            // The pause grows with the failure count: by default 2 seconds after the first failure
            // and 4 after the second, while the third exhausts the supervisor without a pause.
            const auto deadline = deadlineAfter(m_timing.backoffBaseSeconds * attempts);
            for (;;) {
                if (stopRequested()) {
                    setState(State::Stopped);
                    emitEvent(Event::stopped());
                    finishLoop();
                    return;
                }
                const auto now = m_clock.steadyNow();
                if (now >= deadline)
                    break;
                sleepFor(std::min(std::chrono::duration<double>(deadline - now).count(), m_timing.tickSeconds));
            }
            launched = launchOnce();
        }

        RunningChild running = std::move(*launched);
        {
            // Connection and state change together before the event goes out, so a handler of
            // Ready finds both in place.
            std::lock_guard lock(m_lock);
            m_connection = running.connection;
            m_state = State::Ready;
            m_lastError.reset();
        }
        emitEvent(Event::ready(*running.connection));
        // Taken after the handshake and the Ready handler, so launch time does not count towards a
        // stable run.
        const auto startedAt = m_clock.steadyNow();

        bool exited = false;
        for (;;) {
            {
                std::lock_guard lock(m_lock);
                // Requests are looked at before the child, so a core that dies just as a stop is
                // requested is handled as a stop, without a Crashed event or an unstable run. A
                // request made during the launch is also met here, on the first pass.
                if (m_stopRequested || m_restartRequested)
                    break;
            }
            if (running.child->pollExit()) {
                exited = true;
                break;
            }
            sleepFor(m_timing.crashPollSeconds);
        }

        if (exited) {
            const bool exhausted = reapExitedChild(running, startedAt);
            running.release();
            if (exhausted) {
                finishLoop();
                return;
            }
            continue;
        }

        bool restart;
        {
            std::lock_guard lock(m_lock);
            // Callers lose the connection as soon as the stop begins; stopChild() uses the copy in
            // running.
            m_connection.reset();
            m_state = State::Stopping;
            restart = m_restartRequested;
            m_restartRequested = false;
        }
        stopChild(running);
        setState(State::Stopped);
        // Also sent for a restart, where Starting follows it.
        emitEvent(Event::stopped());
        running.release();
        if (!restart) {
            finishLoop();
            return;
        }
    }
}

bool CoreSupervisor::reapExitedChild(RunningChild &running, std::chrono::steady_clock::time_point startedAt)
{
    // The group may still hold processes the core started.
    running.child->signalGroup(SIGKILL);
    // The group must be gone before the pipes are waited for, since a pipe reaches its end only
    // when the last writer has closed it.
    running.child->waitGroupGone(groupProbe());
    waitForPipes(running);
    const QString tail = running.stderrDrain->ringText();

    const double ran = std::chrono::duration<double>(m_clock.steadyNow() - startedAt).count();
    std::unique_lock lock(m_lock);
    m_stderrTail = tail;
    m_connection.reset();
    // With the defaults, runs of 4, 12, 3, 5 and 2 seconds give counts of 1, 0, 1, 2 and 3, and
    // the last one exhausts. A run of exactly 10 seconds is stable. Stops on request do not come
    // through here and leave the count alone.
    if (ran < m_timing.stableRunSeconds) {
        if (++m_unstableRuns >= m_timing.maxUnstableRuns) {
            const QString message = QStringLiteral("The core kept dying immediately after start (%1 consecutive "
                                                   "short runs). Fix the reported error and press Restart.")
                                        .arg(m_timing.maxUnstableRuns);
            m_lastError = message;
            m_state = State::RestartExhausted;
            lock.unlock();
            emitEvent(Event::exhausted(message));
            return true;
        }
    } else {
        m_unstableRuns = 0;
    }
    lock.unlock();
    emitEvent(Event::crashed(stderrDetail(tail)));
    return false;
}

void CoreSupervisor::stopChild(RunningChild &running)
{
    if (running.connection)
        requestCoreShutdown(*running.connection);

    // Counted from the end of the shutdown request, so a slow reply does not shorten the grace
    // period.
    const auto deadline = deadlineAfter(m_timing.shutdownGraceSeconds);
    while (m_clock.steadyNow() < deadline) {
        if (running.child->pollExit())
            break;
        sleepFor(m_timing.tickSeconds);
    }

    // Done even when the core left by itself, as its group may still hold other processes. A
    // failure is only recorded in the last error; the stop still completes.
    if (!running.child->killGroupAndWait(groupProbe()))
        setLastError(QStringLiteral("core process group did not terminate"));
    waitForPipes(running);
    const QString tail = running.stderrDrain->ringText();
    std::lock_guard lock(m_lock);
    m_stderrTail = tail;
}

void CoreSupervisor::waitForPipes(RunningChild &running)
{
    // A process that left the group can hold a pipe open for ever: wait a bounded time, then go on; the
    // caller's release closes our read ends.
    const auto deadline = deadlineAfter(m_timing.pipeDrainSeconds);
    // Both joins share one deadline: if standard output takes 2 of the 3 seconds, standard error
    // gets the remaining one, and never less than zero.
    for (FDDrain *drain : {running.stdoutDrain.get(), running.stderrDrain.get()}) {
        const auto left = std::max(deadline - m_clock.steadyNow(), std::chrono::steady_clock::duration::zero());
        drain->join(std::chrono::duration_cast<std::chrono::milliseconds>(left));
    }
}

void CoreSupervisor::requestCoreShutdown(const Connection &connection)
{
    ShutdownRequest request;
    {
        std::lock_guard lock(m_lock);
        // Copied so that the call, which can last seconds, runs without the lock.
        request = m_shutdownRequest;
    }
    if (!request)
        return;
    // An exception leaving the loop's thread would terminate the process.
    try {
        request(connection.token, connection.port, m_timing.checkpointTimeoutSeconds);
    } catch (...) {
        // The reply and every failure are ignored; the stop goes on.
    }
}

} // namespace quorvanta
