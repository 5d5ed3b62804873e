#pragma once

// Large replies are decoded away from the main thread, on one long-lived decoder thread shared by every call:
// a big chart, news gather or research list never holds up input, and no thread is started per reply.

#include "platform/HeapTrim.h"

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

// A large reply is received into a buffer whose pages are already mapped: the body of the last large reply,
// handed back once it was decoded, serves the next one of no greater size. A reply polled every second then
// costs a copy, not thousands of fresh pages, on the main thread. The spare buffer is let go at the next heap
// trim (the polling has paused).
// An empty buffer with room for `length` bytes: the spare one when it is large enough, else a new one. The length
// comes from the peer's Content-Length, so no more than presizeLimitBytes is set aside before the bytes come:
// a reply that announces gigabytes and sends a few gets an ordinary buffer that grows as they arrive.
inline constexpr qsizetype presizeLimitBytes = qsizetype(64) * 1024 * 1024;
QByteArray receiveBuffer(qsizetype length);
// Keeps `body` as the spare buffer when its room is large and it is not shared; callable from any thread.
void recycle(QByteArray &&body);

// Runs `decode(body)` on the decoder thread when the body is large, at once otherwise; resumes on the caller's
// thread with the result.
template<class Decode>
auto run(QByteArray body, Decode decode) -> QCoro::Task<decltype(decode(body))>
{
    if (body.size() <= offThreadDecodeBytes)
        co_return decode(body);
    QFuture<decltype(decode(body))> future =
        QtConcurrent::run(&pool(), [body = std::move(body), decode = std::move(decode)]() mutable {
            auto result = decode(std::as_const(body));
            recycle(std::move(body));
            return result;
        });
    auto result = co_await future;
    HeapTrim::soon(); // the large body and its parse are freed: their pages go back once things are quiet
    co_return result;
}

} // namespace ReplyDecoder

} // namespace quorvanta
