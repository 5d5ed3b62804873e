/*
 * Paints a themed card behind its children and repaints whenever the appearance changes.
 */
#include "pages/settings/preferences/RoundedPanel.h"

#include "app/kit/Appearance.h"
#include "app/kit/CardStyle.h"
#include "state/UiScale.h"

#include <QPainter>

namespace quorvanta {

RoundedPanel::RoundedPanel(double radius, QWidget *parent) : QWidget(parent), m_radius(radius)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    connect(&Appearance::instance(), &Appearance::changed, this, qOverload<>(&QWidget::update));
}

void RoundedPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const CardStyle style{UiScale::scaledF(m_radius), ThemeColor::surface, ThemeColor::hairline, 0};
    // Pulled in half a pixel per side, so the outline stays inside the widget: 100 × 40 gives 99 ×
    // 39 from (0.5, 0.5).
    style.paint(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

} // namespace quorvanta

#include "moc_RoundedPanel.cpp"
