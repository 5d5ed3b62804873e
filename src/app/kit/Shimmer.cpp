/*
 * Drives a loading pulse by watching its placeholder's show and hide events. The first show starts
 * an animation whose values reach setOpacity, which stores the opacity and asks the blocks to
 * repaint. Each block then pulls the value back through opacityAt while painting, so blocks hold
 * no link to the shimmer that dims them.
 */
#include "app/kit/Shimmer.h"

#include "app/kit/CardStyle.h"
#include "app/kit/Motion.h"
#include "app/kit/Theme.h"

#include <QEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace quorvanta {

Shimmer::Shimmer(QWidget *placeholder)
    : QObject(placeholder), m_target(placeholder)
{
    placeholder->installEventFilter(this);
    // A placeholder already on screen has had its Show event, so the filter alone would not start
    // the pulse.
    if (placeholder->isVisible())
        turnOn();
}

double Shimmer::opacityAt(const QWidget *block)
{
    // The window itself is still searched before the walk ends; a shimmer outside that window has
    // no effect.
    for (const QWidget *w = block; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        if (const auto *shimmer = w->findChild<const Shimmer *>(QString(), Qt::FindDirectChildrenOnly))
            return shimmer->m_opacity;
    }
    return 1.0;
}

void Shimmer::setOpacity(double opacity)
{
    if (opacity == m_opacity)
        return;
    m_opacity = opacity;
    // Only the blocks change: the gaps between them are not painted again.
    if (auto *block = qobject_cast<PlaceholderBlock *>(m_target))
        block->update();
    for (PlaceholderBlock *block : m_target->findChildren<PlaceholderBlock *>())
        block->update();
}

bool Shimmer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_target && event->type() == QEvent::Show) {
        // With reduced motion the animation exists but is stopped, not paused, so showing the
        // placeholder again leaves it dimmed.
        if (!m_on)
            turnOn();
        else if (m_animation && m_animation->state() == QAbstractAnimation::Paused)
            m_animation->resume();
    } else if (watched == m_target && event->type() == QEvent::Hide && pulsing()) {
        // A placeholder off screen (its page left, its window minimised, the content in) shows no pulse: the
        // animation would otherwise wake the application at the display's rate for as long as it lives.
        m_animation->pause();
    }
    return QObject::eventFilter(watched, event);
}

bool Shimmer::pulsing() const
{
    return m_animation && m_animation->state() == QAbstractAnimation::Running;
}

void Shimmer::turnOn()
{
    // Set before anything else, so later Show events take the resume branch instead of creating a
    // second animation.
    m_on = true;
    m_animation = new QVariantAnimation(this);
    m_animation->setStartValue(1.0);
    m_animation->setEndValue(dimmedOpacity);
    Motion::configure(*m_animation, Theme::pulse(), Motion::motionOK());
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setOpacity(value.toDouble()); });
    if (m_animation->duration() == 0) {
        // Without motion the placeholder dims once and stays there.
        setOpacity(dimmedOpacity);
        return;
    }
    m_animation->start();
}

PlaceholderBlock::PlaceholderBlock(int height, qreal radius, QWidget *parent) : QWidget(parent), m_radius(radius)
{
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Loading"));
    connect(&Appearance::instance(), &Appearance::changed, this, qOverload<>(&QWidget::update));
}

void PlaceholderBlock::paintEvent(QPaintEvent *)
{
    const QColor color = Theme::color(ThemeColor::surface);
    const qreal ratio = devicePixelRatioF();
    if (m_shape.isNull() || m_shape.deviceIndependentSize() != QSizeF(size()) || m_shape.devicePixelRatio() != ratio
        || m_shapeColor != color.rgba()) {
        // Allocated in device pixels: a 100 × 20 block at ratio 2 gets 200 × 40, while drawing
        // below still uses layout coordinates.
        m_shape = QPixmap((QSizeF(size()) * ratio).toSize());
        m_shape.setDevicePixelRatio(ratio);
        // A new pixmap's content is undefined, and the corners outside the rounded shape must let
        // the background through.
        m_shape.fill(Qt::transparent);
        QPainter shape(&m_shape);
        shape.setRenderHint(QPainter::Antialiasing);
        shape.fillPath(CardStyle::shape(QRectF(rect()), m_radius), color);
        m_shapeColor = color.rgba();
    }
    QPainter painter(this);
    painter.setOpacity(Shimmer::opacityAt(this));
    painter.drawPixmap(0, 0, m_shape);
}

} // namespace quorvanta

#include "moc_Shimmer.cpp"
