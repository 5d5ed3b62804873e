#pragma once

// A wrapping layout: children in rows from left to right at their ideal size, a new row when the next child
// would cross the right edge. The first child of a row never wraps, so a child wider than the layout gets a
// row of its own and overflows; children are never shrunk. Rows are top-aligned (or centred, when asked) and as
// tall as their tallest child; `spacing` separates neighbours and rows alike.

#include <QLayout>
#include <QList>
#include <QRect>
#include <QSize>

#include <optional>

namespace quorvanta {

class FlowLayout final : public QLayout
{
public:
    explicit FlowLayout(QWidget *parent = nullptr, int spacing = 8);
    ~FlowLayout() override;

    // The size the layout needs for a proposed width (none: unbounded), for ideal sizes given in order.
    static QSize sizeFor(const QList<QSize> &children, std::optional<int> width, int spacing);
    // Where each child goes inside `bounds`.
    static QList<QRect> placements(const QList<QSize> &children, const QRect &bounds, int spacing);

    void addItem(QLayoutItem *item) override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    int count() const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    Qt::Orientations expandingDirections() const override { return {}; }
    int spacing() const override { return m_spacing; }
    // Centres each child vertically on its row instead of aligning it with the row's top.
    void setCentredRows(bool centred) { m_centredRows = centred; }

private:
    QList<QSize> idealSizes() const;

    QList<QLayoutItem *> m_items;
    int m_spacing;
    bool m_centredRows = false;
};

} // namespace quorvanta
