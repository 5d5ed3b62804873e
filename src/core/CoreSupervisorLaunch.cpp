// One launch attempt of the core: the spawn specification, the spawn, the drains and the handshake.
#include "core/CoreLocations.h"
#include "core/CoreSupervisor.h"
#include "core/Handshake.h"

#include <QDir>
#include <QFileInfo>

namespace quorvanta {

CoreSupervisor::LaunchError CoreSupervisor::LaunchError::pythonNotFound()
{
    // Fatal makes runLoop() end at the first failure, without the pauses and retries that a
    // Retryable error gets.
    return {Kind::Fatal,
            QStringLiteral("A compatible Python runtime was not found. Reinstall Quorvanta or install Python 3.12.")};
}

CoreSupervisor::LaunchError CoreSupervisor::LaunchError::repoUnusable(const QString &message)
{
    return {Kind::Fatal, message};
}

CoreSupervisor::LaunchError CoreSupervisor::LaunchError::dataDirectoryFailed(const QString &reason)
{
    return {Kind::Fatal, QStringLiteral("Could not create Quorvanta data directory: ") + reason};
}

CoreSupervisor::LaunchError CoreSupervisor::LaunchError::spawnFailed(const PosixChild::SpawnFailure &failure)
{
    return {Kind::Retryable, QStringLiteral("Could not launch core: ") + failure.message()};
}

CoreSupervisor::LaunchError CoreSupervisor::LaunchError::handshakeTimedOut(double watchdogSeconds)
{
    // The cast drops the fraction, so a watchdog of 2.5 seconds is reported as 2s.
    return {Kind::Retryable, QStringLiteral("Core started but did not complete its handshake within %1s.")
                                 .arg(static_cast<qint64>(watchdogSeconds))};
}

CoreSupervisor::LaunchError CoreSupervisor::LaunchError::exitedBeforeHandshake()
{
    return {Kind::Retryable, QStringLiteral("Core exited before completing its handshake.")};
}

CoreSupervisor::LaunchError CoreSupervisor::LaunchError::handshakeIncomplete()
{
    return {Kind::Retryable, QStringLiteral("Core handshake was incomplete at QUORVANTA_READY.")};
}

// Takes the wide number as announced, so 70000 is shown as such and not as the 4464 it would
// become in 16 bits.
CoreSupervisor::LaunchError CoreSupervisor::LaunchError::portOutOfRange(qint64 port)
{
    return {Kind::Retryable, QStringLiteral("Core announced port %1, which is not between %2 and %3.")
                                 .arg(port)
                                 .arg(CorePort::lowest)
                                 .arg(CorePort::highest)};
}

// As the default spawn target this runs anew for each launch attempt, so the folder named by
// QUORVANTA_REPO and the interpreter are checked on disk every time, although the located paths
// are worked out only once.
std::expected<CoreSupervisor::SpawnSpec, CoreSupervisor::LaunchError>
CoreSupervisor::makeSpawnSpec(const QString &launchID)
{
    // A QUORVANTA_REPO that names no core is said as such: its missing interpreter is not the cause.
    if (const auto problem = repoProblem())
        return std::unexpected(LaunchError::repoUnusable(*problem));
    // The interpreter is checked before the data directory is worked out, so a missing one touches nothing.
    const QString python = pythonExecutable();
    if (!QFileInfo::exists(python))
        return std::unexpected(LaunchError::pythonNotFound());
    return makeSpawnSpec(launchID, runtimeRoot(), dataDir(), python, QProcessEnvironment::systemEnvironment());
}

std::expected<CoreSupervisor::SpawnSpec, CoreSupervisor::LaunchError>
CoreSupervisor::makeSpawnSpec(const QString &launchID, const QString &root, const QString &dataDirectory,
                              const QString &python, const QProcessEnvironment &applicationEnvironment)
{
    // Checked here as well because this overload can be called directly, and before the directory
    // is created so that a failure leaves nothing behind.
    if (!QFileInfo::exists(python))
        return std::unexpected(LaunchError::pythonNotFound());
    // Mode 0700 keeps new folders private to the user; a folder that already exists keeps its
    // permissions.
    if (auto made = CoreLocations::makeDirectories(dataDirectory, 0700); !made)
        return std::unexpected(LaunchError::dataDirectoryFailed(made.error()));

    SpawnSpec spec;
    // The child's environment starts empty and takes over just these two, and only when set. Any
    // other variable the core should see, such as a PYTHONPATH of the user, has to be added
    // explicitly.
    for (const QString &name : {QStringLiteral("PATH"), QStringLiteral("HOME")}) {
        if (applicationEnvironment.contains(name))
            spec.environment.insert(name, applicationEnvironment.value(name));
    }
    spec.environment.insert(QStringLiteral("QUORVANTA_DATA_DIR"), dataDirectory);
    // Keeps Python from writing .pyc files into the runtime tree.
    spec.environment.insert(QStringLiteral("PYTHONDONTWRITEBYTECODE"), QStringLiteral("1"));
    const QString sitePackages = QDir(root).filePath(QStringLiteral("site-packages"));
    if (QFileInfo::exists(sitePackages)) {
        // The root comes first, so its modules win over equal names in site-packages: a root of
        // /opt/q gives /opt/q:/opt/q/site-packages. PYTHONNOUSERSITE then keeps the user's own
        // installed packages off the path.
        spec.environment.insert(QStringLiteral("PYTHONPATH"), root + QLatin1Char(':') + sitePackages);
        spec.environment.insert(QStringLiteral("PYTHONNOUSERSITE"), QStringLiteral("1"));
    }
    spec.executable = python;
    spec.arguments = {QStringLiteral("-m"), QStringLiteral("quorvanta"), QStringLiteral("--launch-id"), launchID};
    // With -m, Python puts the working directory on its module path, so the package is found in
    // the root even when there is no site-packages folder.
    spec.workingDirectory = root;
    return spec;
}

// On success the result owns a live child whose two drains go on reading. On failure after the
// spawn, the child has been killed and its last output kept before the error is returned.
std::expected<CoreSupervisor::RunningChild, CoreSupervisor::LaunchError> CoreSupervisor::launchOnce()
{
    std::expected<SpawnSpec, LaunchError> spec = std::unexpected(LaunchError::pythonNotFound());
    try {
        spec = m_spawnTarget();
    } catch (...) {
        // An exception must not escape into the loop's thread. It is turned into a fatal error, so
        // the loop ends instead of retrying.
        spec = std::unexpected(LaunchError::pythonNotFound());
    }
    if (!spec)
        return std::unexpected(spec.error());

    auto spawned = PosixChild::spawn(spec->executable, spec->arguments, spec->workingDirectory, spec->environment);
    if (!spawned)
        return std::unexpected(LaunchError::spawnFailed(spawned.error()));

    RunningChild running;
    running.child = std::move(*spawned);
    running.stdoutDrain = std::make_shared<FDDrain>(running.child->stdoutFD());
    running.stderrDrain = std::make_shared<FDDrain>(running.child->stderrFD());
    {
        std::lock_guard lock(m_lock);
        // Published before the handshake, so currentStderrText() shows the core's output while it
        // is still starting.
        m_currentStderrDrain = running.stderrDrain;
    }

    auto handshake = awaitHandshake(*running.child, *running.stdoutDrain);
    if (handshake) {
        const QString tail = running.stderrDrain->ringText();
        {
            std::lock_guard lock(m_lock);
            m_stderrTail = tail;
        }
        // The handshake result carries only token and port; the identifier is the supervisor's
        // own.
        running.connection = Connection{handshake->token, handshake->port, m_launchID};
        return running;
    }

    // After a timeout or a bad handshake the core may still be running. The result is not used,
    // because the handshake error is the one to report.
    running.child->killGroupAndWait(groupProbe());
    // Comes before the text is read, so that the final lines, often the actual cause, reach
    // m_stderrTail, from which runLoop() takes the message when attempts run out.
    waitForPipes(running);
    const QString tail = running.stderrDrain->ringText();
    {
        std::lock_guard lock(m_lock);
        m_stderrTail = tail;
    }
    running.release();
    return std::unexpected(handshake.error());
}

std::expected<CoreSupervisor::HandshakeResult, CoreSupervisor::LaunchError>
CoreSupervisor::awaitHandshake(PosixChild &child, FDDrain &stdoutDrain)
{
    // One deadline covers the whole handshake, so lines that keep arriving do not extend it.
    const auto deadline = deadlineAfter(m_timing.handshakeWatchdogSeconds);
    quorvanta::Handshake handshake;

    // Reads every queued line; a result once the ready line came.
    const auto readQueued = [&]() -> std::optional<std::expected<HandshakeResult, LaunchError>> {
        // The break for Pending leaves only the switch, so reading goes on until the queue is
        // empty or a final outcome appears.
        while (const auto line = stdoutDrain.popLine()) {
            switch (handshake.feed(*line)) {
            case quorvanta::Handshake::Outcome::Pending:
                break;
            case quorvanta::Handshake::Outcome::Ready:
                // Both dereferences rely on Ready being reported only when the token is present
                // and the port is in range.
                return HandshakeResult{*handshake.token, *handshake.corePort()};
            case quorvanta::Handshake::Outcome::Incomplete:
                return std::unexpected(LaunchError::handshakeIncomplete());
            case quorvanta::Handshake::Outcome::PortOutOfRange:
                return std::unexpected(LaunchError::portOutOfRange(*handshake.port));
            }
        }
        return std::nullopt;
    };

    for (;;) {
        // Tested before the queue, so a ready line that is first seen after the deadline still
        // counts as a timeout.
        if (m_clock.steadyNow() >= deadline)
            return std::unexpected(LaunchError::handshakeTimedOut(m_timing.handshakeWatchdogSeconds));
        if (auto result = readQueued())
            return *result;
        if (child.pollExit()) {
            // What the core wrote just before it ended may still be in the pipe: read to the end (bounded by
            // the pipe wait, as a process the core left behind may hold the pipe open) before judging.
            stdoutDrain.join(std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::duration<double>(std::max(0.0, m_timing.pipeDrainSeconds))));
            // A core that printed a full handshake and then exited counts as launched; runLoop()
            // finds the exit when it polls the child and treats it as a short run.
            if (auto result = readQueued())
                return *result;
            return std::unexpected(LaunchError::exitedBeforeHandshake());
        }
        // A stop or restart request ends this sleep early but not the handshake; runLoop() acts on
        // it once the attempt is over.
        sleepFor(m_timing.tickSeconds);
    }
}

} // namespace quorvanta
