#pragma once

#include "app/kit/SteadyLabel.h"

#include <QFont>
#include <QWidget>

#include <optional>

namespace quorvanta {

// A signed money figure with an optional percentage in brackets, coloured by its sign: the amount through
// Money::format in its own currency (no plus sign added), the percent as "(+2.3%)" in the secondary colour.
// A missing amount is the em dash in the muted colour.
class PnlText final : public QWidget
{
    Q_OBJECT

public:
    PnlText(std::optional<double> value, std::optional<QString> currency, std::optional<double> percent,
            const QFont &font, QWidget *parent = nullptr);

    // Updates the figure in place.
    void setFigure(std::optional<double> value, std::optional<QString> currency, std::optional<double> percent);

    // "—" without a value, else the amount in its currency.
    static QString amountText(std::optional<double> value, const std::optional<QString> &currency);
    // "(+2.3%)", "(—)" for a percent that is not finite; empty without a value or a percent.
    static QString percentText(std::optional<double> value, std::optional<double> percent);

    QString text() const;
    QLabel *amountLabel() const { return m_amount; }
    QLabel *percentLabel() const { return m_percent; }

private:
    SteadyLabel *m_amount;
    SteadyLabel *m_percent;
};

} // namespace quorvanta
