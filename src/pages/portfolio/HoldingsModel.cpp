#include "pages/portfolio/HoldingsModel.h"

#include "app/kit/DayChangeBadge.h"
#include "app/kit/PnlText.h"
#include "control/ReplyDecoder.h"
#include "pages/portfolio/PortfolioRules.h"

#include <QSet>

#include <algorithm>

namespace quorvanta {

namespace {

// Rows replaced by a poll are usually the last hold on the previous overview's holdings: thousands of strings
// and series, made on the decoder thread. They are let go there too, not on the UI thread between two frames.
void releaseOffThread(QList<EnrichedHolding> &&rows)
{
    if (rows.size() < 256 || !rows.isDetached())
        return;
    ReplyDecoder::pool().start([rows = std::move(rows)]() mutable { rows = QList<EnrichedHolding>(); });
}

// Whether a row shows the same holding as before. In market hours nearly every row has new figures at every
// poll: they are compared first, so a changed row is told apart without comparing its dozen strings.
bool sameRow(const EnrichedHolding &a, const EnrichedHolding &b)
{
    return a.priceAsOf == b.priceAsOf && a.price == b.price && a.marketValue == b.marketValue
           && a.dayChangePct == b.dayChangePct && a.gain == b.gain && a == b;
}

// Whether a row's own texts (what decides its layout) are the same; its figures may differ.
bool sameLabels(const EnrichedHolding &a, const EnrichedHolding &b)
{
    return a.symbol == b.symbol && a.exchange == b.exchange && a.venue == b.venue;
}

// Whether what a row's quantity and average cost cells show is the same.
bool sameFixedCells(const EnrichedHolding &a, const EnrichedHolding &b)
{
    return a.qty == b.qty && a.hasCostBasis == b.hasCostBasis && a.avg_cost == b.avg_cost && a.currency == b.currency;
}

} // namespace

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
    // The actions column shows no title; a screen reader still hears what the column holds.
    if (role == Qt::AccessibleTextRole)
        return section == actions ? QStringLiteral("Actions") : title(Column(section));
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

std::optional<HoldingsModel::RowChanges> HoldingsModel::compare(const QList<EnrichedHolding> &before,
                                                                const QList<EnrichedHolding> &after)
{
    if (before.isEmpty() || before.size() != after.size())
        return std::nullopt;
    for (qsizetype i = 0; i < after.size(); ++i)
        if (after.at(i).id != before.at(i).id)
            return std::nullopt;
    RowChanges out;
    out.before = before.constData();
    out.after = after.constData();
    out.size = before.size();
    for (int i = 0; i < after.size(); ++i) {
        if (sameRow(after.at(i), before.at(i)))
            continue;
        ++out.changed;
        if (out.labelsKept && !sameLabels(after.at(i), before.at(i)))
            out.labelsKept = false;
        if (out.figuresOnly && !sameFixedCells(after.at(i), before.at(i)))
            out.figuresOnly = false;
        if (!out.runs.isEmpty() && out.runs.last().second == i - 1)
            out.runs.last().second = i;
        else
            out.runs.append({i, i});
    }
    return out;
}

int HoldingsModel::setHoldings(QList<EnrichedHolding> holdings, const RowChanges *known)
{
    // The usual poll: the same holdings in the same order with new figures. The changed rows are found by
    // comparison (or were found already) and reported as runs; the new list then replaces the old one whole,
    // without copying a row.
    std::optional<RowChanges> found;
    if (!known || m_rows.isEmpty() || known->before != m_rows.constData() || known->after != holdings.constData()
        || known->size != m_rows.size() || holdings.size() != m_rows.size()) {
        found = compare(m_rows, holdings);
        known = found ? &*found : nullptr;
    }
    if (known) {
        m_labelsKept = known->labelsKept;
        m_figuresOnly = known->labelsKept && known->figuresOnly;
        std::swap(m_rows, holdings);
        releaseOffThread(std::move(holdings));
        for (const auto &[first, last] : std::as_const(known->runs))
            Q_EMIT dataChanged(index(first, 0), index(last, columnCount_ - 1));
        return known->changed;
    }

    m_labelsKept = false;
    m_figuresOnly = false;
    // The first fill (and a table emptied) is one step: no per-row signals, one index build.
    if (m_rows.isEmpty() || holdings.isEmpty()) {
        if (m_rows.isEmpty() && holdings.isEmpty())
            return 0;
        const int changed = int(std::max(m_rows.size(), holdings.size()));
        beginResetModel();
        m_rows = holdings;
        rebuildIndex();
        endResetModel();
        return changed;
    }

    QSet<qint64> incoming;
    incoming.reserve(holdings.size());
    for (const EnrichedHolding &h : holdings)
        incoming.insert(h.id);

    // Rows whose holding is gone leave, from the bottom up, a run of neighbours at a time.
    bool removed = false;
    for (int row = int(m_rows.size()) - 1; row >= 0; --row) {
        if (incoming.contains(m_rows.at(row).id))
            continue;
        int first = row;
        while (first > 0 && !incoming.contains(m_rows.at(first - 1).id))
            --first;
        beginRemoveRows({}, first, row);
        m_rows.remove(first, row - first + 1);
        endRemoveRows();
        removed = true;
        row = first;
    }
    if (removed)
        rebuildIndex();

    int changed = 0;
    // A run of neighbouring rows whose cells changed is reported as one range.
    int runStart = -1;
    auto closeRun = [&](int end) {
        if (runStart >= 0)
            Q_EMIT dataChanged(index(runStart, 0), index(end - 1, columnCount_ - 1));
        runStart = -1;
    };
    bool inserted = false;
    for (int i = 0; i < holdings.size(); ++i) {
        const EnrichedHolding &h = holdings.at(i);
        if (i < m_rows.size() && m_rows.at(i).id == h.id) {
            if (!sameRow(m_rows.at(i), h)) {
                m_rows[i] = h;
                if (runStart < 0)
                    runStart = i;
                ++changed;
            } else {
                closeRun(i);
            }
            continue;
        }
        closeRun(i);
        if (!m_rowOf.contains(h.id)) {
            // New holdings arrive a run at a time; the index is rebuilt once at the end.
            int last = i;
            while (last + 1 < holdings.size() && !m_rowOf.contains(holdings.at(last + 1).id))
                ++last;
            beginInsertRows({}, i, last);
            m_rows.insert(i, last - i + 1, EnrichedHolding());
            for (int k = i; k <= last; ++k)
                m_rows[k] = holdings.at(k);
            endInsertRows();
            changed += last - i + 1;
            inserted = true;
            i = last;
            continue;
        }
        // The core reordered rows we hold: one layout change, persistent indexes follow their holding.
        if (inserted)
            rebuildIndex();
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
    closeRun(int(holdings.size()));
    if (inserted)
        rebuildIndex();
    return changed;
}

} // namespace quorvanta

#include "moc_HoldingsModel.cpp"
