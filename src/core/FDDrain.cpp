/*
 * Runs a reader thread that waits in poll on the pipe and on an eventfd and hands what it reads to
 * ingest(), which files it under m_lock into the ring and the line queue. Callers take from both
 * under the same lock, and markEOF() wakes those waiting in join(). stop() writes to the eventfd
 * to end the thread; the destructor does this before closing the eventfd, which the thread still
 * polls.
 */
#include "core/FDDrain.h"

#include <algorithm>
#include <cerrno>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace quorvanta {

FDDrain::FDDrain(int fd)
    : m_fd(fd)
    , m_wakeFD(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    m_reader = std::thread([this] { readLoop(); });
}

FDDrain::~FDDrain()
{
    stop();
    if (m_wakeFD >= 0)
        ::close(m_wakeFD);
}

void FDDrain::stop()
{
    // A second call finds no joinable thread and does nothing, so the destructor may follow an
    // explicit stop().
    if (!m_reader.joinable())
        return;
    if (m_wakeFD >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_wakeFD, &one, sizeof one);
    }
    if (m_reader.get_id() != std::this_thread::get_id())
        m_reader.join();
    else
        m_reader.detach();
}

void FDDrain::readLoop()
{
    char buffer[65536];
    for (;;) {
        pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_wakeFD, POLLIN, 0}};
        const int ready = ::poll(fds, m_wakeFD >= 0 ? 2 : 1, -1);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            markEOF();
            return;
        }
        // Checked before the pipe, so unread bytes stay there. markEOF() is not called, so a stop
        // alone leaves eofReached() false.
        if (m_wakeFD >= 0 && (fds[1].revents & POLLIN))
            return; // stopped by the owner
        if (fds[0].revents == 0)
            continue;
        // A hang-up also leads here, so bytes left in the pipe are taken before read returns 0.
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n > 0) {
            ingest(buffer, n);
            continue;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        markEOF(); // end of file, or a read error that ends the stream all the same
        return;
    }
}

void FDDrain::ingest(const char *data, qsizetype size)
{
    bool queued = false;
    {
        std::lock_guard lock(m_lock);
        m_ring.append(data, size);
        if (m_ring.size() > ringCapacity)
            m_ring.remove(0, m_ring.size() - ringCapacity);

        m_carry.append(data, size);
        qsizetype start = 0;
        // A carry of "ab" plus "c\nde\nf" queues abc and de and leaves f for the next read.
        // Decoding whole lines keeps a character split across two reads intact.
        for (qsizetype feed = m_carry.indexOf('\n'); feed >= 0; feed = m_carry.indexOf('\n', start)) {
            const qsizetype length = std::min(feed - start, carryCapacity);
            m_pendingLines.push_back(QString::fromUtf8(m_carry.constData() + feed - length, length));
            start = feed + 1;
            queued = true;
        }
        m_carry.remove(0, start);
        if (m_carry.size() > carryCapacity)
            m_carry.remove(0, m_carry.size() - carryCapacity);
        while (qsizetype(m_pendingLines.size()) > lineCapacity)
            m_pendingLines.pop_front();
    }
    if (queued)
        m_signal.notify_all();
}

void FDDrain::markEOF()
{
    {
        std::lock_guard lock(m_lock);
        m_eofReached = true;
    }
    m_signal.notify_all();
}

std::optional<QString> FDDrain::popLine()
{
    std::lock_guard lock(m_lock);
    if (m_pendingLines.empty())
        return std::nullopt;
    QString line = std::move(m_pendingLines.front());
    m_pendingLines.pop_front();
    return line;
}

QString FDDrain::ringText() const
{
    std::lock_guard lock(m_lock);
    return QString::fromUtf8(m_ring);
}

bool FDDrain::eofReached() const
{
    std::lock_guard lock(m_lock);
    return m_eofReached;
}

bool FDDrain::join(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_lock);
    // The predicate ignores wake-ups for queued lines, and an end already reached returns at once.
    return m_signal.wait_for(lock, timeout, [this] { return m_eofReached; });
}

} // namespace quorvanta
