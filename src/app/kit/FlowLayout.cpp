#include "app/kit/FlowLayout.h"

#include <QWidget>

#include <algorithm>

namespace quorvanta {

FlowLayout::FlowLayout(QWidget *parent, int spacing)
    : QLayout(parent), m_spacing(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

QSize FlowLayout::sizeFor(const QList<QSize> &children, std::optional<int> width, int spacing)
{
    const bool unbounded = !width.has_value();
    int x = 0;
    int y = 0;
    int row = 0;
    int widest = 0;
    for (const QSize &child : children) {
        if (!unbounded && x > 0 && x + child.width() > *width) {
            y += row + spacing;
            x = 0;
            row = 0;
        }
        x += child.width() + spacing;
        row = std::max(row, child.height());
        widest = std::max(widest, x - spacing);
    }
    return {unbounded ? widest : *width, y + row};
}

QList<QRect> FlowLayout::placements(const QList<QSize> &children, const QRect &bounds, int spacing)
{
    QList<QRect> out;
    int x = bounds.left();
    int y = bounds.top();
    int row = 0;
    const int right = bounds.left() + bounds.width(); // the edge itself, not the last pixel inside it
    for (const QSize &child : children) {
        if (x > bounds.left() && x + child.width() > right) {
            x = bounds.left();
            y += row + spacing;
            row = 0;
        }
        out << QRect(QPoint(x, y), child);
        row = std::max(row, child.height());
        x += child.width() + spacing;
    }
    return out;
}

void FlowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
    invalidate();
}

QLayoutItem *FlowLayout::itemAt(int index) const
{
    return m_items.value(index);
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem *item = m_items.takeAt(index);
    invalidate();
    return item;
}

int FlowLayout::count() const
{
    return int(m_items.size());
}

QList<QSize> FlowLayout::idealSizes() const
{
    QList<QSize> sizes;
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        sizes << item->sizeHint();
    }
    return sizes;
}

QSize FlowLayout::sizeHint() const
{
    return sizeFor(idealSizes(), std::nullopt, m_spacing);
}

QSize FlowLayout::minimumSize() const
{
    // The widest child and the tallest: the height at a width is heightForWidth's. A minimum that took the height
    // of the narrowest arrangement would make every size hint (which never goes below the minimum) as tall as
    // that, and a row that fits one line would be laid out as tall as many.
    QSize least;
    for (const QSize &s : idealSizes())
        least = least.expandedTo(s);
    return least;
}

int FlowLayout::heightForWidth(int width) const
{
    return sizeFor(idealSizes(), width, m_spacing).height();
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    QList<QLayoutItem *> shown;
    QList<QSize> sizes;
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        shown << item;
        sizes << item->sizeHint();
    }
    QList<QRect> places = placements(sizes, rect, m_spacing);
    if (m_centredRows) {
        // Each child centred on its row's height (rows are the runs of equal top edges).
        for (qsizetype start = 0; start < places.size();) {
            qsizetype end = start;
            int row = 0;
            while (end < places.size() && places[end].top() == places[start].top())
                row = std::max(row, places[end++].height());
            for (qsizetype i = start; i < end; ++i)
                places[i].translate(0, (row - places[i].height()) / 2);
            start = end;
        }
    }
    for (qsizetype i = 0; i < shown.size(); ++i)
        shown[i]->setGeometry(places[i]);
}

} // namespace quorvanta
