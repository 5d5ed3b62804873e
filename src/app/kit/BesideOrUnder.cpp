#include "app/kit/BesideOrUnder.h"

#include <QBoxLayout>
#include <QEvent>

namespace quorvanta {

BesideOrUnder::BesideOrUnder(int spacing, QWidget *parent)
    : QWidget(parent), m_row(new QBoxLayout(QBoxLayout::LeftToRight, this)), m_spacing(spacing), m_spacingUnder(spacing)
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
    m_row->addWidget(part, 0, sideBySide() ? beside : under);
    m_aligned.append({part, beside, under});
}

void BesideOrUnder::addShare(QWidget *part)
{
    part->setParent(this);
    m_row->addWidget(part, 1);
    m_shares.append(part);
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

void BesideOrUnder::setSpacingUnder(int spacing)
{
    m_spacingUnder = spacing;
    if (!sideBySide())
        m_row->setSpacing(spacing);
}

bool BesideOrUnder::sideBySide() const
{
    return m_row->direction() == QBoxLayout::LeftToRight;
}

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

int BesideOrUnder::besideWidth() const
{
    int width = 0;
    int parts = 0;
    int shares = 0;
    int widestShare = 0;
    for (int i = 0; i < m_row->count(); ++i) {
        QLayoutItem *item = m_row->itemAt(i);
        if (item->spacerItem())
            continue;
        QWidget *w = item->widget();
        if (m_dividers.contains(w)) {
            width += std::max(w->sizeHint().width(), w->minimumWidth());
        } else if (w && w->isHidden()) {
            continue;
        } else if (m_shares.contains(w)) {
            widestShare = std::max(widestShare, item->sizeHint().width());
            ++shares;
        } else {
            width += item->sizeHint().width();
        }
        ++parts;
    }
    return width + shares * widestShare + std::max(parts - 1, 0) * m_spacing;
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
    if (side == sideBySide())
        return;
    m_row->setDirection(side ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_row->setSpacing(side ? m_spacing : m_spacingUnder);
    for (const Aligned &aligned : std::as_const(m_aligned))
        m_row->setAlignment(aligned.part, side ? aligned.beside : aligned.under);
    for (QWidget *divider : std::as_const(m_dividers))
        divider->setVisible(side);
    updateGeometry();
}

} // namespace quorvanta

#include "moc_BesideOrUnder.cpp"
