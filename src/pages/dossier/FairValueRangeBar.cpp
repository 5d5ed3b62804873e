/*
 * Paints a horizontal bear-to-bull valuation bar with a two-tone band split at the base value,
 * optional price and entry markers, and a legend of the three amounts below. The values are fixed
 * at construction, where the accessible label is built from them too. Each paint derives the
 * horizontal positions afresh from bear, bull and the current width, so a resize leaves nothing
 * stale. The size hint and the painting share one bar-area height and the same legend font and
 * gap; change them together, or the legend no longer fits the reserved height.
 */
#include "pages/dossier/FairValueRangeBar.h"

#include "app/kit/Appearance.h"
#include "app/kit/CardStyle.h"
#include "app/kit/Money.h"
#include "app/kit/Theme.h"
#include "pages/dossier/ScorecardRules.h"

#include <state/UiScale.h>

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace quorvanta {

using namespace Qt::StringLiterals;

namespace {

constexpr double kBarHeight = 14; // fixed, not scaled

} // namespace

FairValueRangeBar::FairValueRangeBar(double bear, double base, double bull, std::optional<double> price,
                                     std::optional<double> entry, std::optional<QString> currency, QWidget *parent)
    : QWidget(parent), m_bear(bear), m_base(base), m_bull(bull), m_price(price), m_entry(entry),
      m_currency(std::move(currency))
{
    setObjectName(u"dossier.fairValueRangeBar"_s);
    // Reads m_currency, not the parameter: the initializer list has already moved the parameter's
    // value away.
    setAccessibleName(rangeBarAccessibleLabel(bear, base, bull, price, entry, m_currency));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Colours are looked up while painting, so a repaint is enough to pick up new ones.
    Appearance::follow(this, [this] { update(); }, u"rangeBar"_s);
}

QString FairValueRangeBar::money(double amount) const
{
    return m_currency ? Money::format(amount, QStringView(*m_currency)) : Money::format(amount);
}

int FairValueRangeBar::barAreaHeight() const
{
    // The markers' label rows reach past the bar, centred on it.
    const QFontMetricsF label(Theme::mono(9, QFont::Medium));
    // A marker column is a 6 px dot, a 1 px gap and the label. Twice that is reserved: a label 12
    // high gives 2 * 19 = 38, which puts the bar's top at (38 - 14) / 2 = 12.
    return int(std::ceil(std::max(kBarHeight, 2 * (6 + 1 + label.height()))));
}

QSize FairValueRangeBar::sizeHint() const
{
    const QFontMetricsF legend(Theme::mono(11, QFont::Medium));
    return {UiScale::scaled(320), barAreaHeight() + UiScale::scaled(4) + int(std::ceil(legend.height()))};
}

QSize FairValueRangeBar::minimumSizeHint() const
{
    return {UiScale::scaled(120), sizeHint().height()};
}

void FairValueRangeBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    const double areaHeight = barAreaHeight();
    const double barTop = (areaHeight - kBarHeight) / 2;
    const RangeBarGeometry g = rangeBarGeometry(m_bear, m_bull, w);

    // Bands, clipped together to the rounded bar.
    p.save();
    // The clip rounds the outer corners of both bands while their shared edge stays straight. It
    // must be restored before the markers and legend, which extend beyond the bar.
    p.setClipPath(CardStyle::shape(QRectF(0, barTop, w, kBarHeight), 4));
    QColor negative = Theme::color(ThemeColor::danger), positive = Theme::color(ThemeColor::ok);
    negative.setAlphaF(0.22);
    positive.setAlphaF(0.18);
    const double negativeWidth = g.negativeBandWidth(m_base);
    p.fillRect(QRectF(0, barTop, negativeWidth, kBarHeight), negative);
    // With w = 320 and a split at 120, this band starts at 120 and is 200 wide; a split at or past
    // the right edge leaves nothing to fill.
    if (negativeWidth < w)
        p.fillRect(QRectF(negativeWidth, barTop, w - negativeWidth, kBarHeight), positive);
    p.restore();

    // Base marker (not clamped).
    p.fillRect(QRectF(g.baseMarkerX(m_base), barTop, 2, kBarHeight), Theme::color(ThemeColor::inkSecondary));

    const QFont labelFont = Theme::mono(9, QFont::Medium);
    const QFontMetricsF labelMetrics(labelFont);
    const auto marker = [&](double value, ThemeColor colour, const QString &text) {
        const double columnWidth = std::max(6.0, labelMetrics.horizontalAdvance(text));
        const double left = g.markerX(value);
        const double columnHeight = 6 + 1 + labelMetrics.height();
        const double top = areaHeight / 2 - columnHeight / 2;
        // The dot sits at the middle of the column's width.
        const QRectF dot(left + columnWidth / 2 - 3, top, 6, 6);
        // The canvas-coloured outline sets the dot off from the bands beneath it.
        p.setPen(QPen(Theme::color(ThemeColor::canvas), 1.5));
        p.setBrush(Theme::color(colour));
        p.drawEllipse(dot);
        p.setFont(labelFont);
        p.setPen(Theme::color(colour));
        p.drawText(QRectF(left, top + 7, columnWidth, labelMetrics.height()), Qt::AlignHCenter | Qt::AlignTop, text);
    };
    if (m_price)
        marker(*m_price, ThemeColor::accent, u"price"_s);
    // Drawn after the price, so the entry marker lies on top where the two overlap.
    if (m_entry)
        marker(*m_entry, ThemeColor::warn, u"entry"_s);

    // Legend.
    const QFont legendFont = Theme::mono(11, QFont::Medium);
    const QFontMetricsF legendMetrics(legendFont);
    p.setFont(legendFont);
    double x = 0;
    const double legendTop = areaHeight + UiScale::scaled(4);
    const std::tuple<QString, double, ThemeColor> items[] = {{u"Bear "_s + money(m_bear), m_bear, ThemeColor::danger},
                                                             {u"Base "_s + money(m_base), m_base, ThemeColor::inkSecondary},
                                                             {u"Bull "_s + money(m_bull), m_bull, ThemeColor::ok}};
    for (const auto &[text, amount, colour] : items) {
        Q_UNUSED(amount);
        const double cy = legendTop + legendMetrics.height() / 2;
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::color(colour));
        p.drawEllipse(QRectF(x, cy - 2.5, 5, 5));
        x += 5 + 4;
        p.setPen(Theme::color(ThemeColor::inkSecondary));
        // Drawing text at a point places its baseline there, hence the added ascent.
        p.drawText(QPointF(x, legendTop + legendMetrics.ascent()), text);
        // x carries over to the next item: a text 80 wide starting at 9, with a gap of 16, puts
        // the next dot at 105.
        x += legendMetrics.horizontalAdvance(text) + UiScale::scaled(16);
    }
}

} // namespace quorvanta

#include "moc_FairValueRangeBar.cpp"
