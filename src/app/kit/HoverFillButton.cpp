/*
 * Paints a push button entirely from its Look: two eased progress values, one for hover and one
 * for checked, ask for a repaint as they move, and each repaint blends its colours from their
 * current values. The size hint and the painting measure icon, gap and text separately, so a
 * change to the content's layout belongs in both.
 */
#include "app/kit/HoverFillButton.h"

#include "app/kit/Appearance.h"
#include "app/kit/CardStyle.h"
#include "app/kit/ColorMix.h"
#include "app/kit/EasedState.h"

#include <QPainter>

namespace quorvanta {


HoverFillButton::HoverFillButton(const QString &text, Look look, QWidget *parent)
    : QPushButton(text, parent), m_look(look), m_hover(new EasedState(this)), m_checked(new EasedState(this))
{
    setCursor(Qt::PointingHandCursor);
    setFlat(true);
    m_hover->track(this);
    connect(m_hover, &EasedState::progressChanged, this, qOverload<>(&QWidget::update));
    connect(m_checked, &EasedState::progressChanged, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::toggled, m_checked, &EasedState::set);
    // Theme colours are looked up anew at each paint and none are stored, so a repaint is enough
    // to pick up a new appearance.
    Appearance::follow(this, [this] { update(); });
}

double HoverFillButton::paintOpacity() const
{
    return isDown() ? 0.85 : 1.0;
}

QColor HoverFillButton::currentFill() const
{
    const QColor unchecked = mixColor(Theme::color(m_look.idleFill), Theme::color(m_look.hoverFill), m_hover->progress());
    // The hover blend is the starting point of the checked blend, so hovering matters less as
    // checking eases in and not at all at progress 1.
    return mixColor(unchecked, Theme::color(m_look.checkedFill), m_checked->progress());
}

QColor HoverFillButton::currentInk() const
{
    return mixColor(Theme::color(m_look.ink), Theme::color(m_look.checkedInk), m_checked->progress());
}

double HoverFillButton::hoverProgress() const
{
    return m_hover->progress();
}

QSize HoverFillButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    int w = text().isEmpty() ? 0 : metrics.horizontalAdvance(text());
    int h = metrics.height();
    if (!icon().isNull()) {
        // The gap of 6 counts only between an icon and text: a 16-wide icon, 40-wide text and padX
        // 12 give 16 + 6 + 40 + 24 = 86.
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
    // Half a unit inwards, the one-wide outline centred on this edge stays within the widget
    // instead of being clipped.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = m_look.radius < 0 ? box.height() / 2 : m_look.radius;
    const QPainterPath shape = CardStyle::shape(box, radius);
    p.fillPath(shape, currentFill());
    // Keyboard focus draws the outline even for a look without one.
    if (m_look.outlined || hasFocus()) {
        p.setPen(QPen(Theme::color(hasFocus() ? ThemeColor::accent : m_look.outline), 1));
        p.setBrush(Qt::NoBrush);
        p.drawPath(shape);
    }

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
        p.setPen(currentInk());
        p.drawText(QRect(x, 0, textW + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }
}

} // namespace quorvanta

#include "moc_HoverFillButton.cpp"
