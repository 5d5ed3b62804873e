/*
 * Decodes a trade history reply: ActivityResponse reads the envelope, and its list is made of
 * ActivityTransaction rows. The envelope's three keys are required, while each key of a row is
 * either optional or has a fallback.
 */
#include "model/ActivityResponse.h"

using namespace Qt::StringLiterals;

namespace quorvanta {

ActivityTransaction ActivityTransaction::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    ActivityTransaction t;
    t.id = o.value<qint64>("id"_L1, 0);
    t.externalId = o.value<QString>("external_id"_L1, {});
    t.symbol = o.value<QString>("symbol"_L1, {});
    t.exchange = o.optional<QString>("exchange"_L1);
    t.side = o.value<QString>("side"_L1, {});
    t.qty = o.value<double>("qty"_L1, 0);
    t.price = o.value<double>("price"_L1, 0);
    // Unset when there is no fee, which stays distinct from a fee of 0.
    t.fee = o.optional<double>("fee"_L1);
    t.currency = o.optional<QString>("currency"_L1);
    t.executedTs = o.value<double>("executed_ts"_L1, 0);
    t.source = o.optional<QString>("source"_L1);
    t.venue = o.optional<QString>("venue"_L1);
    return t;
}

ActivityResponse ActivityResponse::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    ActivityResponse r;
    r.ok = o.required<bool>("ok"_L1);
    r.transactions = o.required<QList<ActivityTransaction>>("transactions"_L1);
    // Taken as sent and not compared with the length of the list.
    r.count = o.required<qint64>("count"_L1);
    return r;
}

} // namespace quorvanta
