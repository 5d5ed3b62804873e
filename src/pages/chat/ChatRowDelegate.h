#pragma once

// Paints every row of the transcript (user, assistant, system and error turns, the typing row and the
// load-older row) from the model's data, in the page column of the view's width. Nothing here is a widget:
// rows are re-used by the view, colours are read at paint time. A long history is not laid out in full: the
// newest rows are measured, older ones are estimated from their length until they are first drawn, and the
// text of drawn rows is laid out once per width and kept.

#include "pages/chat/ChatTranscriptModel.h"
#include "platform/Clock.h"

#include <QCache>
#include <QHash>
#include <QPair>
#include <QRectF>
#include <QStyledItemDelegate>
#include <QUuid>

#include <memory>

class QAbstractItemView;
class QTextLayout;

namespace quorvanta {

class ChatRowDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
public:
    // Each turn's caption tells its age on `clock`.
    explicit ChatRowDelegate(QAbstractItemView *view, const Clock &clock = Clock::system());

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

    // The page column inside a view `viewWidth` wide: x and width.
    static QPair<double, double> column(int viewWidth);
    // Where the Retry button of an error row and the load-older button sit, in view coordinates.
    QRectF retryRect(const QRect &rowRect, const QModelIndex &index) const;
    QRectF loadOlderRect(const QRect &rowRect) const;
    // Forgets cached sizes and measures (after a change of zoom or fonts; the application's fonts are followed).
    void clearCache()
    {
        m_sizes.clear();
        m_layouts.clear();
        m_fonts = {};
    }
    // How many row heights are kept: those of the turns in the model at the latest few column widths.
    qsizetype keptHeights() const;
    // Column widths whose heights are kept (a resize passes through many; only the latest are worth keeping).
    static constexpr int kKeptWidths = 3;
    // Whether the height of a turn's row at this view width was measured (not estimated) already.
    bool measured(const QModelIndex &index, int viewWidth) const;
    // How many rows from the end are measured exactly whenever the list lays out: every row a view opened at its
    // newest turn can show (as many of the smallest rows as fit in the window's height), and a few more for the
    // typing row and the space under the newest. Rows above them are estimated until they are drawn.
    int exactTail() const;
    static constexpr int kExactMargin = 3;

Q_SIGNALS:
    void retryClicked();
    void loadOlderClicked();

private:
    // A turn's text laid out in its bubble, kept for drawing.
    struct TextBox
    {
        std::shared_ptr<QTextLayout> layout;
        QSizeF size;
    };
    struct Key
    {
        QUuid id;
        int width = 0;
        bool operator==(const Key &) const = default;
    };
    friend size_t qHash(const Key &key, size_t seed) { return qHashMulti(seed, key.id, key.width); }
    struct Height
    {
        int content = 0; // the row without the space after it
        bool exact = false;
    };
    struct WidthHeights
    {
        int width = 0;
        QHash<QUuid, Height> heights; // by turn id
    };

    int viewWidth() const;
    // The heights kept at this column width, the width made the latest used (the oldest width dropped).
    QHash<QUuid, Height> &heightsAt(int columnWidth) const;
    const Height *keptHeight(const QModelIndex &index, int columnWidth) const;
    int rowHeight(const QModelIndex &index, int width) const;
    // The turn's laid-out text at this column width (laid out once, then kept for a while).
    TextBox textBox(const QModelIndex &index, double columnWidth) const;
    int contentHeight(const QModelIndex &index, double columnWidth, double textHeight) const;
    double estimateTextHeight(const QModelIndex &index, double columnWidth) const;
    // What a row's height needs of the fonts, measured once per zoom: a long history estimates thousands of
    // rows, and each font made and measured anew is a trip through the font database.
    struct FontMeasures
    {
        double zoom = 0; // the scale they were measured at
        double bubbleLine = 0;
        double bubbleAdvance = 0; // the mean advance of a character of running text
        double systemLine = 0;
        double systemAdvance = 0;
        double caption = 0; // the caption's height under a row
    };
    const FontMeasures &fontMeasures() const;
    // A drawn row turned out taller or shorter than its estimate: lay the list out again.
    void measuredOnPaint(const QModelIndex &index, int viewWidth) const;

    QAbstractItemView *m_view;
    const Clock &m_clock;
    // Heights by column width, the latest used first; at most kKeptWidths widths.
    mutable QList<WidthHeights> m_sizes;
    mutable QCache<Key, TextBox> m_layouts{96};
    mutable bool m_relayoutPending = false;
    mutable FontMeasures m_fonts;
};

} // namespace quorvanta
