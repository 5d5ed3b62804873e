#pragma once

#include "app/kit/Theme.h"

#include <QWidget>

namespace quorvanta {

// A filled circle `diameter` points across in a theme colour, drawn at paint time so it follows light and dark.
class ToneDot final : public QWidget
{
    Q_OBJECT
public:
    ToneDot(double diameter, ThemeColor color, QWidget *parent = nullptr);
    void setColor(ThemeColor color);
    ThemeColor color() const { return m_color; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_diameter;
    ThemeColor m_color;
};

} // namespace quorvanta
