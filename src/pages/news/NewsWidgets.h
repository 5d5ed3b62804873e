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

protected:
    void paintEvent(QPaintEvent *event) override;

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

// The headline grid: adaptive columns of 300 to 460 points; cards are kept by story and only made for
// stories that are new.
class HeadlineGrid final : public QWidget
{
    Q_OBJECT
public:
    explicit HeadlineGrid(QWidget *parent = nullptr);
    void setItems(const QList<NewsItem> &items, bool showThumbnails);
    void setShowThumbnails(bool show);
    QList<NewsCard *> cards() const { return m_order; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();
    int spacing() const;

    QHash<QString, NewsCard *> m_cards;
    QList<NewsCard *> m_order;
};

} // namespace quorvanta
