#pragma once

#include <QByteArray>
#include <QString>

namespace quorvanta::test {

// The core's shutdown request (POST /shutdown with the bearer token and the body "{}") over a plain blocking
// socket to 127.0.0.1, bounded by the timeout. Stands in for the control client's request in tests.
class LoopbackShutdown
{
public:
    struct Reply
    {
        int status = -1; // -1: no HTTP reply (refused, timed out, cut)
        QByteArray body;
    };

    static Reply post(const QString &token, qint64 port, double timeoutSeconds);
};

} // namespace quorvanta::test
