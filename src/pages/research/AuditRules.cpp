/*
 * Orders the calibration bands, formats their figures and decides whether a reply counts as a
 * failure. The functions keep no state: each works from its arguments alone. bandRows sorts by the
 * number bandStart reads from a label, and mosLine builds its text from signedPct.
 * calibrationFailure lets an insufficient sample pass, which leaves that case to isInsufficient
 * and insufficientText.
 */
#include "pages/research/AuditRules.h"

#include <algorithm>
#include "core/PrintfText.h"

namespace quorvanta::AuditRules {

int bandStart(const QString &label)
{
    const QStringList pieces = label.split(QLatin1Char('-'), Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return 0;
    QString first = pieces.front();
    // The digit check below refuses a sign, so "+20-30" gives 20 only because the plus is taken
    // off here.
    if (first.startsWith(QLatin1Char('+')))
        first.remove(0, 1);
    if (first.isEmpty())
        return 0;
    for (QChar c : first) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
    }
    bool ok = false;
    const int value = first.toInt(&ok, 10);
    // Digits alone can still exceed int: "99999999999" fails the conversion and ranks as 0.
    return ok ? value : 0;
}

QList<BandRow> bandRows(const QMap<QString, CalibrationResponse::BandSummary> &byBand)
{
    QList<BandRow> rows;
    for (auto it = byBand.begin(); it != byBand.end(); ++it)
        rows.append({it.key(), it.value()});
    // Stable, so "high" and "low", which both start at 0, stay in key order behind "80-100".
    std::stable_sort(rows.begin(), rows.end(),
                     [](const BandRow &a, const BandRow &b) { return bandStart(a.label) > bandStart(b.label); });
    return rows;
}

QString signedPct(double value)
{
    return printfFigure("%+.1f%%", value);
}

bool nonNegative(double value)
{
    return value >= 0;
}

QString killRate(const std::optional<double> &pct)
{
    return pct ? printfText("%.1f%%", *pct) : QStringLiteral("—");
}

QString insufficientText(qint64 sample, qint64 minSample)
{
    return QStringLiteral("Insufficient sample — ") + QString::number(sample) + QStringLiteral(" scored verdict(s); ")
        + QString::number(minSample) + QStringLiteral(" are needed before any percentage is emitted.");
}

QString mosLine(const CalibrationResponse::BandSummary &s)
{
    return QString::number(s.n) + QStringLiteral(" verdicts · mean ") + signedPct(s.meanReturnPct)
        + QStringLiteral(" · median ") + signedPct(s.medianReturnPct);
}

bool isInsufficient(const CalibrationResponse &reply)
{
    return reply.status == QLatin1String("insufficient_sample");
}

std::optional<QString> calibrationFailure(const CalibrationResponse &reply)
{
    // Comes first because such a reply may also have ok false and would then be taken for a
    // failure.
    if (isInsufficient(reply))
        return std::nullopt;
    // A reply with ok set still fails when its status contains "error" in any letter case.
    const bool errorStatus = reply.status && reply.status->contains(QLatin1String("error"), Qt::CaseInsensitive);
    if (reply.ok && !errorStatus)
        return std::nullopt;
    if (reply.detail && !reply.detail->isEmpty())
        return reply.detail;
    if (reply.status && !reply.status->isEmpty())
        return QStringLiteral("The core could not score the verdicts (") + *reply.status + QStringLiteral(").");
    return QStringLiteral("The core could not score the verdicts.");
}

std::optional<QString> checklistFailure(const ChecklistResponse &reply, const QString &subject)
{
    if (reply.ok)
        return std::nullopt;
    if (reply.detail && !reply.detail->isEmpty())
        return reply.detail;
    return QStringLiteral("The core could not build the checklist for ") + subject + QStringLiteral(".");
}

} // namespace quorvanta::AuditRules
