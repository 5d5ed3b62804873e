#pragma once

// The small painted parts of the news page: the wire status pill, a rounded frame
// in a tint, the freshness bar and the headline grid that re-uses its cards by story.

#include "app/kit/Theme.h"
#include "app/kit/TintedFrame.h"
#include "model/NewsStatePayload.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QWidget>

#include <optional>

class QPainter;
class QVariantAnimation;

namespace quorvanta {

class NewsCard;
class RowsAhead;
class SelectableList;
class TickClock;

// The wire status pill: a dot and the label in the status colour, the dot breathing while pulsing.
class StatusPill final : public QWidget
{
    Q_OBJECT
public:
    // The breath ticks on `ticks`, the page's clock for what ticks at rest (one of its own without).
    explicit StatusPill(QWidget *parent = nullptr, TickClock *ticks = nullptr);
    void setStatus(const QString &label, ThemeColor color, bool pulsing);
    QString label() const { return m_label; }
    double dotOpacity() const { return m_opacity; }
    // Whether the dot is being redrawn now (pulsing, with motion, while the pill shows).
    bool breathing() const;
    QSize sizeHint() const override;
    // The time between two frames of the breathing dot: each frame wakes the window and sends it to the display,
    // so an idle page draws few of them. Seven a breath (2.4 s), each a step the eye tells apart: a shorter time
    // only adds wakes whose step is too small to draw. A count that ticks each second on the same clock, allowed
    // to come this late, shares their wakes.
    static constexpr int kPulseFrameMs = 1000 / 3;

Q_SIGNALS:
    // A frame of the breath is about to be drawn: what else changes now is drawn with it, in one trip to the
    // display.
    void frameDue();
    // The dot started or stopped being redrawn (`breathing`).
    void breathingChanged(bool breathing);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class Dot;
    // `restyled`: the appearance changed, so the pill is measured and drawn again even for the same status.
    void apply(const QString &label, ThemeColor color, bool pulsing, bool restyled);
    // The moment of the breath the clock stands at, and the next one whose opacity the eye tells from the shown.
    qint64 momentAt(const QDateTime &now) const;
    std::optional<QDateTime> nextFrame(const QDateTime &now) const;
    void stepPulse();
    void setBreathing(bool breathing);
    // The dot is drawn at whole 128ths of full opacity (steps no eye tells apart), so that the few a breath
    // passes are drawn once each.
    static constexpr int kOpacitySteps = 128;
    int opacityStep() const;
    QRectF dotRect() const;
    void placeDot();
    // The pill's body (outline, fill and the dot at `dotOpacity`) without its label.
    void paintBody(QPainter &p, double dotOpacity) const;

    QString m_label;
    ThemeColor m_color = ThemeColor::inkMuted;
    bool m_pulsing = false;
    bool m_pulseMotion = false;
    double m_opacity = 1.0;
    bool m_breathing = false;
    QVariantAnimation *m_pulse;
    // The opacity at each of the breath's moments, evenly spaced through it.
    QList<double> m_moments;
    QDateTime m_breathStart;
    TickClock *m_ticks;
    Dot *m_dot;
};

// One freshness bar: 14 × 3 points, coloured from the leading edge to 14 × factor.
class FreshnessBar final : public QWidget
{
public:
    FreshnessBar(double factor, ThemeColor color, QWidget *parent = nullptr);
    double factor() const { return m_factor; }
    QSize sizeHint() const override { return {14, 3}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_factor;
    ThemeColor m_color;
};

// The headline grid: adaptive columns of 300 to 460 points, the cards as the rows of one selectable list (one
// Tab stop; arrows move, Return opens the story). Cards are kept by story and only made for stories that are
// new. A new gather (a new time stamp) moves the kept cards to their new places and fades the new ones in with
// the smooth animation where motion is allowed, and replaces them at once otherwise.
// In a scroll area a long list's cards are made a screen ahead of what the area shows (RowsAhead); the room of
// the cards not made yet is kept below them.
class HeadlineGridLayout;

class HeadlineGrid final : public QWidget
{
    Q_OBJECT
public:
    // Each card's age ("5m") turns on `ticks` (the page's one clock), or on a clock of the grid's own on the
    // system's time.
    explicit HeadlineGrid(QWidget *parent = nullptr, TickClock *ticks = nullptr);
    // `asOf` is the gather's time stamp: only a change of it animates. When the grid fills for the first time
    // the cards of the first screens are there at once and a long list's other cards follow in small batches
    // on the next turns of the event loop, so a page of a thousand stories opens at once; a grid that already
    // shows cards keeps every card it can and makes the new ones at once.
    void setItems(const QList<NewsItem> &items, bool showThumbnails, double asOf = 0);
    // The stories the grid shows (a repeated story once), all made or not yet.
    int storyCount() const { return int(m_ids.size()); }
    // Cards made at once, and then per turn of the event loop.
    static constexpr int kFirstCards = 24;
    static constexpr int kCardsPerTurn = 96;
    void setShowThumbnails(bool show);
    QList<NewsCard *> cards() const;
    // The cards that stand in the view over the grid, wholly or in part.
    QList<NewsCard *> cardsInView() const;
    SelectableList *list() const { return m_list; }
    // Whether cards are moving or fading in now.
    bool animating() const;
    // The view over the grid moved (a scroll): cards out of it stop loading their pictures, and the clock wakes
    // for the ages of the cards now in it.
    void viewMoved();

private:
    // Makes up to `count` more cards, in story order after the ones made; false once every story has its card.
    bool addCards(int count);

    TickClock *m_ticks;
    RowsAhead *m_ahead;
    SelectableList *m_list;
    HeadlineGridLayout *m_layout;
    QHash<QString, NewsItem> m_items;
    QStringList m_ids;
    bool m_showThumbnails = true;
    std::optional<double> m_asOf;
};

} // namespace quorvanta
