#pragma once

// The system audit's rules: band order, number texts and whether a reply reports a failure.

#include "model/CalibrationResponse.h"

#include <QList>
#include <QString>

#include <optional>

namespace quorvanta::AuditRules {

struct BandRow
{
    QString label;
    CalibrationResponse::BandSummary summary;
};

// The leading number of a band label ("80-100" → 80, "-5-0" → 5, "high" → 0).
int bandStart(const QString &label);
// The bands highest first by their leading number; equal starts keep the map's order.
QList<BandRow> bandRows(const QMap<QString, CalibrationResponse::BandSummary> &byBand);

// "%+.1f%%"
QString signedPct(double value);
// Whether a mean or median is drawn positive (0 included).
bool nonNegative(double value);
QString killRate(const std::optional<double> &pct);
QString insufficientText(qint64 sample, qint64 minSample);
QString mosLine(const CalibrationResponse::BandSummary &summary);

// The failure a calibration reply reports (not ok, or an error status, outside an insufficient sample):
// its detail, else a sentence naming the status.
std::optional<QString> calibrationFailure(const CalibrationResponse &reply);
bool isInsufficient(const CalibrationResponse &reply);
// The failure a checklist reply reports (not ok): its detail, else a sentence naming the subject.
std::optional<QString> checklistFailure(const ChecklistResponse &reply, const QString &subject);

} // namespace quorvanta::AuditRules
