#include "control/ReplyDecoder.h"

#include "control/HttpReplyReader.h"
#include "core/OneThreadPool.h"

#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <utility>

namespace quorvanta::ReplyDecoder {

QThreadPool &pool()
{
    static QThreadPool &decoder = newOneThreadPool(QStringLiteral("replyDecoder"));
    return decoder;
}

namespace {

// The one buffer kept for the next large reply: handed out on the network thread, handed back on the decoder
// thread once its reply is decoded.
struct Kept
{
    QMutex mutex;
    QByteArray buffer;
};

Kept &kept()
{
    // Leaked on purpose, as the pool: a decode still running at exit may hand its buffer back.
    static Kept *k = new Kept;
    return *k;
}

} // namespace

QByteArray receiveBuffer(qsizetype length)
{
    const qsizetype room = qsizetype(std::clamp<qint64>(length, 0, HttpReplyReader::maxBodyBytes));
    if (room > offThreadDecodeBytes) {
        Kept &k = kept();
        QMutexLocker lock(&k.mutex);
        if (k.buffer.capacity() >= room) {
            QByteArray buffer = std::exchange(k.buffer, QByteArray());
            buffer.resize(0); // keeps its room: the buffer is this thread's alone
            return buffer;
        }
    }
    // A buffer that may be kept for the next large reply gets a little room beyond this one: the same resource
    // polled again comes back a few bytes longer or shorter (a time stamp, a price's digits), and a kept buffer
    // one byte short would have that reply read into fresh memory after all.
    const qsizetype roomy = room + room / 64;
    QByteArray buffer;
    buffer.reserve(room > offThreadDecodeBytes && roomy <= keptBufferBytes ? roomy : room);
    return buffer;
}

void recycle(QByteArray &&body)
{
    QByteArray buffer = std::move(body);
    // Shared: somebody still reads it, and writing into it would copy it first.
    if (!buffer.isDetached() || buffer.capacity() <= offThreadDecodeBytes || buffer.capacity() > keptBufferBytes)
        return;
    Kept &k = kept();
    QMutexLocker lock(&k.mutex);
    if (buffer.capacity() > k.buffer.capacity())
        std::swap(buffer, k.buffer);
    lock.unlock();
    // `buffer` (the smaller of the two) is let go here, outside the lock.
}

qsizetype keptCapacity()
{
    Kept &k = kept();
    QMutexLocker lock(&k.mutex);
    return k.buffer.capacity();
}

} // namespace quorvanta::ReplyDecoder
