#include "core/PosixChild.h"

#include <cerrno>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// posix_spawn_file_actions_addclosefrom_np arrived in glibc 2.34.
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
#define QUORVANTA_SPAWN_CLOSEFROM 1
#endif

namespace quorvanta {

namespace {

void closeQuietly(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

#ifndef QUORVANTA_SPAWN_CLOSEFROM
// Without closefrom in the spawn actions: one close action per descriptor above 2 open right now. The spawn
// ignores a close that fails because the descriptor was closed in the meantime.
void addCloseActionsForOpenDescriptors(posix_spawn_file_actions_t *actions)
{
    DIR *dir = ::opendir("/proc/self/fd");
    if (!dir) {
        for (int fd = 3; fd < 1024; ++fd)
            posix_spawn_file_actions_addclose(actions, fd);
        return;
    }
    const int own = ::dirfd(dir);
    while (dirent *entry = ::readdir(dir)) {
        char *end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end != entry->d_name && *end == '\0' && fd > 2 && fd != own)
            posix_spawn_file_actions_addclose(actions, static_cast<int>(fd));
    }
    ::closedir(dir);
}
#endif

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

    const QByteArray path = executable.toLocal8Bit();
    QByteArray directory;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, devNull, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, err[0]);
#ifdef QUORVANTA_SPAWN_CLOSEFROM
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
#else
    addCloseActionsForOpenDescriptors(&actions);
#endif
    if (workingDirectory) {
        directory = workingDirectory->toLocal8Bit();
        posix_spawn_file_actions_addchdir_np(&actions, directory.constData());
    }

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);

    std::vector<std::string> argumentStrings;
    argumentStrings.push_back(path.toStdString());
    for (const QString &argument : arguments)
        argumentStrings.push_back(argument.toStdString());
    std::vector<std::string> environmentStrings;
    for (auto it = environment.cbegin(); it != environment.cend(); ++it)
        environmentStrings.push_back((it.key() + QLatin1Char('=') + it.value()).toStdString());

    std::vector<char *> argv;
    for (std::string &s : argumentStrings)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    std::vector<char *> envp;
    for (std::string &s : environmentStrings)
        envp.push_back(s.data());
    envp.push_back(nullptr);

    pid_t pid = -1;
    const int result = ::posix_spawnp(&pid, path.constData(), &actions, &attributes, argv.data(), envp.data());

    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    closeQuietly(devNull);
    closeQuietly(out[1]);
    closeQuietly(err[1]);

    if (result != 0) {
        closeQuietly(out[0]);
        closeQuietly(err[0]);
        return std::unexpected(SpawnFailure{SpawnFailure::Kind::Spawn, result, executable});
    }
    return std::unique_ptr<PosixChild>(new PosixChild(pid, out[0], err[0]));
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
