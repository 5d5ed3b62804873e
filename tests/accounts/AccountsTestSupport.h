#pragma once
// Helpers shared by the account tests: waiting for coroutines, a scripted browser, a raw loopback client
// and the demo account server as a child process.

#include "accounts/SessionVault.h"
#include "platform/UrlOpener.h"
#include "support/QtPrinters.h"
#include "support/RecordingOpener.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QTcpSocket>
#include <QTest>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <optional>


namespace quorvanta::testing {

using namespace std::chrono_literals;

// Runs the event loop until the task ends (or the limit passes) and gives its result.
template <typename T>
std::optional<T> awaitTask(QCoro::Task<T> task, std::chrono::milliseconds limit = 15s)
{
    auto out = std::make_shared<std::optional<T>>();
    auto continuation = task.then([out](T value) { out->emplace(std::move(value)); });
    (void)QTest::qWaitFor([&] { return out->has_value(); }, int(limit.count()));
    return *out;
}

inline bool awaitTask(QCoro::Task<> task, std::chrono::milliseconds limit = 15s)
{
    auto done = std::make_shared<bool>(false);
    auto continuation = task.then([done] { *done = true; });
    (void)QTest::qWaitFor([&] { return *done; }, int(limit.count()));
    return *done;
}

using test::RecordingOpener;

// A browser that follows the authorization URL, its redirect to the loopback listener included.
class FollowingBrowser
{
public:
    void attach(RecordingOpener &opener);
    QNetworkAccessManager network;
    QByteArray lastPage;
    int pagesLoaded = 0;
};

// One TCP connection to 127.0.0.1 driven without blocking the event loop.
class RawClient
{
public:
    explicit RawClient(quint16 port);
    bool connected(std::chrono::milliseconds limit = 3s);
    void send(const QByteArray &bytes);
    // Waits until the peer closes the connection; false when it is still open after the limit.
    bool closedByPeer(std::chrono::milliseconds limit = 3s);
    QByteArray received;

private:
    QTcpSocket m_socket;
    bool m_closed = false;
};

// Sends one request and returns everything the listener answered before closing.
QByteArray roundTrip(quint16 port, const QByteArray &request);

// The demo account server (tests/fake_core/account_server.py) as a real child process.
class DemoAccountServer
{
public:
    explicit DemoAccountServer(const QStringList &extraArgs = {});
    ~DemoAccountServer();
    bool started() const { return m_port != 0; }
    QUrl base() const;
    quint16 port() const { return m_port; }
    // Scripts the next request to script["path"].
    void script(const QJsonObject &script);
    QJsonArray requests();
    // Requests received on one path, in order.
    QList<QJsonObject> requestsTo(const QString &path);

private:
    QProcess m_process;
    quint16 m_port = 0;
    QNetworkAccessManager m_network;
};

// A keyring that takes its time: a read takes the stored value at once, then waits until the test lets it
// return, the way a locked keyring waits on the desktop's unlock prompt. Writes and removals pass straight
// through, unless holdWrites is set: then they wait the same way, after taking effect. holdReads off lets
// reads pass. Going, it releases its calls and waits until none is inside (the keyring's thread does not wait
// for them when their owner goes).
class HeldVault final : public SessionVault
{
public:
    explicit HeldVault(SessionVault &inner) : m_inner(inner) {}
    ~HeldVault() override
    {
        release();
        std::unique_lock lock(m_mutex);
        m_released.wait(lock, [this] { return m_inside == 0; });
    }
    HeldVault(const HeldVault &) = delete;
    HeldVault &operator=(const HeldVault &) = delete;

    std::expected<std::optional<QString>, VaultError> read(const QString &account) override
    {
        const Inside inside(*this);
        auto value = m_inner.read(account);
        if (!holdReads)
            return value;
        readThread = QThread::currentThread();
        reading = true;
        std::unique_lock lock(m_mutex);
        m_released.wait(lock, [this] { return m_open; });
        return value;
    }
    std::expected<void, VaultError> write(const QString &account, const QString &value) override
    {
        const Inside inside(*this);
        auto written = m_inner.write(account, value);
        holdWrite();
        return written;
    }
    std::expected<bool, VaultError> remove(const QString &account) override
    {
        const Inside inside(*this);
        auto removed = m_inner.remove(account);
        holdWrite();
        return removed;
    }

    void release()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_released.notify_all();
    }

    std::atomic<bool> reading = false;
    std::atomic<QThread *> readThread = nullptr;
    std::atomic<bool> holdReads = true;
    std::atomic<bool> holdWrites = false;
    std::atomic<bool> writing = false;
    std::atomic<QThread *> writeThread = nullptr;

private:
    // Counts a call while it is inside.
    struct Inside
    {
        explicit Inside(HeldVault &vault) : m_vault(vault)
        {
            const std::lock_guard lock(m_vault.m_mutex);
            ++m_vault.m_inside;
        }
        ~Inside()
        {
            {
                const std::lock_guard lock(m_vault.m_mutex);
                --m_vault.m_inside;
            }
            m_vault.m_released.notify_all();
        }
        HeldVault &m_vault;
    };

    void holdWrite()
    {
        if (!holdWrites)
            return;
        writeThread = QThread::currentThread();
        writing = true;
        // Bounded, so a write made on the test's own thread (which would never be released) fails the test
        // instead of hanging it.
        std::unique_lock lock(m_mutex);
        m_released.wait_for(lock, std::chrono::seconds(10), [this] { return m_open; });
    }

    SessionVault &m_inner;
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_open = false;
    int m_inside = 0;
};

} // namespace quorvanta::testing
