#pragma once

#include "control/CancelToken.h"
#include "control/ControlOperation.h"
#include "core/CorePort.h"

#include <QByteArray>
#include <QNetworkRequest>

#include <optional>

namespace quorvanta {

// A request built for the core, ready to send: URL with its query, bearer header, body and timeout.
struct ControlRequest
{
    ControlOperation operation;
    ControlMethod method;
    CorePort port;                   // where the request goes (on 127.0.0.1), whatever the URL says
    QNetworkRequest request;         // URL, Authorization, Content-Type when there is a body
    std::optional<QByteArray> body;
    double timeout = 12;             // seconds without data from the core before the call times out
    CancelToken cancel;
};

} // namespace quorvanta
