/*
 * Turns a query, the holdings and the search matches into picker rows and tracks a selection over
 * them. The selection is a row id and not an index, so it can outlive a change of list: rows()
 * builds the list, syncSelection() fits the id to it, moveSelection() steps it and rowToOpen()
 * resolves it. No state is kept between calls.
 */
#include "pages/research/PickerRules.h"

#include <QSet>

namespace quorvanta::PickerRules {

bool searches(const QString &query)
{
    return query.trimmed().size() >= 2;
}

Row fromMatch(const SymbolMatch &match)
{
    return {match.yahoo_symbol, match.symbol, match.exchange, match.name};
}

// Upper-casing comes before the id is built, so "tcs" and "TCS" on NSE both give "held:TCS|NSE"
// and rows() keeps only the first. Without an exchange the id ends at the bar.
Row fromHolding(const EnrichedHolding &holding)
{
    const QString symbol = holding.symbol.toUpper();
    const QString exchange = holding.exchange.value_or(QString()).toUpper();
    const QString detail = holding.venue ? QStringLiteral("held · ") + *holding.venue : QStringLiteral("held");
    return {QStringLiteral("held:") + symbol + QLatin1Char('|') + exchange, symbol, exchange, detail};
}

Row typed(const QString &query)
{
    return {QStringLiteral("typed"), query.trimmed().toUpper(), QString(), QStringLiteral("typed")};
}

QList<Row> rows(const QString &query, const QList<EnrichedHolding> &holdings, const QList<SymbolMatch> &results)
{
    QList<Row> out;
    if (!searches(query)) {
        QSet<QString> seen;
        for (const EnrichedHolding &holding : holdings) {
            if (holding.assetClass != QLatin1String("equity"))
                continue;
            Row row = fromHolding(holding);
            if (seen.contains(row.id))
                continue;
            seen.insert(row.id);
            out.append(std::move(row));
        }
        return out;
    }
    out.reserve(results.size());
    for (const SymbolMatch &match : results)
        out.append(fromMatch(match));
    return out;
}

namespace {
int indexOf(const QList<Row> &rows, const std::optional<QString> &selection)
{
    if (!selection)
        return -1;
    for (int i = 0; i < rows.size(); ++i) {
        if (rows[i].id == *selection)
            return i;
    }
    return -1;
}
} // namespace

std::optional<QString> syncSelection(const QList<Row> &rows, const std::optional<QString> &selection)
{
    if (rows.isEmpty())
        return std::nullopt;
    if (indexOf(rows, selection) >= 0)
        return selection;
    return rows.front().id;
}

// With no match the index is -1, so a step of 1 gives row 0, and a step of -1 gives -2, clamped to
// 0. In three rows, stepping down from index 2 gives 3, clamped back to 2.
std::optional<QString> moveSelection(const QList<Row> &rows, const std::optional<QString> &selection, int step)
{
    if (rows.isEmpty())
        return selection;
    const int i = indexOf(rows, selection);
    const int next = std::max(0, std::min(int(rows.size()) - 1, i + step));
    return rows[next].id;
}

std::optional<Row> rowToOpen(const QList<Row> &rows, const std::optional<QString> &selection)
{
    if (rows.isEmpty())
        return std::nullopt;
    const int i = indexOf(rows, selection);
    return rows[i < 0 ? 0 : i];
}

// Only the row's symbol is normalised here; openSubject must already be trimmed and upper-case to
// match.
bool isOpened(const std::optional<QString> &openSubject, const Row &row)
{
    return openSubject && *openSubject == row.symbol.trimmed().toUpper();
}

QString accessibleText(const Row &row)
{
    return row.symbol + QStringLiteral(" on ") + row.exchange + QStringLiteral(", ") + row.detail;
}

} // namespace quorvanta::PickerRules
