#pragma once

#include <QString>

namespace quorvanta {

// The chat message of one turn of an IPO research run; the two values go in unchanged.
QString ipoRunPrompt(const QString &name, const QString &offeringID);

} // namespace quorvanta
