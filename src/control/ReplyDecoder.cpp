#include "control/ReplyDecoder.h"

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

} // namespace quorvanta::ReplyDecoder
