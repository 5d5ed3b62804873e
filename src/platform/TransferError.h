#pragma once

#include <QNetworkReply>

namespace quorvanta {

// Whether a finished reply's error means the transfer itself failed: no connection, a connection dropped or
// aborted (our own time-outs abort), TLS, name resolution or a proxy. Such a reply may still carry the status
// line that came before the failure, with part of its body; it is not the server's answer. Qt words most
// HTTP statuses as errors too (a 404 is "content not found", a 500 "internal server error"); those are not
// transfer errors, and the status decides what they mean.
bool isTransferError(QNetworkReply::NetworkError error);

// Whether a finished reply holds less of its body than its Content-Length promised. Qt does not always say
// so through the error: a 401 or 407 whose connection drops mid-body can finish as "authentication required"
// with the part that came. `received` is the size of what was read. Qt drops the header when it decompresses.
bool isCutShort(const QNetworkReply &reply, qsizetype received);
// What such a reply's failure says.
QString cutShortText();

} // namespace quorvanta
