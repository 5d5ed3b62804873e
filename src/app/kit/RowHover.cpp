#include "app/kit/RowHover.h"

#include "app/kit/Motion.h"
#include "app/kit/Theme.h"

#include <QEvent>
#include <QVariantAnimation>
#include <QWidget>

namespace quorvanta {

RowHover::RowHover(QWidget *row) : QObject(row), m_row(row), m_animation(new QVariantAnimation(this))
{
    row->setAttribute(Qt::WA_Hover);
    row->setAutoFillBackground(true);
    row->installEventFilter(this);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_progress = value.toDouble();
        apply();
        Q_EMIT progressChanged(m_progress);
    });
    connect(&Appearance::instance(), &Appearance::changed, this, &RowHover::apply);
    apply();
}

QColor RowHover::fill(double progress)
{
    QColor c = Theme::color(ThemeColor::raised);
    c.setAlphaF(c.alphaF() * float(std::clamp(progress, 0.0, 1.0)));
    return c;
}

void RowHover::setHovering(bool hovering)
{
    if (m_hovering == hovering)
        return;
    m_hovering = hovering;
    m_animation->stop();
    m_animation->setStartValue(m_progress);
    m_animation->setEndValue(hovering ? 1.0 : 0.0);
    Motion::configure(*m_animation, Theme::quick(), Motion::motionOK());
    if (m_animation->duration() == 0) {
        m_progress = hovering ? 1.0 : 0.0;
        apply();
        Q_EMIT progressChanged(m_progress);
        return;
    }
    m_animation->start();
}

bool RowHover::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_row) {
        if (event->type() == QEvent::Enter || event->type() == QEvent::HoverEnter)
            setHovering(true);
        else if (event->type() == QEvent::Leave || event->type() == QEvent::HoverLeave)
            setHovering(false);
    }
    return QObject::eventFilter(watched, event);
}

void RowHover::apply()
{
    QPalette palette = m_row->palette();
    palette.setColor(QPalette::Window, fill(m_progress));
    m_row->setPalette(palette);
}

} // namespace quorvanta
