#include "app/kit/SteadyLabel.h"

#include <QEvent>
#include <QStyle>

#include <algorithm>

namespace quorvanta {

SteadyLabel::SteadyLabel(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    fit();
}

void SteadyLabel::setText(const QString &text)
{
    if (text == QLabel::text())
        return;
    // Held at its size, the label's own request for a new layout goes nowhere: one is asked below only when the
    // size moves.
    QLabel::setText(text);
    fit();
}

void SteadyLabel::setKeepsWidestOfSameLength(bool keeps)
{
    m_keepsWidest = keeps;
    m_widestLength = -1;
    fit();
}

void SteadyLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
        m_widestLength = -1;
        fit();
        break;
    default:
        break;
    }
}

QSize SteadyLabel::naturalSize() const
{
    // Measured as a one-line plain-text label measures itself (without centring, whose halving rounds).
    const QMargins m = contentsMargins();
    const int extra = 2 * margin();
    const int flags = int(QStyle::visualAlignment(layoutDirection(), alignment())) & ~(Qt::AlignVCenter | Qt::AlignHCenter);
    const int room = 2000 - extra - m.left() - m.right();
    const QRect bounds = fontMetrics().boundingRect(0, 0, room, 2000, flags, text());
    return QSize(bounds.width() + extra + m.left() + m.right(), bounds.height() + extra + m.top() + m.bottom());
}

void SteadyLabel::fit()
{
    // A size held fixed leaves the layouts above alone until it changes; setting another one asks them once.
    QSize need = naturalSize();
    if (m_keepsWidest) {
        if (text().size() != m_widestLength) {
            m_widestLength = text().size();
            m_widest = 0;
        }
        m_widest = std::max(m_widest, need.width());
        need.setWidth(m_widest);
    }
    if (minimumSize() != need || maximumSize() != need)
        setFixedSize(need);
}

} // namespace quorvanta

#include "moc_SteadyLabel.cpp"
