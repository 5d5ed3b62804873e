#pragma once

#include "app/kit/Theme.h"

#include <QWidget>

namespace quorvanta {

// A rounded rectangle behind its layout: filled with `fill` at `fillOpacity`, outlined with `stroke` at
// `strokeOpacity`.
class TintedFrame final : public QWidget
{
public:
    TintedFrame(ThemeColor fill, double fillOpacity, ThemeColor stroke, double strokeOpacity, double radius,
                QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ThemeColor m_fill;
    double m_fillOpacity;
    ThemeColor m_stroke;
    double m_strokeOpacity;
    double m_radius;
};

} // namespace quorvanta
