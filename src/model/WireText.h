#pragma once

// Text comparisons shared by the wire model's views: texts that are canonically equivalent compare equal,
// and ordering is by Unicode scalar values of the composed form ("INR" < "USD" < "—").

#include <QString>

namespace quorvanta {

bool canonicalEquals(const QString &a, const QString &b);
bool canonicalLess(const QString &a, const QString &b);
bool canonicalEquals(const QStringList &a, const QStringList &b);

} // namespace quorvanta
