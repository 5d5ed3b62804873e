#pragma once

// The operator statements sheet's rules: when a preview is current, the error of a refused result, the
// texts of the result cards and the figure format.

#include "model/StatementsIngestResult.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace quorvanta::StatementsRules {

bool previewIsCurrent(const std::optional<StatementsIngestResult> &preview, const std::optional<QString> &previewedText,
                      const QString &csvText);
// The message of a result that is not ok: its first error, else the code's text.
QString errorText(const StatementsIngestResult &result);
// A figure with grouping and at most two fraction digits in the user's locale; "—" when absent.
QString formatFigure(const std::optional<double> &value);
QString periodLine(const StatementPeriod &period);
QString conflictLine(const StatementConflict &conflict);
QString conflictsHeading(qsizetype count);
QString unmappedLine(const QStringList &unmapped);
QString wroteLine(qint64 written, qint64 skippedConflicts);
QStringList stillMissingLines(const QMap<QString, QStringList> &stillMissing);
inline constexpr const char *labelRequired =
    "A source label is required — name the document and page these figures come from.";

} // namespace quorvanta::StatementsRules
