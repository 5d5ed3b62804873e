#include "pages/news/NewsWidgets.h"

#include "app/kit/CardStyle.h"
#include "app/kit/Motion.h"
#include "pages/news/NewsCard.h"
#include "pages/news/NewsRules.h"
#include "state/UiScale.h"

#include <QBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QTime>
#include <QTimer>
#include <QVariantAnimation>

#include <cmath>

namespace quorvanta {

// ---- StatusPill -------------------------------------------------------------------------------------------

StatusPill::StatusPill(QWidget *parent)
    : QWidget(parent), m_pulse(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("news.statusPill"));
    connect(m_pulse, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_opacity = value.toDouble();
        update();
    });
    connect(&Appearance::instance(), &Appearance::changed, this, [this] { setStatus(m_label, m_color, m_pulsing); });
}

void StatusPill::setStatus(const QString &label, ThemeColor color, bool pulsing)
{
    const bool restart = pulsing != m_pulsing || m_pulse->state() != QAbstractAnimation::Running;
    m_label = label;
    m_color = color;
    m_pulsing = pulsing;
    setAccessibleName(QStringLiteral("Wire status: ") + label);
    if (!pulsing) {
        m_pulse->stop();
        m_opacity = 1.0;
    } else if (restart) {
        // Breathes between 1.0 and 0.45; without motion the dot rests at 0.45.
        m_pulse->stop();
        m_pulse->setStartValue(1.0);
        m_pulse->setEndValue(0.45);
        Motion::configure(*m_pulse, Theme::pulse(), Motion::motionOK());
        m_pulse->setLoopCount(Motion::motionOK() ? -1 : 1);
        m_opacity = Motion::motionOK() ? 1.0 : 0.45;
        m_pulse->start();
    }
    updateGeometry();
    update();
}

QSize StatusPill::sizeHint() const
{
    QFont font = Theme::ui(10, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    const QFontMetrics metrics(font);
    return {7 + UiScale::scaled(4) + metrics.horizontalAdvance(m_label) + 2 * UiScale::scaled(8),
            metrics.height() + 2 * UiScale::scaled(4)};
}

void StatusPill::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(Theme::color(ThemeColor::hairline), 1));
    p.setBrush(Theme::color(ThemeColor::surface));
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    QColor dot = Theme::color(m_color);
    dot.setAlphaF(float(dot.alphaF() * m_opacity));
    p.setPen(Qt::NoPen);
    p.setBrush(dot);
    const double x = UiScale::scaled(8);
    p.drawEllipse(QRectF(x, (height() - 7) / 2.0, 7, 7));
    QFont font = Theme::ui(10, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    p.setFont(font);
    p.setPen(Theme::color(m_color));
    p.drawText(QRectF(x + 7 + UiScale::scaled(4), 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft, m_label);
}

// ---- FreshnessBar -----------------------------------------------------------------------------------------

FreshnessBar::FreshnessBar(double factor, ThemeColor color, QWidget *parent)
    : QWidget(parent), m_factor(factor), m_color(color)
{
    setFixedSize(14, 3);
}

void FreshnessBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(QRectF(0, 0, 14 * m_factor, 3), Theme::color(m_color));
}

// ---- StripArrangement -------------------------------------------------------------------------------------

