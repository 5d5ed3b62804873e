#pragma once

#include "app/kit/Theme.h"

#include <QWidget>

#include <optional>

namespace quorvanta {

// The day's move: a rising or falling arrow and the signed percent, coloured by its sign; "—" in the muted
// colour when there is no finite move. Painted in one pass, so a table can draw it with paint() too.
class DayChangeBadge final : public QWidget
{
    Q_OBJECT

public:
    explicit DayChangeBadge(std::optional<double> pct, QWidget *parent = nullptr);

    std::optional<double> pct() const { return m_pct; }
    void setPct(std::optional<double> pct);

    static bool hasMove(std::optional<double> pct);
    static QString text(std::optional<double> pct);
    static ThemeColor color(std::optional<double> pct);
    // "arrow.up.right" at zero or above, "arrow.down.right" below; empty without a move.
    static QString iconName(std::optional<double> pct);
    // The width the badge needs.
    static int idealWidth(std::optional<double> pct);
    // Draws the badge right-aligned (or left-aligned) and vertically centred in `rect`.
    static void paint(QPainter &painter, const QRect &rect, std::optional<double> pct, Qt::Alignment align);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<double> m_pct;
};

} // namespace quorvanta
