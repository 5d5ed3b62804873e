#pragma once

#include "app/kit/Theme.h"

#include <model/ResearchVerdict.h>

#include <QWidget>

namespace quorvanta {

// A half-circle gauge of a score out of 100, its value under it.
class GaugeArc final : public QWidget
{
    Q_OBJECT
public:
    GaugeArc(double value, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_value;
};

// A thin bar filled in the ratio value / maxValue (at least 2 points).
class MeterBar final : public QWidget
{
    Q_OBJECT
public:
    MeterBar(double value, double maxValue, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_value, m_max;
};

// The compact summary of a computed verdict: conviction gauge, expected return and gates, quality and
// confidence meters, and chips for valuation, moat and the margin of safety.
class VerdictScorecard final : public QWidget
{
    Q_OBJECT
public:
    VerdictScorecard(const VerdictComputed &verdict, QWidget *parent);
};

} // namespace quorvanta
