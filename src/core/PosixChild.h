#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>

#include <sys/types.h>

namespace quorvanta {

// How a child process ended.
struct ChildExit
{
    bool exitedCleanly = false; // a normal exit with status 0
    int code = -1;              // the status of a normal exit, else -1
    bool signaled = false;      // a signal ended the process

    bool operator==(const ChildExit &) const = default;

    // Decodes a waitpid() status word.
    static ChildExit fromWaitStatus(int status);
};

// How long the probes for a vanished process group wait between tries, and how many times they sleep.
struct ProcessGroupProbe
{
    std::chrono::milliseconds interval{100};
    int sleeps = 50;
};

// One spawned program, leader of a process group of its own, with standard input on /dev/null and its standard
// output and standard error on two pipes whose read ends this object owns (closed when it is destroyed).
// Destroying it neither signals nor reaps the process.
class PosixChild
{
public:
    class SpawnFailure
    {
    public:
        enum class Kind { PipeCreation, Spawn, DevNull };
        Kind kind = Kind::Spawn;
        int errorNumber = 0;
        QString executablePath; // for Spawn

        QString message() const;
        bool operator==(const SpawnFailure &) const = default;
    };

    using GroupProbe = ProcessGroupProbe;

    ~PosixChild();
    PosixChild(const PosixChild &) = delete;
    PosixChild &operator=(const PosixChild &) = delete;

    // Spawns the executable (looked up on PATH when it holds no slash) with the arguments, in the working
    // directory when one is given, with exactly the given environment. No descriptor of this process other
    // than the three standard ones reaches the child. The child is killed (SIGKILL) when this process ends by
    // any means; a thread of this process that ends, the calling one too, takes no child with it. Child-exit
    // signals ignored by this process (as a launcher can leave them) are put back to their default first, so
    // that the child's exit is reported to this object and not reaped away by the system.
    static std::expected<std::unique_ptr<PosixChild>, SpawnFailure>
    spawn(const QString &executable, const QStringList &arguments, const std::optional<QString> &workingDirectory,
          const QMap<QString, QString> &environment);

    pid_t pid() const { return m_pid; }
    int stdoutFD() const { return m_stdoutFD; }
    int stderrFD() const { return m_stderrFD; }

    // The exit when the child has ended, else nothing; never blocks.
    std::optional<ChildExit> pollExit();
    // Blocks until the child has ended. When the exit cannot be learned, (false, -1, true).
    ChildExit exitStatus();
    // SIGKILL to the whole group, then waits for the child's exit and for the group to vanish.
    // False when the group still exists after the last probe.
    bool killGroupAndWait(GroupProbe probe = {});
    // Waits for the group to vanish, without a signal. False when it still exists after the last probe.
    bool waitGroupGone(GroupProbe probe = {});
    // Sends a signal to the whole group; the result is ignored.
    void signalGroup(int signal) const;

private:
    PosixChild(pid_t pid, int stdoutFD, int stderrFD);
    void runReaper(int options);
    bool groupExists() const;

    const pid_t m_pid;
    const int m_stdoutFD;
    const int m_stderrFD;

    std::mutex m_lock;
    std::condition_variable m_exitSignal;
    std::optional<ChildExit> m_exitState;
    bool m_reaperStarted = false; // a waitpid() call is in flight
};

} // namespace quorvanta
