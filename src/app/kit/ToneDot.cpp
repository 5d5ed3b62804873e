/*
 * Paints a disc in a theme colour, centred in a fixed square widget. The colour is looked up at
 * each paint, so a change of appearance needs only the update() registered in the constructor.
 */
#include "app/kit/ToneDot.h"

#include "app/kit/Appearance.h"

#include <QPainter>

#include <cmath>

namespace quorvanta {

ToneDot::ToneDot(double diameter, ThemeColor color, QWidget *parent)
    : QWidget(parent)
    , m_diameter(diameter)
    , m_color(color)
{
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TransparentForMouseEvents);
    Appearance::follow(this, [this] { update(); });
}

void ToneDot::setColor(ThemeColor color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

QSize ToneDot::sizeHint() const
{
    // Rounded up so that the circle is not cut: a diameter of 7.5 gives a side of 8, with 0.25
    // left over at each edge.
    const int side = int(std::ceil(m_diameter));
    return {side, side};
}

void ToneDot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::color(m_color));
    const QRectF r((width() - m_diameter) / 2.0, (height() - m_diameter) / 2.0, m_diameter, m_diameter);
    painter.drawEllipse(r);
}

} // namespace quorvanta

#include "moc_ToneDot.cpp"
