#pragma once

#include "model/PortfolioOverview.h"
#include "pages/portfolio/HoldingsModel.h"

#include <QFont>
#include <QTableView>
#include <QWidget>

#include <memory>
#include <utility>

class QHBoxLayout;
class QLabel;

namespace quorvanta {

class EasedState;
class SteadyLabel;

// The holdings table: a header row, one painted row per holding (symbol with exchange, venue and sparkline,
// quantity, average cost, price, value, gain, day move, research button) and the count line with the totals
// per currency, in the core's order. Rows update in place; the hovered row is raised, eased; a click opens the
// chart, the research button the holding's dossier. The figure columns are as wide as their widest figure
// needs; a row whose wide layout does not fit turns compact on its own (holding, value over day move, research),
// and the whole table does when the figure columns do not fit at all.
class HoldingsTable final : public QWidget
{
    Q_OBJECT

public:
    explicit HoldingsTable(QWidget *parent = nullptr);

    // Applies the tab's holdings and the equity holdings of the overview (for the count line).
    int setHoldings(QList<EnrichedHolding> holdings, const QList<EnrichedHolding> &equities);
    // The same, given the equity holdings' totals per currency already worked out.
    int setHoldings(QList<EnrichedHolding> holdings, const QList<EnrichedHolding> &equities,
                    const QList<CurrencyTotal> &totals);
    // The rows holding each figure column's widest figures, found in one pass over a list of holdings anywhere
    // (the overview's decoder thread does it); they keep the list they were found in.
    struct WidestFigures;
    static std::shared_ptr<const WidestFigures> widestFigures(const QList<EnrichedHolding> &holdings);
    // The same, given what changed from the rows held now (see HoldingsModel::setHoldings) and the widest
    // figures of `holdings`, each taken only when it was worked out for these very lists.
    int setHoldings(QList<EnrichedHolding> holdings, const QList<EnrichedHolding> &equities,
                    const QList<CurrencyTotal> &totals, const HoldingsModel::RowChanges *known,
                    const WidestFigures *widest);

    HoldingsModel *model() const { return m_model; }
    QTableView *view() const { return m_view; }
    QLabel *countLabel() const { return m_count; }
    QStringList totalsTexts() const;
    // Whether the whole table shows the compact layout; whether a row does (on its own or with the table).
    bool isCompact() const { return m_compact; }
    bool isRowCompact(int row) const;
    int hoveredRow() const { return m_hoveredRow; }
    // The hover highlight of a row, 0 … 1 (eased in and out where motion is allowed).
    double hoverProgress(int row) const;
    // The width a figure column takes (at least its own fixed width, more when its figures need it).
    int columnWidth(int column) const { return m_columnWidth.value(column); }
    // The research button's rectangle inside a row's actions cell.
    static QRect researchButtonRect(const QRect &cell);

Q_SIGNALS:
    void chartRequested(const quorvanta::ChartSubject &subject);
    void researchRequested(const quorvanta::EnrichedHolding &holding);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitHeight();
    // Sizes the figure columns to their widest figures; true when a width changed (the layout was then applied).
    bool fitColumns(const WidestFigures *known = nullptr);
    void applyLayout();
    void setHovered(int row);
    void activate(const QModelIndex &index, const QPoint &pos);

    HoldingsModel *m_model;
    QTableView *m_view;
    QWidget *m_countRow;
    QLabel *m_count;
    QHBoxLayout *m_totalsLayout;
    QList<SteadyLabel *> m_totals;
    bool m_compact = false;
    int m_hoveredRow = -1;
    int m_fadingRow = -1;
    EasedState *m_hoverIn;
    EasedState *m_hoverOut;
    QList<int> m_columnWidth;
    QList<bool> m_rowCompact;
    QList<int> m_labelWidths; // per row, the width its symbol or sub line needs; -1 until measured
    std::pair<QFont, QFont> m_labelFonts;
};

} // namespace quorvanta
