#include "platform/TransferError.h"

namespace quorvanta {

bool isTransferError(QNetworkReply::NetworkError error)
{
    // Qt numbers the network's errors from 1 and the proxy's from 101; from 201 on they describe an answer that came.
    const int code = static_cast<int>(error);
    return code > 0 && code < 200;
}

bool isCutShort(const QNetworkReply &reply, qsizetype received)
{
    const QVariant declared = reply.header(QNetworkRequest::ContentLengthHeader);
    bool ok = false;
    const qlonglong length = declared.toLongLong(&ok);
    return declared.isValid() && ok && received < length;
}

QString cutShortText()
{
    return QStringLiteral("The connection closed before the whole reply arrived.");
}

} // namespace quorvanta
