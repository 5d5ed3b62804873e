#pragma once

#include "model/PortfolioOverview.h"

#include <QAbstractTableModel>
#include <QHash>

#include <optional>
#include <utility>

namespace quorvanta {

// The holdings of a tab as table rows, in the core's order, identified by holding id. A new overview is
// applied in place: a row whose holding changed emits one dataChanged over its own cells, rows come and go
// only when the set of holdings changes, and the id → row hash finds a holding in constant time.
class HoldingsModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { holding, qty, avgCost, ltp, value, gain, day, actions, columnCount_ };

    explicit HoldingsModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // What changed between two lists of the same holdings in the same order (the usual poll), worked out
    // anywhere (the overview's decoder thread does it). Both lists are known by their identity (their data),
    // so whoever keeps the result keeps both lists alive with it.
    struct RowChanges
    {
        const void *before = nullptr;
        const void *after = nullptr;
        qsizetype size = 0;
        QList<std::pair<int, int>> runs; // neighbouring changed rows, first and last
        int changed = 0;
        bool labelsKept = true;
        bool figuresOnly = true; // no changed row's quantity or cost moved
    };
    // None when the lists do not hold the same holdings in the same order, or `before` is empty.
    static std::optional<RowChanges> compare(const QList<EnrichedHolding> &before, const QList<EnrichedHolding> &after);

    // Applies the holdings; returns the number of rows whose cells changed. `known` (when it was worked out
    // from the rows held now to `holdings`) spares the comparison.
    int setHoldings(QList<EnrichedHolding> holdings, const RowChanges *known = nullptr);
    // Whether the last setHoldings kept every row and its texts (symbol, exchange, venue): only figures moved.
    bool labelsKept() const { return m_labelsKept; }
    // Whether the last setHoldings kept every row and moved only market figures (price, value, gain, day move,
    // tape): the quantity, cost and research cells show what they showed.
    bool figuresOnly() const { return m_figuresOnly; }

    const EnrichedHolding &holdingAt(int row) const { return m_rows.at(row); }
    const QList<EnrichedHolding> &rows() const { return m_rows; }
    const void *rowsData() const { return m_rows.constData(); }
    // The row of a holding id, or -1.
    int rowOf(qint64 id) const { return m_rowOf.value(id, -1); }
    static QString title(Column column);
    // The fixed widths of the columns (the holding column takes what is left).
    static int width(Column column);

private:
    void rebuildIndex();

    QList<EnrichedHolding> m_rows;
    QHash<qint64, int> m_rowOf;
    bool m_labelsKept = false;
    bool m_figuresOnly = false;
};

} // namespace quorvanta
