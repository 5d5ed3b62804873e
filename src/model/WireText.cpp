/*
 * Compares texts by their composed form (NFC), so "é" equals "e" followed by a combining acute
 * accent; identical strings skip the normalising.
 */
#include "model/WireText.h"

#include <QStringList>

#include <algorithm>

namespace quorvanta {

namespace {

QList<uint> scalars(const QString &text)
{
    // Code points, not UTF-16 units: U+1F600 must sort after U+FFFD, though its first surrogate,
    // D83D, is smaller.
    return text.normalized(QString::NormalizationForm_C).toUcs4();
}

} // namespace

bool canonicalEquals(const QString &a, const QString &b)
{
    if (a == b)
        return true;
    return a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

bool canonicalLess(const QString &a, const QString &b)
{
    if (a == b)
        return false;
    const QList<uint> x = scalars(a);
    const QList<uint> y = scalars(b);
    return std::lexicographical_compare(x.cbegin(), x.cend(), y.cbegin(), y.cend());
}

bool canonicalEquals(const QStringList &a, const QStringList &b)
{
    // Equal sizes keep b.at(i) in range.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!canonicalEquals(a.at(i), b.at(i)))
            return false;
    }
    return true;
}

} // namespace quorvanta
