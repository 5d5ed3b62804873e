/*
 * Paints a status dot from two flags, turning them into a theme colour at paint time, so an
 * appearance change needs only a repaint.
 */
#include "app/kit/StatusDot.h"

#include "app/kit/Appearance.h"
#include "state/UiScale.h"

#include <QPainter>

namespace quorvanta {

namespace {
constexpr int dotSize = 8;
}

StatusDot::StatusDot(bool ok, bool attention, QWidget *parent)
    : QWidget(parent)
    , m_ok(ok)
    , m_attention(attention)
    , m_topPadding(UiScale::scaled(4))
{
    // Reads m_topPadding, which the initialiser list has set by now; a padding of 4 gives a fixed
    // 8 × 12.
    setFixedSize(sizeHint());
    connect(&Appearance::instance(), &Appearance::changed, this, qOverload<>(&QWidget::update));
}

ThemeColor StatusDot::colorFor(bool ok, bool attention)
{
    // Attention is tested first, so ok = true with attention = true still gives danger.
    if (attention)
        return ThemeColor::danger;
    return ok ? ThemeColor::ok : ThemeColor::inkMuted;
}

void StatusDot::setState(bool ok, bool attention)
{
    if (ok == m_ok && attention == m_attention)
        return;
    m_ok = ok;
    m_attention = attention;
    update();
}

QSize StatusDot::sizeHint() const
{
    return {dotSize, dotSize + m_topPadding};
}

void StatusDot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::color(color()));
    painter.drawEllipse(QRectF(0, m_topPadding, dotSize, dotSize));
}

} // namespace quorvanta

#include "moc_StatusDot.cpp"