StripArrangement::StripArrangement(QWidget *label, QWidget *mix, QWidget *feeds, QWidget *parent)
    : QWidget(parent), m_label(label), m_mix(mix), m_feeds(feeds), m_layout(new QBoxLayout(QBoxLayout::LeftToRight, this))
{
    setObjectName(QStringLiteral("news.strip.arrangement"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    arrange(true);
}

int StripArrangement::rowWidth() const
{
    return m_label->sizeHint().width() + m_mix->sizeHint().width() + m_feeds->sizeHint().width()
           + 2 * UiScale::scaled(16);
}

void StripArrangement::arrange(bool row)
{
    while (m_layout->count() > 0)
        delete m_layout->takeAt(0);
    m_row = row;
    if (row) {
        m_layout->setDirection(QBoxLayout::LeftToRight);
        m_layout->setSpacing(UiScale::scaled(16));
        m_layout->addWidget(m_label, 0, Qt::AlignVCenter);
        m_layout->addWidget(m_mix, 0, Qt::AlignVCenter);
        m_layout->addStretch(1);
        m_layout->addWidget(m_feeds, 0, Qt::AlignVCenter);
    } else {
        m_layout->setDirection(QBoxLayout::TopToBottom);
        m_layout->setSpacing(UiScale::scaled(8));
        m_layout->addWidget(m_label, 0, Qt::AlignLeft);
        m_layout->addWidget(m_mix, 0, Qt::AlignLeft);
        m_layout->addWidget(m_feeds);
    }
    updateGeometry();
}

int StripArrangement::heightForWidth(int width) const
{
    if (rowWidth() <= width)
        return std::max({m_label->sizeHint().height(), m_mix->sizeHint().height(), m_feeds->sizeHint().height()});
    const int spacing = UiScale::scaled(8);
    const int feeds = m_feeds->hasHeightForWidth() ? m_feeds->heightForWidth(width) : m_feeds->sizeHint().height();
    return m_label->sizeHint().height() + m_mix->sizeHint().height() + feeds + 2 * spacing;
}

void StripArrangement::resizeEvent(QResizeEvent *event)
{
    const bool row = rowWidth() <= event->size().width();
    if (row != m_row)
        arrange(row);
    QWidget::resizeEvent(event);
}

// ---- HeadlineGrid -----------------------------------------------------------------------------------------

HeadlineGrid::HeadlineGrid(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("news.grid"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int HeadlineGrid::spacing() const
{
    return UiScale::scaled(12);
}

void HeadlineGrid::setItems(const QList<NewsItem> &items, bool showThumbnails)
{
    QHash<QString, NewsCard *> kept;
    QList<NewsCard *> order;
    order.reserve(items.size());
    for (const NewsItem &item : items) {
        const QString id = item.id();
        if (kept.contains(id))
            continue; // a repeated story shows once
        NewsCard *card = m_cards.take(id);
        if (card) {
            card->setItem(item);
            card->setShowThumbnails(showThumbnails);
        } else {
            card = new NewsCard(item, showThumbnails, this);
            card->show();
        }
        kept.insert(id, card);
        order << card;
    }
    // Cards of stories that left go; their picture loads stop with them.
    for (NewsCard *gone : std::as_const(m_cards))
        delete gone;
    m_cards = std::move(kept);
    m_order = std::move(order);
    // Tab order follows reading order.
    for (qsizetype i = 1; i < m_order.size(); ++i)
        setTabOrder(m_order[i - 1], m_order[i]);
    updateGeometry();
    place();
}

void HeadlineGrid::setShowThumbnails(bool show)
{
    for (NewsCard *card : std::as_const(m_order))
        card->setShowThumbnails(show);
}

int HeadlineGrid::heightForWidth(int width) const
{
    const NewsRules::GridColumns columns = NewsRules::gridColumns(width, spacing());
    const int colWidth = int(std::floor(columns.width));
    int height = 0;
    for (qsizetype start = 0; start < m_order.size(); start += columns.count) {
        int row = 0;
        for (qsizetype i = start; i < std::min<qsizetype>(m_order.size(), start + columns.count); ++i)
            row = std::max(row, m_order[i]->heightForWidth(colWidth));
        height += row + (start > 0 ? spacing() : 0);
    }
    return height;
}

QSize HeadlineGrid::sizeHint() const
{
    return {600, heightForWidth(600)};
}

void HeadlineGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void HeadlineGrid::place()
{
    const NewsRules::GridColumns columns = NewsRules::gridColumns(width(), spacing());
    const int colWidth = int(std::floor(columns.width));
    int y = 0;
    for (qsizetype start = 0; start < m_order.size(); start += columns.count) {
        const qsizetype end = std::min<qsizetype>(m_order.size(), start + columns.count);
        int row = 0;
        for (qsizetype i = start; i < end; ++i)
            row = std::max(row, m_order[i]->heightForWidth(colWidth));
        for (qsizetype i = start; i < end; ++i) {
            const int x = int((i - start) * (colWidth + spacing()));
            const QRect place(x, y, colWidth, m_order[i]->heightForWidth(colWidth));
            if (m_order[i]->geometry() != place)
                m_order[i]->setGeometry(place);
        }
        y += row + spacing();
    }
}

} // namespace quorvanta
