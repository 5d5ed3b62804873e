#include "control/ReplyDecoder.h"

#include <algorithm>
#include <mutex>

namespace quorvanta::ReplyDecoder {

QThreadPool &pool()
{
    // Leaked on purpose: a decode still running at exit must not be joined from a static destructor.
    static QThreadPool *decoder = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(1);
        p->setExpiryTimeout(-1);
        p->setObjectName(QStringLiteral("replyDecoder"));
        return p;
    }();
    return *decoder;
}

namespace {

std::mutex s_spareLock;
QByteArray s_spare; // guarded by s_spareLock

void dropSpare()
{
    QByteArray gone;
    {
        const std::lock_guard lock(s_spareLock);
        std::swap(gone, s_spare);
    }
}

} // namespace

QByteArray receiveBuffer(qsizetype length)
{
    length = std::clamp<qsizetype>(length, 0, presizeLimitBytes);
    QByteArray buffer;
    if (length > offThreadDecodeBytes) {
        const std::lock_guard lock(s_spareLock);
        if (s_spare.capacity() >= length)
            std::swap(buffer, s_spare);
    }
    buffer.resize(0);
    // Room to spare: the next poll's reply is rarely the same size to the byte.
    if (buffer.capacity() < length)
        buffer.reserve(length > offThreadDecodeBytes ? length + length / 8 : length);
    return buffer;
}

void recycle(QByteArray &&body)
{
    if (body.capacity() <= offThreadDecodeBytes || !body.isDetached())
        return;
    static const bool dropsAtTrim = [] {
        HeapTrim::beforeTrim(&dropSpare);
        return true;
    }();
    Q_UNUSED(dropsAtTrim);
    QByteArray old;
    {
        const std::lock_guard lock(s_spareLock);
        if (body.capacity() < s_spare.capacity())
            return;
        old = std::exchange(s_spare, std::move(body));
    }
}

} // namespace quorvanta::ReplyDecoder
