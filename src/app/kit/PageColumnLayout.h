#pragma once

#include <QLayout>

#include <functional>

namespace quorvanta {

// Lays out one item as a centred column of at most cap() width with fixed side margins inside it.
class PageColumnLayout final : public QLayout
{
public:
    PageColumnLayout(QWidget *parent, std::function<int()> cap, int sideMargin);
    ~PageColumnLayout() override;

    void addItem(QLayoutItem *item) override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    int count() const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    Qt::Orientations expandingDirections() const override;

    // The column's rectangle (margins included) inside `area`.
    QRect columnRect(const QRect &area) const;

private:
    int innerWidth(int outerWidth) const;

    QLayoutItem *m_item = nullptr;
    std::function<int()> m_cap;
    int m_side;
};

} // namespace quorvanta
