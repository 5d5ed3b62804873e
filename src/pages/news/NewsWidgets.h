#pragma once

// The small painted parts of the news page: the wire status pill, a rounded frame
// in a tint, the freshness bar, the coverage strip's row-or-column arrangement and the headline grid that
// re-uses its cards by story.

#include "app/kit/Theme.h"
#include "app/kit/TintedFrame.h"
#include "model/NewsStatePayload.h"

#include <QHash>
#include <QList>
#include <QWidget>

#include <optional>

class QBoxLayout;
class QTimer;
class QVariantAnimation;

namespace quorvanta {

class NewsCard;
class SelectableList;

// The wire status pill: a dot and the label in the status colour, the dot breathing while pulsing.
class StatusPill final : public QWidget
{
    Q_OBJECT
public:
    explicit StatusPill(QWidget *parent = nullptr);
    void setStatus(const QString &label, ThemeColor color, bool pulsing);
    QString label() const { return m_label; }
    double dotOpacity() const { return m_opacity; }
    QSize sizeHint() const override;
    bool isBreathing() const; // the pulse is running

protected:
    void paintEvent(QPaintEvent *event) override;
    // The pulse rests while the pill is not on screen (its page hidden): no timer ticks for nobody.
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QString m_label;
    ThemeColor m_color = ThemeColor::inkMuted;
    bool m_pulsing = false;
    double m_opacity = 1.0;
    QVariantAnimation *m_pulse;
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

// The strip's three pieces in one row (label, mix, space, feeds) when that fits, else stacked.
class StripArrangement final : public QWidget
{
    Q_OBJECT
public:
    StripArrangement(QWidget *label, QWidget *mix, QWidget *feeds, QWidget *parent = nullptr);
    bool inOneRow() const { return m_row; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int rowWidth() const;
    void arrange(bool row);

    QWidget *m_label;
    QWidget *m_mix;
    QWidget *m_feeds;
    QBoxLayout *m_layout;
    bool m_row = true;
};

// The headline grid: adaptive columns of 300 to 460 points, the cards as the rows of one selectable list (one
// Tab stop; arrows move, Return opens the story). Cards are kept by story and only made for stories that are
// new. A new gather (a new time stamp) moves the kept cards to their new places and fades the new ones in with
// the smooth animation where motion is allowed, and replaces them at once otherwise.
class HeadlineGridLayout;

class HeadlineGrid final : public QWidget
{
    Q_OBJECT
public:
    explicit HeadlineGrid(QWidget *parent = nullptr);
    // `asOf` is the gather's time stamp: only a change of it animates.
    void setItems(const QList<NewsItem> &items, bool showThumbnails, double asOf = 0);
    void setShowThumbnails(bool show);
    QList<NewsCard *> cards() const;
    SelectableList *list() const { return m_list; }
    // Whether cards are moving or fading in now.
    bool animating() const;

private:
    SelectableList *m_list;
    HeadlineGridLayout *m_layout;
    QHash<QString, NewsItem> m_items;
    bool m_showThumbnails = true;
    std::optional<double> m_asOf;
};

} // namespace quorvanta
