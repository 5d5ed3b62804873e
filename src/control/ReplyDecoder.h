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

// Runs `decode(body)` on the decoder thread when the body is large, at once otherwise; resumes on the caller's
// thread with the result.
template<class Decode>
auto run(QByteArray body, Decode decode) -> QCoro::Task<decltype(decode(body))>
{
    if (body.size() <= offThreadDecodeBytes)
        co_return decode(body);
    QFuture<decltype(decode(body))> future =
        QtConcurrent::run(&pool(), [body = std::move(body), decode = std::move(decode)] { return decode(body); });
    auto result = co_await future;
    HeapTrim::soon(); // the large body and its parse are freed: their pages go back once things are quiet
    co_return result;
}

} // namespace ReplyDecoder

} // namespace quorvanta
