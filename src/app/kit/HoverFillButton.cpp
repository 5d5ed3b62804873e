#include "app/kit/HoverFillButton.h"

#include "app/kit/Appearance.h"
#include "app/kit/CardStyle.h"
#include "app/kit/ColorMix.h"
#include "app/kit/Motion.h"

#include <QPainter>
#include <QVariantAnimation>

namespace quorvanta {


HoverFillButton::HoverFillButton(const QString &text, Look look, QWidget *parent)
    : QPushButton(text, parent), m_look(look), m_animation(new QVariantAnimation(this))
{
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFlat(true);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_progress = value.toDouble();
        update();
    });
    Appearance::follow(this, [this] { update(); });
}

double HoverFillButton::paintOpacity() const
{
    return isDown() ? 0.85 : 1.0;
}

QColor HoverFillButton::currentFill() const
{
    if (isChecked())
        return Theme::color(m_look.checkedFill);
    return mixColor(Theme::color(m_look.idleFill), Theme::color(m_look.hoverFill), m_progress);
}

void HoverFillButton::setHovering(bool hovering)
{
    if (hovering == m_hovering)
        return;
    m_hovering = hovering;
    m_animation->stop();
    m_animation->setStartValue(m_progress);
    m_animation->setEndValue(hovering ? 1.0 : 0.0);
    Motion::configure(*m_animation, Theme::quick(), Motion::motionOK());
    if (m_animation->duration() == 0) {
        m_progress = hovering ? 1.0 : 0.0;
        update();
        return;
    }
    m_animation->start();
}

void HoverFillButton::enterEvent(QEnterEvent *event)
{
    setHovering(true);
    QPushButton::enterEvent(event);
}

void HoverFillButton::leaveEvent(QEvent *event)
{
    setHovering(false);
    QPushButton::leaveEvent(event);
}

QSize HoverFillButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    int w = text().isEmpty() ? 0 : metrics.horizontalAdvance(text());
    int h = metrics.height();
    if (!icon().isNull()) {
        w += iconSize().width() + (text().isEmpty() ? 0 : 6);
        h = std::max(h, iconSize().height());
    }
    return {w + 2 * m_look.padX, h + 2 * m_look.padY};
}

void HoverFillButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(paintOpacity());
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = m_look.radius < 0 ? box.height() / 2 : m_look.radius;
    const QPainterPath shape = CardStyle::shape(box, radius);
    p.fillPath(shape, currentFill());
    p.setPen(QPen(Theme::color(hasFocus() ? ThemeColor::accent : m_look.outline), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);

    // Content: the icon, then the text, centred together.
    const QFontMetrics metrics(font());
    const int textW = text().isEmpty() ? 0 : metrics.horizontalAdvance(text());
    const QSize iconSz = icon().isNull() ? QSize() : iconSize();
    const int gap = !icon().isNull() && textW > 0 ? 6 : 0;
    const int total = iconSz.width() + gap + textW;
    int x = (width() - total) / 2;
    if (!icon().isNull()) {
        const QRect iconRect(x, (height() - iconSz.height()) / 2, iconSz.width(), iconSz.height());
        icon().paint(&p, iconRect, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
        x += iconSz.width() + gap;
    }
    if (textW > 0) {
        p.setFont(font());
        p.setPen(Theme::color(isChecked() ? m_look.checkedInk : m_look.ink));
        p.drawText(QRect(x, 0, textW + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }
}

} // namespace quorvanta
