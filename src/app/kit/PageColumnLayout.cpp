/*
 * Holds a single item and centres it in a column no wider than the cap, with the side margins
 * taken off inside the column. The cap is asked for afresh through the callback at each
 * calculation that needs it.
 */
#include "app/kit/PageColumnLayout.h"

#include <algorithm>

namespace quorvanta {

PageColumnLayout::PageColumnLayout(QWidget *parent, std::function<int()> cap, int sideMargin)
    : QLayout(parent)
    , m_cap(std::move(cap))
    , m_side(sideMargin)
{
    setContentsMargins(0, 0, 0, 0);
}

PageColumnLayout::~PageColumnLayout()
{
    delete m_item;
}

void PageColumnLayout::addItem(QLayoutItem *item)
{
    // One item at most: a second one replaces the first, which the layout owns and so deletes.
    delete m_item;
    m_item = item;
}

QLayoutItem *PageColumnLayout::itemAt(int index) const
{
    return index == 0 ? m_item : nullptr;
}

QLayoutItem *PageColumnLayout::takeAt(int index)
{
    if (index != 0 || !m_item)
        return nullptr;
    // Ownership passes to the caller; the emptied m_item keeps the destructor from deleting the
    // item again.
    return std::exchange(m_item, nullptr);
}

int PageColumnLayout::count() const
{
    return m_item ? 1 : 0;
}

QSize PageColumnLayout::sizeHint() const
{
    if (!m_item)
        return {2 * m_side, 0};
    const QSize hint = m_item->sizeHint();
    return {std::min(hint.width() + 2 * m_side, m_cap()), hint.height()};
}

QSize PageColumnLayout::minimumSize() const
{
    if (!m_item)
        return {2 * m_side, 0};
    const QSize min = m_item->minimumSize();
    return {min.width() + 2 * m_side, min.height()};
}

int PageColumnLayout::innerWidth(int outerWidth) const
{
    return std::max(0, std::min(outerWidth, m_cap()) - 2 * m_side);
}

QRect PageColumnLayout::columnRect(const QRect &area) const
{
    const int width = std::min(area.width(), m_cap());
    // With an area 1600 wide and a cap of 1440 the column starts 80 in; side margins of 24 then
    // leave the item 1392.
    return {area.x() + (area.width() - width) / 2, area.y(), width, area.height()};
}

void PageColumnLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    if (!m_item)
        return;
    const QRect column = columnRect(rect);
    m_item->setGeometry(column.adjusted(m_side, 0, -m_side, 0));
}

bool PageColumnLayout::hasHeightForWidth() const
{
    return m_item && m_item->hasHeightForWidth();
}

int PageColumnLayout::heightForWidth(int width) const
{
    // Measured at the width setGeometry() will give the item, so that wrapped text gets the height
    // it needs.
    return m_item ? m_item->heightForWidth(innerWidth(width)) : 0;
}

Qt::Orientations PageColumnLayout::expandingDirections() const
{
    return Qt::Horizontal | (m_item ? (m_item->expandingDirections() & Qt::Vertical) : Qt::Orientations());
}

} // namespace quorvanta
