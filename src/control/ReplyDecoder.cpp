#include "control/ReplyDecoder.h"

#include "control/HttpReplyReader.h"

#include <algorithm>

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

QByteArray receiveBuffer(qsizetype length)
{
    QByteArray buffer;
    buffer.reserve(qsizetype(std::clamp<qint64>(length, 0, HttpReplyReader::maxBodyBytes)));
    return buffer;
}

} // namespace quorvanta::ReplyDecoder
