/*
 * Keeps one box layout and turns it between a row and a column by comparing the widget's width
 * with the width its parts ask side by side. Resizes, layout requests and setEqualShares() lead to
 * arrange(), which acts only when the answer differs from the present direction. That direction is
 * the only record of the state; the lists of aligned parts and dividers hold what has to change
 * along with it.
 */
#include "app/kit/BesideOrUnder.h"

#include <QBoxLayout>
#include <QEvent>

namespace quorvanta {

BesideOrUnder::BesideOrUnder(int spacing, QWidget *parent)
    : QWidget(parent), m_row(new QBoxLayout(QBoxLayout::LeftToRight, this))
{
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(spacing);
}

void BesideOrUnder::addPart(QLayout *part, int stretch)
{
    m_row->addLayout(part, stretch);
}

void BesideOrUnder::addPart(QWidget *part, Qt::Alignment beside, Qt::Alignment under)
{
    part->setParent(this);
    // The part takes the alignment of the present state here, because arrange() sets alignments
    // only when the direction turns.
    m_row->addWidget(part, m_equalShares ? 1 : 0, sideBySide() ? beside : under);
    m_aligned.append({part, beside, under});
}

void BesideOrUnder::addDivider(QWidget *divider)
{
    divider->setParent(this);
    m_row->addWidget(divider);
    m_dividers.append(divider);
    divider->setVisible(sideBySide());
}

void BesideOrUnder::addStretch()
{
    m_row->addStretch(1);
}

void BesideOrUnder::setEqualShares(bool equal)
{
    m_equalShares = equal;
    for (int i = 0; i < m_row->count(); ++i) {
        QLayoutItem *item = m_row->itemAt(i);
        // A nested layout has no widget, so it is not found among the dividers and counts as a
        // part.
        if (!item->spacerItem() && !m_dividers.contains(item->widget()))
            m_row->setStretch(i, equal ? 1 : 0);
    }
    arrange();
    updateGeometry();
}

bool BesideOrUnder::sideBySide() const
{
    return m_row->direction() == QBoxLayout::LeftToRight;
}

// In a row the layout's own minimum width is the sum of its parts, which would stop the widget
// from ever getting narrow enough to stack them. The widest single part is all a column needs.
QSize BesideOrUnder::minimumSizeHint() const
{
    int widest = 0;
    for (int i = 0; i < m_row->count(); ++i) {
        QLayoutItem *item = m_row->itemAt(i);
        if (item->spacerItem() || m_dividers.contains(item->widget()))
            continue;
        if (QWidget *w = item->widget(); w && w->isHidden())
            continue;
        widest = std::max(widest, item->minimumSize().width());
    }
    return {widest, QWidget::minimumSizeHint().height()};
}

// Gives the same answer in either direction: a divider counts even while stacking hides it, else
// the row would seem to fit, turn back and no longer fit. With spacing 10, parts asking 100 and 60
// and a divider 1 wide, the row asks 161 + 2 × 10 = 181; with equal shares it asks 1 + 2 × 100 +
// 20 = 221.
int BesideOrUnder::besideWidth() const
{
    int width = 0;
    int parts = 0;
    int shares = 0;
    int widest = 0;
    for (int i = 0; i < m_row->count(); ++i) {
        QLayoutItem *item = m_row->itemAt(i);
        if (item->spacerItem())
            continue;
        QWidget *w = item->widget();
        if (m_dividers.contains(w)) {
            // A plain widget without a layout has a size hint of -1, so a divider given a fixed
            // width is measured by its minimum width.
            width += std::max(w->sizeHint().width(), w->minimumWidth());
        } else if (w && w->isHidden()) {
            continue;
        } else {
            const int asks = item->sizeHint().width();
            widest = std::max(widest, asks);
            ++shares;
            if (!m_equalShares)
                width += asks;
        }
        ++parts;
    }
    if (m_equalShares)
        width += shares * widest;
    return width + std::max(parts - 1, 0) * m_row->spacing();
}

bool BesideOrUnder::event(QEvent *event)
{
    // A part shown, hidden or given another text changes the room the row asks for.
    if (event->type() == QEvent::LayoutRequest)
        arrange();
    return QWidget::event(event);
}

void BesideOrUnder::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void BesideOrUnder::arrange()
{
    const bool side = width() >= besideWidth();
    // Turning the row changes the geometry and so brings another layout request back here through
    // event(); this return ends that round.
    if (side == sideBySide())
        return;
    m_row->setDirection(side ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    for (const Aligned &aligned : std::as_const(m_aligned))
        m_row->setAlignment(aligned.part, side ? aligned.beside : aligned.under);
    for (QWidget *divider : std::as_const(m_dividers))
        divider->setVisible(side);
    updateGeometry();
}

} // namespace quorvanta

#include "moc_BesideOrUnder.cpp"
