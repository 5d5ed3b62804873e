#include "state/CoreAck.h"

namespace quorvanta {

using namespace Qt::Literals::StringLiterals;

CoreAck CoreAck::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    CoreAck ack;
    ack.ok = o.required<bool>("ok"_L1);
    ack.errorCode = o.guardedOptional<QString>("error_code"_L1);
    ack.detail = o.guardedOptional<QString>("detail"_L1);
    return ack;
}

QString CoreAck::refusalText(const QString &refused) const
{
    const auto nonEmpty = [](const std::optional<QString> &text) -> std::optional<QString> {
        if (text && !text->trimmed().isEmpty())
            return text->trimmed();
        return std::nullopt;
    };
    if (const auto reason = nonEmpty(detail).or_else([&] { return nonEmpty(errorCode); }))
        return refused + u": "_s + *reason;
    return refused + u'.';
}

} // namespace quorvanta
