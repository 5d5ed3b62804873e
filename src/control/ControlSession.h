#pragma once

#include "control/ControlError.h"
#include "control/ControlRequest.h"

#include <QByteArray>

#include <qcoro/qcorotask.h>

#include <expected>

class QNetworkAccessManager;

namespace quorvanta {

// The whole reply of an HTTP exchange, whatever its status.
struct RawReply
{
    int status = 0;
    QByteArray body;
};

// The process-wide connection pools of the control API, on the main thread: one for the calls that may run
// for minutes and one for everything else, so that a hung chat or research turn never holds up the two-second
// state poll (a pool keeps at most six connections to one host). Both go straight to 127.0.0.1, never
// through a proxy, and cache nothing.
class ControlSession
{
public:
    static QNetworkAccessManager *pool(bool longCalls);
    // A new pool with the control API's settings (no proxy, no redirects followed, replies deleted by their
    // callers), owned by `parent`: how every pool of the control API is made, on whichever thread.
    static QNetworkAccessManager *newPool(QObject *parent);

    // A call never takes longer than this many times its timeout, however steadily the reply drips.
    static constexpr double overallDeadlineFactor = 4.0;

    // Sends the request and waits for the whole reply. A transfer failure, our timeout (no data from the core
    // for the request's timeout, or the whole call past the overall deadline) and a cancellation come back as
    // PlatformError; a reply that is not HTTP as BridgeError::transport("non-HTTP response") (Qt reports one
    // like a closed connection, so after such a close the port is asked once more, without the token).
    static QCoro::Task<std::expected<RawReply, ControlError>> perform(ControlRequest request);
    // The same through `pool`, which lives on the calling thread (the network thread's own pool).
    static QCoro::Task<std::expected<RawReply, ControlError>> perform(ControlRequest request, QNetworkAccessManager *pool);

    // Tests shrink every timer by this factor; the error texts keep naming the real timeout.
    static void setTimerScale(double scale);
    static double timerScale();
};

} // namespace quorvanta
