#include "core/PosixChild.h"

#include <cerrno>
#include <cstdlib>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quorvanta {

namespace {

void closeQuietly(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

// What the child does between fork and exec, all of it made ready before the fork.
struct LaunchPlan
{
    std::vector<std::string> candidates; // the paths tried in turn, as a PATH search would
    std::string directory;
    bool hasDirectory = false;
    std::vector<std::string> argumentStrings;
    std::vector<std::string> environmentStrings;
    std::vector<char *> argv;
    std::vector<char *> envp;
    int stdinFD = -1;
    int stdoutFD = -1;
    int stderrFD = -1;
};

struct LaunchResult
{
    pid_t pid = -1;
    int errorNumber = 0; // why no child runs the program, else 0
};

// The paths to try for a program: the path itself when it holds a slash, else each directory of this process's
// PATH (the system's default without one).
std::vector<std::string> executableCandidates(const QByteArray &path)
{
    if (path.contains('/'))
        return {path.toStdString()};
    if (path.isEmpty())
        return {};
    const char *search = std::getenv("PATH");
    const QByteArray directories = search ? QByteArray(search) : QByteArrayLiteral("/bin:/usr/bin");
    std::vector<std::string> candidates;
    for (const QByteArray &directory : directories.split(':'))
        candidates.push_back((directory.isEmpty() ? QByteArrayLiteral(".") : directory).toStdString() + '/'
                             + path.toStdString());
    return candidates;
}

[[noreturn]] void failChild(int reportFD, int errorNumber)
{
    ssize_t written;
    do {
        written = ::write(reportFD, &errorNumber, sizeof errorNumber);
    } while (written < 0 && errno == EINTR);
    ::_exit(127);
}

// Gives `fd` the number `target` for the program, without close-on-exec.
bool placeDescriptor(int fd, int target)
{
    if (fd == target)
        return ::fcntl(fd, F_SETFD, 0) == 0;
    return ::dup2(fd, target) == target;
}

void closeDescriptorsFrom(unsigned first, unsigned last, long limit)
{
    if (first > last)
        return;
#ifdef SYS_close_range
    if (::syscall(SYS_close_range, first, last, 0) == 0)
        return;
#endif
    for (long fd = first; fd <= static_cast<long>(last) && fd < limit; ++fd)
        ::close(static_cast<int>(fd));
}

// The child's side: only system calls from here to exec. Failures go to the parent as an errno on reportFD,
// which close-on-exec closes when the program starts.
[[noreturn]] void runChild(const LaunchPlan &plan, pid_t parent, int reportFD, long descriptorLimit)
{
    if (::setpgid(0, 0) != 0)
        failChild(reportFD, errno);
    // The program ends with this process, however this process ends; a parent already gone means no one
    // would stop it.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
        failChild(reportFD, errno);
    if (::getppid() != parent)
        ::_exit(127);
    if (!placeDescriptor(plan.stdinFD, 0) || !placeDescriptor(plan.stdoutFD, 1) || !placeDescriptor(plan.stderrFD, 2))
        failChild(reportFD, errno);
    closeDescriptorsFrom(3, static_cast<unsigned>(reportFD) - 1, descriptorLimit);
    closeDescriptorsFrom(static_cast<unsigned>(reportFD) + 1, ~0U, descriptorLimit);
    if (plan.hasDirectory && ::chdir(plan.directory.c_str()) != 0)
        failChild(reportFD, errno);
    // Handlers of this process do not run in the child; the program starts with no signal blocked.
    for (int signal = 1; signal < NSIG; ++signal) {
        struct sigaction action = {};
        if (::sigaction(signal, nullptr, &action) == 0 && action.sa_handler != SIG_IGN && action.sa_handler != SIG_DFL) {
            action = {};
            action.sa_handler = SIG_DFL;
            ::sigaction(signal, &action, nullptr);
        }
    }
    sigset_t none;
    sigemptyset(&none);
    ::pthread_sigmask(SIG_SETMASK, &none, nullptr);

    int failure = ENOENT;
    bool denied = false;
    for (const std::string &candidate : plan.candidates) {
        ::execve(candidate.c_str(), plan.argv.data(), plan.envp.data());
        failure = errno;
        if (failure == EACCES)
            denied = true;
        else if (failure != ENOENT && failure != ENOTDIR)
            break;
    }
    failChild(reportFD, denied && (failure == ENOENT || failure == ENOTDIR) ? EACCES : failure);
}

LaunchResult launch(const LaunchPlan &plan)
{
    int report[2] = {-1, -1};
    if (::pipe2(report, O_CLOEXEC) != 0)
        return {-1, errno};
    const long descriptorLimit = ::sysconf(_SC_OPEN_MAX) > 0 ? ::sysconf(_SC_OPEN_MAX) : 1024;
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        const int e = errno;
        closeQuietly(report[0]);
        closeQuietly(report[1]);
        return {-1, e};
    }
    if (pid == 0)
        runChild(plan, parent, report[1], descriptorLimit);
    closeQuietly(report[1]);
    int childError = 0;
    ssize_t got;
    do {
        got = ::read(report[0], &childError, sizeof childError);
    } while (got < 0 && errno == EINTR);
    closeQuietly(report[0]);
    if (got == static_cast<ssize_t>(sizeof childError)) {
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        return {-1, childError};
    }
    return {pid, 0};
}

// A child's exit is reported only while this process does not ignore child-exit signals. A launcher can hand the
// ignored disposition (or the no-zombie flag) down through exec; with it the system reaps every child by itself,
// waitpid never reports the exit, a core that crashes goes unnoticed and a stop waits out its whole grace period.
// The default is put back before each child is made; a handler someone installed stays, without the flag.
void keepChildExitsReported()
{
    struct sigaction current = {};
    if (::sigaction(SIGCHLD, nullptr, &current) != 0)
        return;
    const bool ignored = !(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_IGN;
    if (!ignored && !(current.sa_flags & SA_NOCLDWAIT))
        return;
    struct sigaction reported = current;
    if (ignored) {
        reported = {};
        reported.sa_handler = SIG_DFL;
        sigemptyset(&reported.sa_mask);
    }
    reported.sa_flags &= ~SA_NOCLDWAIT;
    ::sigaction(SIGCHLD, &reported, nullptr);
}

// The one thread that makes every child. It lives until this process ends (it is never joined), so the
// parent-death signal of a child fires only when the whole process is gone, never when the thread that asked
// for the child ends. It blocks every signal, so none of this process's handlers runs on it or in a child.
class Launcher
{
public:
    static Launcher &instance()
    {
        static Launcher *const one = new Launcher; // never destroyed: the thread waits on it until exit
        return *one;
    }

    LaunchResult run(const LaunchPlan &plan)
    {
        std::lock_guard oneAtATime(m_callers);
        std::unique_lock lock(m_lock);
        m_plan = &plan;
        m_finished = false;
        m_change.notify_all();
        m_change.wait(lock, [this] { return m_finished; });
        m_plan = nullptr;
        return m_result;
    }

private:
    Launcher()
    {
        std::thread(&Launcher::loop, this).detach();
    }

    void loop()
    {
        sigset_t all;
        sigfillset(&all);
        ::pthread_sigmask(SIG_BLOCK, &all, nullptr);
        std::unique_lock lock(m_lock);
        for (;;) {
            m_change.wait(lock, [this] { return m_plan != nullptr && !m_finished; });
            m_result = launch(*m_plan);
            m_finished = true;
            m_change.notify_all();
        }
    }

    std::mutex m_callers;
    std::mutex m_lock;
    std::condition_variable m_change;
    const LaunchPlan *m_plan = nullptr;
    bool m_finished = false;
    LaunchResult m_result;
};

} // namespace

ChildExit ChildExit::fromWaitStatus(int status)
{
    const int termination = status & 0x7f;
    if (termination == 0) {
        const int code = (status >> 8) & 0xff;
        return {code == 0, code, false};
    }
    if (termination == 0x7f) // stopped, not ended
        return {false, -1, false};
    return {false, -1, true};
}

QString PosixChild::SpawnFailure::message() const
{
    const QString number = QString::number(errorNumber);
    switch (kind) {
    case Kind::PipeCreation:
        return QStringLiteral("could not create pipes (errno %1)").arg(number);
    case Kind::Spawn:
        return QStringLiteral("spawn %1 failed (errno %2)").arg(executablePath, number);
    case Kind::DevNull:
        return QStringLiteral("could not open /dev/null (errno %1)").arg(number);
    }
    return {};
}

PosixChild::PosixChild(pid_t pid, int stdoutFD, int stderrFD)
    : m_pid(pid)
    , m_stdoutFD(stdoutFD)
    , m_stderrFD(stderrFD)
{
}

PosixChild::~PosixChild()
{
    closeQuietly(m_stdoutFD);
    closeQuietly(m_stderrFD);
}

std::expected<std::unique_ptr<PosixChild>, PosixChild::SpawnFailure>
PosixChild::spawn(const QString &executable, const QStringList &arguments,
                  const std::optional<QString> &workingDirectory, const QMap<QString, QString> &environment)
{
    // Everything the child needs is prepared here: between fork and exec it may only make system calls.
    LaunchPlan plan;
    const QByteArray path = executable.toLocal8Bit();
    plan.candidates = executableCandidates(path);
    if (workingDirectory) {
        plan.directory = workingDirectory->toLocal8Bit().toStdString();
        plan.hasDirectory = true;
    }
    plan.argumentStrings.push_back(path.toStdString());
    for (const QString &argument : arguments)
        plan.argumentStrings.push_back(argument.toStdString());
    for (auto it = environment.cbegin(); it != environment.cend(); ++it)
        plan.environmentStrings.push_back((it.key() + QLatin1Char('=') + it.value()).toStdString());
    for (std::string &s : plan.argumentStrings)
        plan.argv.push_back(s.data());
    plan.argv.push_back(nullptr);
    for (std::string &s : plan.environmentStrings)
        plan.envp.push_back(s.data());
    plan.envp.push_back(nullptr);

    int out[2] = {-1, -1};
    int err[2] = {-1, -1};
    if (::pipe2(out, O_CLOEXEC) != 0)
        return std::unexpected(SpawnFailure{SpawnFailure::Kind::PipeCreation, errno, {}});
    if (::pipe2(err, O_CLOEXEC) != 0) {
        const int e = errno;
        closeQuietly(out[0]);
        closeQuietly(out[1]);
        return std::unexpected(SpawnFailure{SpawnFailure::Kind::PipeCreation, e, {}});
    }
    const int devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (devNull < 0) {
        const int e = errno;
        for (int fd : {out[0], out[1], err[0], err[1]})
            closeQuietly(fd);
        return std::unexpected(SpawnFailure{SpawnFailure::Kind::DevNull, e, {}});
    }
    plan.stdinFD = devNull;
    plan.stdoutFD = out[1];
    plan.stderrFD = err[1];

    keepChildExitsReported();
    // The child is made by the launcher thread, which lives as long as this process: the parent-death signal
    // set in the child follows the thread that made it, so the child of a thread that ends (a supervisor
    // loop) must not be the child of that thread.
    const LaunchResult launched = Launcher::instance().run(plan);

    closeQuietly(devNull);
    closeQuietly(out[1]);
    closeQuietly(err[1]);

    if (launched.errorNumber != 0) {
        closeQuietly(out[0]);
        closeQuietly(err[0]);
        return std::unexpected(SpawnFailure{SpawnFailure::Kind::Spawn, launched.errorNumber, executable});
    }
    return std::unique_ptr<PosixChild>(new PosixChild(launched.pid, out[0], err[0]));
}

void PosixChild::runReaper(int options)
{
    int status = 0;
    pid_t result;
    do {
        result = ::waitpid(m_pid, &status, options);
    } while (result < 0 && errno == EINTR);

    std::unique_lock lock(m_lock);
    if (result == m_pid && !m_exitState)
        m_exitState = ChildExit::fromWaitStatus(status);
    m_reaperStarted = false;
    lock.unlock();
    m_exitSignal.notify_all();
}

std::optional<ChildExit> PosixChild::pollExit()
{
    std::unique_lock lock(m_lock);
    if (m_exitState || m_reaperStarted)
        return m_exitState;
    m_reaperStarted = true;
    lock.unlock();
    runReaper(WNOHANG);
    lock.lock();
    return m_exitState;
}

ChildExit PosixChild::exitStatus()
{
    std::unique_lock lock(m_lock);
    m_exitSignal.wait(lock, [this] { return m_exitState || !m_reaperStarted; });
    if (m_exitState)
        return *m_exitState;
    m_reaperStarted = true;
    lock.unlock();
    runReaper(0);
    lock.lock();
    return m_exitState.value_or(ChildExit{false, -1, true});
}

void PosixChild::signalGroup(int signal) const
{
    ::kill(-m_pid, signal);
}

bool PosixChild::groupExists() const
{
    return !(::kill(-m_pid, 0) != 0 && errno == ESRCH);
}

bool PosixChild::killGroupAndWait(GroupProbe probe)
{
    signalGroup(SIGKILL);
    exitStatus();
    return waitGroupGone(probe);
}

bool PosixChild::waitGroupGone(GroupProbe probe)
{
    if (!groupExists())
        return true;
    for (int sleep = 0; sleep < probe.sleeps; ++sleep) {
        std::this_thread::sleep_for(probe.interval);
        if (!groupExists())
            return true;
    }
    return false;
}

} // namespace quorvanta
