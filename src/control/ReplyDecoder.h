#pragma once

// Large replies are decoded away from the main thread, on one long-lived decoder thread shared by every call:
// a big chart, news gather or research list never holds up input, and no thread is started per reply.

#include <QByteArray>
#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <utility>

namespace quorvanta {

// Replies above this size are decoded on the decoder thread.
inline constexpr qsizetype offThreadDecodeBytes = 64 * 1024;

namespace ReplyDecoder {

// The pool of the one decoder thread; the thread stays alive between replies.
QThreadPool &pool();

// An empty buffer with room for a reply of exactly `length` bytes, so that it is never grown (growing it once full
// would take room for about twice the body). The length is the peer's Content-Length, which the reply reader has
// held to its bound before it asks; no more than that bound is set aside whatever is asked. Room set aside and not
// yet written is address space, not memory: a reply that announces more than it sends costs what it sent.
QByteArray receiveBuffer(qsizetype length);

// Runs `decode(body)` on the decoder thread when the body is large, at once otherwise; resumes on the caller's
// thread with the result.
template<class Decode>
auto run(QByteArray body, Decode decode) -> QCoro::Task<decltype(decode(body))>
{
    if (body.size() <= offThreadDecodeBytes)
        co_return decode(body);
    QFuture<decltype(decode(body))> future =
        QtConcurrent::run(&pool(), [body = std::move(body), decode = std::move(decode)]() mutable {
            return decode(std::as_const(body));
        });
    co_return co_await future;
}

} // namespace ReplyDecoder

} // namespace quorvanta
