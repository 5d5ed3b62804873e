#pragma once

#include <QString>
#include <QWidget>

#include <optional>

namespace quorvanta {

// The bear-to-bull fair-value range with the base case and, when given, the price and the entry marked on it;
// a legend of the three amounts under it.
class FairValueRangeBar final : public QWidget
{
    Q_OBJECT
public:
    FairValueRangeBar(double bear, double base, double bull, std::optional<double> price, std::optional<double> entry,
                      std::optional<QString> currency, QWidget *parent);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString money(double amount) const;
    int barAreaHeight() const;

    double m_bear, m_base, m_bull;
    std::optional<double> m_price, m_entry;
    std::optional<QString> m_currency;
};

} // namespace quorvanta
