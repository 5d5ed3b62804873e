/*
 * Answers for a failed call by looking at whichever error type it holds, without converting it.
 */
#include "control/ControlError.h"

namespace quorvanta {

bool ControlError::isCancellation() const
{
    const PlatformError *p = platform();
    return p && p->kind == PlatformError::Kind::cancelled;
}

QString ControlError::message() const
{
    return std::visit([](const auto &e) { return e.message(); }, m_value);
}

} // namespace quorvanta
