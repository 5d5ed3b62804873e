#pragma once

// The sections of the Equities and Cash tabs beside the holdings table. Each is made once and updated in place
// from every new overview.

#include "model/PortfolioOverview.h"
#include "pages/portfolio/PortfolioRules.h"
#include "pages/portfolio/SimpleRows.h"

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace quorvanta {

class BesideOrUnder;
class PnlText;

// The summary card of the Equities tab: the total value per currency with its gain, and the Invested,
// Holdings and Valued tiles.
class OverviewHeader final : public QWidget
{
    Q_OBJECT

public:
    explicit OverviewHeader(QWidget *parent = nullptr);
    void setOverview(const PortfolioOverview &overview);
    // The same, given the overview's equity holdings already picked out (and their totals per currency).
    void setOverview(const PortfolioOverview &overview, const QList<EnrichedHolding> &equities);
    void setOverview(const QList<EnrichedHolding> &equities, const QList<CurrencyTotal> &totals);
    // The same, given the Valued tile's text already worked out.
    void setOverview(const QList<EnrichedHolding> &equities, const QList<CurrencyTotal> &totals, const QString &valued);

    QStringList totalTexts() const;
    QLabel *investedValue() const { return m_invested; }
    QLabel *investedNote() const { return m_investedNote; }
    QLabel *holdingsValue() const { return m_holdings; }
    QLabel *valuedValue() const { return m_valued; }

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Each total's figure at the largest size that fits the card.
    void fitTotals();

    QVBoxLayout *m_totals;
    BesideOrUnder *m_tiles = nullptr;
    QList<QWidget *> m_totalRows;
    QLabel *m_invested;
    QLabel *m_investedNote;
    QLabel *m_holdings;
    QLabel *m_valued;
};

// The stacked bar per currency of how the value splits over the largest positions, with its legend.
class AllocationBar final : public QWidget
{
    Q_OBJECT

public:
    explicit AllocationBar(QWidget *parent = nullptr);
    void setHoldings(const QList<EnrichedHolding> &holdings);
    // The same, given the holdings' bars already worked out (groups with slices only).
    void setGroups(const QList<PortfolioRules::BarGroup> &groups);
    const QList<PortfolioRules::BarGroup> &groups() const { return m_groups; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return QSize(0, sizeHint().height()); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<PortfolioRules::BarGroup> m_groups;
};

// Invested against value per currency.
class PerformanceSection final : public QWidget
{
    Q_OBJECT

public:
    explicit PerformanceSection(QWidget *parent = nullptr);
    void setHoldings(const QList<EnrichedHolding> &holdings);
    // The same, given the holdings' performance already worked out.
    void setPerformance(const PortfolioRules::Performance &p);
    QStringList lineTexts() const;
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

private:
    QVBoxLayout *m_lines;
    QList<QWidget *> m_lineWidgets;
    QLabel *m_noCost;
};

// The line under the Equities sections: where prices come from and how old the overview is.
class PricesFooter final : public QWidget
{
    Q_OBJECT

public:
    explicit PricesFooter(QWidget *parent = nullptr);
    void setAsOf(const QDateTime &now, double asOf);
    double asOf() const { return m_asOf; }
    QLabel *label() const { return m_label; }

private:
    QLabel *m_label;
    double m_asOf = 0;
};

} // namespace quorvanta
