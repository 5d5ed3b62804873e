#include "pages/portfolio/HoldingsModel.h"

#include "app/kit/DayChangeBadge.h"
#include "app/kit/PnlText.h"
#include "pages/portfolio/PortfolioRules.h"

#include <QSet>

namespace quorvanta {

HoldingsModel::HoldingsModel(QObject *parent) : QAbstractTableModel(parent) {}

int HoldingsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int HoldingsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : columnCount_;
}

QString HoldingsModel::title(Column column)
{
    switch (column) {
    case holding:
        return QStringLiteral("Holding");
    case qty:
        return QStringLiteral("Qty");
    case avgCost:
        return QStringLiteral("Avg Cost");
    case ltp:
        return QStringLiteral("LTP");
    case value:
        return QStringLiteral("Value");
    case gain:
        return QStringLiteral("Gain / Loss");
    case day:
        return QStringLiteral("Day");
    default:
        return {};
    }
}

int HoldingsModel::width(Column column)
{
    switch (column) {
    case qty:
        return 70;
    case avgCost:
    case ltp:
        return 90;
    case value:
        return 110;
    case gain:
        return 130;
    case day:
        return 64;
    case actions:
        return 76;
    default:
        return 0;
    }
}

QVariant HoldingsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::DisplayRole)
        return title(Column(section));
    if (role == Qt::TextAlignmentRole)
        return int((section == holding ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    return {};
}

QVariant HoldingsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const EnrichedHolding &h = m_rows.at(index.row());
    using namespace PortfolioRules;
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case holding:
            return h.symbol;
        case qty:
            return quantityText(h.qty);
        case avgCost:
            return avgCostText(h);
        case ltp:
            return moneyOrDash(h.price, h.priceCurrency);
        case value:
            return moneyOrDash(h.marketValue, h.priceCurrency);
        case gain: {
            const QString pct = PnlText::percentText(h.gain, h.gainPct);
            const QString amount = PnlText::amountText(h.gain, h.priceCurrency);
            return pct.isEmpty() ? amount : amount + QLatin1Char(' ') + pct;
        }
        case day:
            return DayChangeBadge::text(h.dayChangePct);
        default:
            return {};
        }
    }
    if (role == SortRole) {
        auto number = [](std::optional<double> v) { return v ? QVariant(*v) : QVariant(); };
        switch (index.column()) {
        case holding:
            return h.symbol;
        case qty:
            return h.qty;
        case avgCost:
            return h.hasCostBasis ? QVariant(h.avg_cost.value_or(0)) : QVariant();
        case ltp:
            return number(h.price);
        case value:
            return number(h.marketValue);
        case gain:
            return number(h.gain);
        case day:
            return number(h.dayChangePct);
        default:
            return {};
        }
    }
    if (role == Qt::ToolTipRole) {
        if (index.column() == holding)
            return sparkHelp(h.sparkSpan);
        if (index.column() == actions)
            return QStringLiteral("Research ") + h.symbol;
    }
    if (role == Qt::AccessibleTextRole) {
        if (index.column() == actions)
            return QStringLiteral("Research ") + h.symbol;
        return index.column() == holding ? holdingAccessibilityLabel(h) : data(index, Qt::DisplayRole);
    }
    if (role == Qt::AccessibleDescriptionRole)
        return index.column() == actions ? QStringLiteral("Opens the dossier") : QStringLiteral("Opens the price chart");
    return {};
}

void HoldingsModel::rebuildIndex()
{
    m_rowOf.clear();
    m_rowOf.reserve(m_rows.size());
    for (int i = 0; i < m_rows.size(); ++i)
        m_rowOf.insert(m_rows.at(i).id, i);
}

int HoldingsModel::setHoldings(const QList<EnrichedHolding> &holdings)
{
    QSet<qint64> incoming;
    incoming.reserve(holdings.size());
    for (const EnrichedHolding &h : holdings)
        incoming.insert(h.id);

    // Rows whose holding is gone leave, from the bottom up.
    for (int row = int(m_rows.size()) - 1; row >= 0; --row) {
        if (!incoming.contains(m_rows.at(row).id)) {
            beginRemoveRows({}, row, row);
            m_rows.removeAt(row);
            endRemoveRows();
        }
    }
    rebuildIndex();

    int changed = 0;
    for (int i = 0; i < holdings.size(); ++i) {
        const EnrichedHolding &h = holdings.at(i);
        if (i < m_rows.size() && m_rows.at(i).id == h.id) {
            if (!(m_rows.at(i) == h)) {
                m_rows[i] = h;
                Q_EMIT dataChanged(index(i, 0), index(i, columnCount_ - 1));
                ++changed;
            }
            continue;
        }
        if (!m_rowOf.contains(h.id)) {
            beginInsertRows({}, i, i);
            m_rows.insert(i, h);
            endInsertRows();
            rebuildIndex();
            ++changed;
            continue;
        }
        // The core reordered rows we hold: one layout change, persistent indexes follow their holding.
        Q_EMIT layoutAboutToBeChanged();
        const QModelIndexList before = persistentIndexList();
        QList<qint64> ids;
        ids.reserve(before.size());
        for (const QModelIndex &p : before)
            ids.append(m_rows.at(p.row()).id);
        m_rows = holdings;
        rebuildIndex();
        QModelIndexList after;
        after.reserve(before.size());
        for (int k = 0; k < before.size(); ++k)
            after.append(index(m_rowOf.value(ids.at(k)), before.at(k).column()));
        changePersistentIndexList(before, after);
        Q_EMIT layoutChanged();
        return int(m_rows.size());
    }
    return changed;
}

} // namespace quorvanta

#include "moc_HoldingsModel.cpp"
