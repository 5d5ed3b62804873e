/*
 * Turns the pointer entering and leaving a row into an eased progress and paints it as the opacity
 * of the row's background. The event filter only switches m_state; the colour follows from its
 * progressChanged signal, applied to the row before the signal is passed on. A change of
 * appearance runs apply() again, so the colour follows the theme at rest too.
 */
#include "app/kit/RowHover.h"

#include "app/kit/Appearance.h"
#include "app/kit/EasedState.h"
#include "app/kit/Theme.h"

#include <QEvent>
#include <QWidget>

#include <algorithm>

namespace quorvanta {

RowHover::RowHover(QWidget *row) : QObject(row), m_row(row), m_state(new EasedState(this, Theme::quick()))
{
    row->setAttribute(Qt::WA_Hover);
    // Without this a child widget does not paint its palette's Window colour, the one apply()
    // sets.
    row->setAutoFillBackground(true);
    row->installEventFilter(this);
    connect(m_state, &EasedState::progressChanged, this, [this](double progress) {
        apply();
        Q_EMIT progressChanged(progress);
    });
    connect(&Appearance::instance(), &Appearance::changed, this, &RowHover::apply);
    apply();
}

bool RowHover::hovering() const
{
    return m_state->isOn();
}

double RowHover::progress() const
{
    return m_state->progress();
}

QColor RowHover::fill(double progress)
{
    QColor c = Theme::color(ThemeColor::raised);
    // Scales the theme colour's own alpha: an alpha of 0.5 at progress 0.5 gives 0.25. The clamp
    // keeps a progress outside 0 to 1 from producing an invalid alpha.
    c.setAlphaF(c.alphaF() * float(std::clamp(progress, 0.0, 1.0)));
    return c;
}

void RowHover::setHovering(bool hovering)
{
    m_state->set(hovering);
}

bool RowHover::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_row) {
        if (event->type() == QEvent::Enter || event->type() == QEvent::HoverEnter)
            setHovering(true);
        else if (event->type() == QEvent::Leave || event->type() == QEvent::HoverLeave)
            setHovering(false);
    }
    // The event is watched, not consumed, so the row still handles it itself.
    return QObject::eventFilter(watched, event);
}

void RowHover::apply()
{
    QPalette palette = m_row->palette();
    palette.setColor(QPalette::Window, fill(progress()));
    m_row->setPalette(palette);
}

} // namespace quorvanta

#include "moc_RowHover.cpp"
