#pragma once

#include "model/PortfolioOverview.h"

#include <QWidget>

class QGridLayout;
class QLabel;

namespace quorvanta {

class EasedState;
class IndexCard;

// The "MARKETS" block: a header with the market's state and the tape time, one card per index (kept by its
// spec across polls) in a grid of columns 210 to 340 wide, and a footnote. Nothing at all without indices.
class IndexTape final : public QWidget
{
    Q_OBJECT

public:
    explicit IndexTape(QWidget *parent = nullptr);
    void setIndices(const QList<MarketIndex> &indices, bool marketOpen);
    // The market opened or closed since the indices came: the header says so, with the same tape time.
    void setMarketOpen(bool marketOpen);

    QList<IndexCard *> cards() const { return m_cards; }
    QLabel *statusLabel() const { return m_status; }
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // `card` opened it: the focus goes back to it when the chart closes, however it was pressed.
    void indexSelected(const quorvanta::ChartSubject &subject, QWidget *card);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void writeStatus();
    void relayout();
    // The least width of a column: 210 points, or what the widest card asks.
    int columnLeast() const;

    QWidget *m_header;
    QWidget *m_dot;
    QLabel *m_status;
    QWidget *m_status_row;
    QGridLayout *m_grid;
    QLabel *m_footnote;
    QList<IndexCard *> m_cards;
    QString m_time; // the tape time of the indices shown
    int m_columns = 0;
    bool m_open = false;
};

class IndexCard final : public QWidget
{
    Q_OBJECT

public:
    explicit IndexCard(QWidget *parent = nullptr);
    void setIndex(const MarketIndex &index);
    const MarketIndex &index() const { return m_index; }
    QLabel *valueLabel() const { return m_value; }
    QLabel *moveLabel() const { return m_move; }
    bool hovering() const;
    // 0 … 1: how far the hover look has come (eased with motion).
    double hoverProgress() const;

Q_SIGNALS:
    void selected();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    MarketIndex m_index;
    QLabel *m_label;
    QWidget *m_chartIcon;
    QLabel *m_value;
    QWidget *m_arrow;
    QLabel *m_move;
    QLabel *m_percent;
    QWidget *m_spark;
    EasedState *m_hover;
};

} // namespace quorvanta
