#pragma once

#include <QObject>

#include <memory>

namespace quorvanta {

class CancelSignal : public QObject
{
    Q_OBJECT
public:
    bool isCancelled() const { return m_cancelled; }
    void cancel()
    {
        if (m_cancelled)
            return;
        m_cancelled = true;
        Q_EMIT cancelled();
    }

Q_SIGNALS:
    void cancelled();

private:
    bool m_cancelled = false;
};

// What a caller hands to the client so that it can call off the requests in flight (signing out, closing a
// sheet). A default token never fires. Main thread only.
class CancelToken
{
public:
    CancelToken() = default;

    bool isCancelled() const { return m_signal && m_signal->isCancelled(); }
    CancelSignal *signal() const { return m_signal.get(); }
    explicit operator bool() const { return m_signal != nullptr; }

private:
    friend class CancelSource;
    explicit CancelToken(std::shared_ptr<CancelSignal> signal) : m_signal(std::move(signal)) {}

    std::shared_ptr<CancelSignal> m_signal;
};

class CancelSource
{
public:
    CancelSource() : m_signal(std::make_shared<CancelSignal>()) {}

    CancelToken token() const { return CancelToken(m_signal); }
    // Calls off every request made with this source's token, now and later.
    void cancel() { m_signal->cancel(); }
    bool isCancelled() const { return m_signal->isCancelled(); }

private:
    std::shared_ptr<CancelSignal> m_signal;
};

} // namespace quorvanta
