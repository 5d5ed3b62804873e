#include "platform/TransferError.h"

namespace quorvanta {

bool isTransferError(QNetworkReply::NetworkError error)
{
    // Qt numbers the network's errors from 1 and the proxy's from 101; from 201 on they describe an answer that came.
    const int code = static_cast<int>(error);
    return code > 0 && code < 200;
}

} // namespace quorvanta
