#pragma once

// The listing picker's rows and keyboard selection.

#include "model/PortfolioOverview.h"
#include "model/ResearchAdvanceResponse.h"

#include <QList>
#include <QString>

#include <optional>

namespace quorvanta::PickerRules {

struct Row
{
    QString id;
    QString symbol;
    QString exchange;
    QString detail;
    bool operator==(const Row &) const = default;
};

// Whether a query is long enough to search: two characters after trimming.
bool searches(const QString &query);

Row fromMatch(const SymbolMatch &match);
Row fromHolding(const EnrichedHolding &holding);
Row typed(const QString &query);

// The rows offered: the equity holdings (first of each symbol and exchange) while the query is too short to
// search, else the search results in order.
QList<Row> rows(const QString &query, const QList<EnrichedHolding> &holdings, const QList<SymbolMatch> &results);

// After a search: none without rows, the kept id when still listed, else the first row.
std::optional<QString> syncSelection(const QList<Row> &rows, const std::optional<QString> &selection);
// An arrow press: step from the selected row, stopping at both ends; the first row when none is selected.
std::optional<QString> moveSelection(const QList<Row> &rows, const std::optional<QString> &selection, int step);
// The row Return opens: the selected one, else the first; none without rows.
std::optional<Row> rowToOpen(const QList<Row> &rows, const std::optional<QString> &selection);

// Whether the open subject is the row's listing, compared as the open step sends it (trimmed, upper-cased).
bool isOpened(const std::optional<QString> &openSubject, const Row &row);

// "TCS on NSE, Tata Consultancy Services Ltd"
QString accessibleText(const Row &row);

} // namespace quorvanta::PickerRules
