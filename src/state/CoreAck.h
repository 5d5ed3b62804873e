#pragma once

// The acknowledgement envelope the core puts on the replies of its write operations: "ok", and with a
// refusal its "error_code" and "detail". A reply whose "ok" is false was refused, whatever else it carries.

#include "model/JsonReader.h"

#include <QString>

#include <optional>

namespace quorvanta {

struct CoreAck
{
    bool ok = false;
    std::optional<QString> errorCode;
    std::optional<QString> detail;

    // "ok" is required and must be a boolean; a malformed "error_code" or "detail" counts as absent.
    static CoreAck fromJson(const JsonReader &reader);

    // The banner text of a refusal: `refused` (a whole sentence without its full stop), then the core's
    // detail, else its error code, when it gave one.
    QString refusalText(const QString &refused) const;
};

// A reply record together with the envelope it came in.
template<class Reply>
struct WithAck
{
    Reply reply;
    CoreAck ack;

    static WithAck fromJson(const JsonReader &reader) { return {Reply::fromJson(reader), CoreAck::fromJson(reader)}; }
};

} // namespace quorvanta
