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

// An empty buffer with room for a reply of at least `length` bytes, so that it is never grown (growing it once full
// would take room for about twice the body). The length is the peer's Content-Length, which the reply reader has
// held to its bound before it asks; no more than that bound is set aside whatever is asked. Room set aside and not
// yet written is address space, not memory: a reply that announces more than it sends costs what it sent.
// A large reply is read into the buffer of an earlier one that has been decoded (see recycle) when that has the
// room: a poll of a large read every half minute then reads into memory the process already has, instead of
// having the kernel map and clear tens of megabytes of fresh pages for each, and the allocator never sees a block
// of that size come and go. A new buffer for a large reply that could be kept has a sixty-fourth more room than
// the reply, so that the next reply of the same resource, a few bytes longer, still fits in it.
// What that buys, measured from outside the application (bench/bench_ui_wait.sh, a tour of every page at 5,000
// holdings, then the 100,000-point chart, whose 16.8 MB reply comes back for every range, its range changes and
// benchmark toggles and its close; the designs side by side, quiet and beside busy loops): the peak resident memory
// over the bench's 30-s rest after the close read 142 MB with this buffer and the page pictures' own mappings
// (RootView), 167 MB with neither: a freed block of the reply's size raises the size the C library maps blocks at, and what the chart
// leaves behind then stays in its heaps. The same tour with neither and that size fixed at start-up read 121 MB,
// but every large block was then fresh memory and each page's first open blocked the window longer (CONTRIBUTING.md
// has the figures).
QByteArray receiveBuffer(qsizetype length);

// Hands back the buffer of a large reply that has been decoded, for the next large reply to be read into. One
// buffer is kept, the roomiest, up to `keptBufferBytes`; one that anything else still shares, or a small one, is
// simply let go.
void recycle(QByteArray &&body);

// The most room the kept buffer may have: above the core's largest replies (see HttpReplyReader::maxBodyBytes),
// well below the bound on what it may send.
inline constexpr qsizetype keptBufferBytes = 32 * 1024 * 1024;

// The room of the buffer kept for the next large reply (0: none).
qsizetype keptCapacity();

// Runs `decode(body)` on the decoder thread when the body is large, at once otherwise; resumes on the caller's
// thread with the result.
template<class Decode>
auto run(QByteArray body, Decode decode) -> QCoro::Task<decltype(decode(body))>
{
    if (body.size() <= offThreadDecodeBytes)
        co_return decode(body);
    QFuture<decltype(decode(body))> future =
        QtConcurrent::run(&pool(), [body = std::move(body), decode = std::move(decode)]() mutable {
            auto decoded = decode(std::as_const(body));
            recycle(std::move(body));
            return decoded;
        });
    co_return co_await future;
}

} // namespace ReplyDecoder

} // namespace quorvanta
