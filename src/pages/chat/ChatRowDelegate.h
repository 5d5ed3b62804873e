#pragma once

// Paints every row of the transcript (user, assistant, system and error turns, the typing row and the
// load-older row) from the model's data, in the page column of the view's width. Nothing here is a widget:
// rows are re-used by the view, sizes are cached per turn and width, colours are read at paint time.

#include "pages/chat/ChatTranscriptModel.h"

#include <QHash>
#include <QPair>
#include <QRectF>
#include <QStyledItemDelegate>
#include <QUuid>

class QAbstractItemView;

namespace quorvanta {

class ChatRowDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit ChatRowDelegate(QAbstractItemView *view);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

    // The page column inside a view `viewWidth` wide: x and width.
    static QPair<double, double> column(int viewWidth);
    // Where the Retry button of an error row and the load-older button sit, in view coordinates.
    QRectF retryRect(const QRect &rowRect, const QModelIndex &index) const;
    QRectF loadOlderRect(const QRect &rowRect) const;
    // Forgets cached sizes (after a change of zoom or fonts).
    void clearCache() { m_sizes.clear(); }

Q_SIGNALS:
    void retryClicked();
    void loadOlderClicked();

private:
    int viewWidth() const;
    int rowHeight(const QModelIndex &index, int width) const;

    QAbstractItemView *m_view;
    // (turn id, view width, last row) → height.
    struct Key
    {
        QUuid id;
        int width = 0;
        bool last = false;
        bool operator==(const Key &) const = default;
    };
    friend size_t qHash(const Key &key, size_t seed) { return qHashMulti(seed, key.id, key.width, key.last); }
    mutable QHash<Key, int> m_sizes;
};

} // namespace quorvanta
