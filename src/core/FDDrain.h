#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

namespace quorvanta {

// Empties one pipe on a reader thread of its own: keeps the newest bytes in a ring, splits complete lines into a
// bounded queue and lets callers wait for end of file. It never closes the descriptor; its owner does, after
// stop() (or destruction) has ended the reader.
class FDDrain
{
public:
    static constexpr qsizetype ringCapacity = 32768;
    static constexpr qsizetype lineCapacity = 256;
    // A line longer than this keeps only its newest bytes, so a writer without line feeds cannot grow memory.
    static constexpr qsizetype carryCapacity = 65536;

    explicit FDDrain(int fd);
    ~FDDrain();
    FDDrain(const FDDrain &) = delete;
    FDDrain &operator=(const FDDrain &) = delete;

    // The oldest complete line not yet taken (without its line feed), or nothing.
    std::optional<QString> popLine();
    // The ring as UTF-8 text, invalid sequences read as U+FFFD.
    QString ringText() const;
    bool eofReached() const;
    // Waits for end of file; false when the time ran out first.
    bool join(std::chrono::milliseconds timeout);
    // Ends the reader thread (at once when it is blocked on a silent pipe) and waits for it. Afterwards the
    // descriptor may be closed; what was read stays readable.
    void stop();

private:
    void readLoop();
    void ingest(const char *data, qsizetype size);
    void markEOF();

    const int m_fd;
    int m_wakeFD = -1; // an eventfd that ends the reader

    mutable std::mutex m_lock;
    std::condition_variable m_signal; // lines queued, end of file
    QByteArray m_ring;
    std::deque<QString> m_pendingLines;
    QByteArray m_carry;
    bool m_eofReached = false;

    std::thread m_reader;
};

} // namespace quorvanta
