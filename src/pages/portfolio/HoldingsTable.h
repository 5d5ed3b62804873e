#pragma once

#include "model/PortfolioOverview.h"

#include <QTableView>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QSortFilterProxyModel;

namespace quorvanta {

class HoldingsModel;

// The holdings table: a header row, one painted row per holding (symbol with exchange, venue and sparkline,
// quantity, average cost, price, value, gain, day move, research button) and the count line with the totals
// per currency. Rows update in place; the hovered row is raised; a click opens the chart, the research button
// the holding's dossier. Narrow widths drop the middle columns and the sparkline.
class HoldingsTable final : public QWidget
{
    Q_OBJECT

public:
    explicit HoldingsTable(QWidget *parent = nullptr);

    // Applies the tab's holdings and the equity holdings of the overview (for the count line).
    int setHoldings(const QList<EnrichedHolding> &holdings, const QList<EnrichedHolding> &equities);

    HoldingsModel *model() const { return m_model; }
    QTableView *view() const { return m_view; }
    QSortFilterProxyModel *proxy() const { return m_proxy; }
    QLabel *countLabel() const { return m_count; }
    QStringList totalsTexts() const;
    bool isCompact() const { return m_compact; }
    int hoveredRow() const { return m_hoveredRow; }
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
    void applyLayout();
    void activate(const QModelIndex &index, const QPoint &pos);

    HoldingsModel *m_model;
    QSortFilterProxyModel *m_proxy;
    QTableView *m_view;
    QWidget *m_countRow;
    QLabel *m_count;
    QHBoxLayout *m_totalsLayout;
    QList<QLabel *> m_totals;
    bool m_compact = false;
    bool m_resortQueued = false;
    int m_hoveredRow = -1;
};

} // namespace quorvanta
