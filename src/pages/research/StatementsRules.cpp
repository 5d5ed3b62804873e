/*
 * Turns the results of a statements import into the texts its sheet shows, and decides whether a
 * preview still belongs to the text in the editor. The functions keep no state between calls
 * except the locale in formatFigure, which conflictLine also uses for its two figures.
 */
#include "pages/research/StatementsRules.h"

#include <QLocale>
#include "core/PrintfText.h"

namespace quorvanta::StatementsRules {

bool previewIsCurrent(const std::optional<StatementsIngestResult> &preview, const std::optional<QString> &previewedText,
                      const QString &csvText)
{
    // The texts are compared exactly, so even one added space makes the preview stale. It is also
    // stale when either value is absent.
    return preview && previewedText && *previewedText == csvText;
}

QString errorText(const StatementsIngestResult &result)
{
    if (!result.errors.isEmpty())
        return result.errors.front();
    return MacroSheetResult::errorMessage(result.errorCode, result.detail);
}

QString formatFigure(const std::optional<double> &value)
{
    if (!value)
        return QStringLiteral("—");
    // Created on the first call and kept, so a later change of the default locale does not reach
    // these figures.
    static const QLocale locale;
    // Rounded to two places the way the C library rounds (an exact tie to even), then written in the locale.
    bool ok = false;
    // Rounding comes first, so the locale only writes digits already settled: 0.125 is an exact
    // tie and gives 0.12, not 0.13.
    const double rounded = printfText("%.2f", *value).toDouble(&ok);
    QString text = locale.toString(ok ? rounded : *value, 'f', 2);
    // At most two fraction digits: trailing zeros go.
    const QString point = locale.decimalPoint();
    // In an English locale 1200 becomes "1,200.00", then "1,200." and finally "1,200", while
    // 1234.5 ends as "1,234.5". The point stops the loop before it reaches the zeros of the whole
    // part.
    if (text.contains(point)) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(point))
            text.chop(point.size());
    }
    if (text.isEmpty())
        return printfText("%.2f", *value);
    return text;
}

QString periodLine(const StatementPeriod &period)
{
    return period.typed + QStringLiteral("  →  ") + period.resolved;
}

QString conflictLine(const StatementConflict &c)
{
    return c.period + QStringLiteral(" · ") + c.statement + QStringLiteral(" · ") + c.metric + QStringLiteral(" — yours ")
        + formatFigure(c.yours) + QStringLiteral(" vs ") + c.storedProvider.value_or(QStringLiteral("vendor"))
        + QLatin1Char(' ') + formatFigure(c.stored);
}

QString conflictsHeading(qsizetype count)
{
    return QString::number(count) + QStringLiteral(" figure(s) disagree with a stored vendor value");
}

QString unmappedLine(const QStringList &unmapped)
{
    return QStringLiteral("Headers stored under their own name (no canonical match): ") + unmapped.join(QStringLiteral(", "))
        + QStringLiteral(". They are kept, not dropped — but no screen reads them.");
}

QString wroteLine(qint64 written, qint64 skippedConflicts)
{
    QString text = QStringLiteral("Wrote ") + QString::number(written) + QStringLiteral(" figure(s).");
    // A count of zero adds no second sentence.
    if (skippedConflicts >= 1)
        text += QLatin1Char(' ') + QString::number(skippedConflicts) + QStringLiteral(" skipped as conflicts.");
    return text;
}

QStringList stillMissingLines(const QMap<QString, QStringList> &stillMissing)
{
    QStringList lines;
    // QMap iterates in key order, so the lines come out sorted by key.
    for (auto it = stillMissing.begin(); it != stillMissing.end(); ++it)
        lines.append(it.key() + QStringLiteral(": ") + it.value().join(QStringLiteral(", ")));
    return lines;
}

} // namespace quorvanta::StatementsRules
