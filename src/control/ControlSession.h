#pragma once

#include "control/ControlError.h"
#include "control/ControlExchange.h"
#include "control/ControlRequest.h"

#include <QByteArray>

#include <qcoro/qcorotask.h>

#include <expected>

namespace quorvanta {

class ControlConnections;

// The process-wide connection pools of the control API, on the main thread: one for the calls that may run
// for minutes and one for everything else, so that hung chat or research turns never hold up the two-second state
// poll. Every call speaks HTTP/1.1 straight to 127.0.0.1 on a connection of its own (at most eight at once a pool;
// more wait their turn), kept alive for the next call when the core allows it; nothing goes through a proxy or a
// cache, and no redirect is followed.
class ControlSession
{
public:
    static ControlConnections *pool(bool longCalls);
    // A new pool owned by `parent`: how every pool of the control API is made, on whichever thread.
    static ControlConnections *newPool(QObject *parent);

    // A call never takes longer than this many times its timeout, however steadily the reply drips.
    static constexpr double overallDeadlineFactor = 4.0;

    // Sends the request and waits for the whole reply. A transfer failure, our timeout (no data from the core
    // for the request's timeout, or the whole call past the overall deadline) and a cancellation come back as
    // PlatformError; a reply that is not HTTP as BridgeError::transport("non-HTTP response"); a body past
    // HttpReplyReader::maxBodyBytes, or in a content coding, as PlatformError saying so. A GET, PUT or
    // DELETE sent on a kept-alive connection that the core closed before answering is sent once more on a new
    // connection; any other method always goes on a new connection, so it is never sent twice.
    static QCoro::Task<std::expected<RawReply, ControlError>> perform(ControlRequest request);
    // The same through `pool`, which lives on the calling thread (the network thread's own pool).
    static QCoro::Task<std::expected<RawReply, ControlError>> perform(ControlRequest request, ControlConnections *pool);

    // The request as it goes on the wire (HTTP/1.1, its headers, its body), or why it cannot be sent.
    static std::expected<QByteArray, ControlError> wireRequest(const ControlRequest &request);

    // Tests shrink every timer by this factor; the error texts keep naming the real timeout.
    static void setTimerScale(double scale);
    static double timerScale();
};

} // namespace quorvanta
