#include "pages/portfolio/PricePlot.h"

#include "app/kit/CardStyle.h"
#include "app/kit/Motion.h"
#include "app/kit/SignedFigures.h"
#include "state/UiScale.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <vector>

namespace quorvanta {

namespace {
// The axes' least room; both grow to their labels (a large zoom, long prices).
constexpr int minAxisWidth = 64;
constexpr int minAxisHeight = 20;
constexpr int axisGap = 6; // between the plot and the price labels

QFont axisFont() { return Theme::mono(10); }
QFont previousCloseFont() { return Theme::ui(9); }
constexpr int minTopRoom = 8;
constexpr int previousCloseGap = 2; // between the previous close's rule and its label

// Splits a series into its trading sessions (index ranges): on an intraday series a gap of more than eight
// times the median gap starts a new session (the median found by selection, not by sorting every gap).
QList<std::pair<qsizetype, qsizetype>> sessionRanges(const QList<MarketPoint> &points, bool intraday)
{
    QList<std::pair<qsizetype, qsizetype>> out;
    if (points.isEmpty())
        return out;
    const qsizetype n = points.size();
    if (!intraday || n < 3) {
        out.append({0, n});
        return out;
    }
    std::vector<double> gaps(std::size_t(n - 1));
    for (qsizetype i = 1; i < n; ++i)
        gaps[std::size_t(i - 1)] = points[i].ts - points[i - 1].ts;
    std::vector<double> order = gaps;
    const auto middle = order.begin() + std::ptrdiff_t(order.size() / 2);
    std::nth_element(order.begin(), middle, order.end());
    const double median = *middle;
    if (!(median > 0)) {
        out.append({0, n});
        return out;
    }
    qsizetype start = 0;
    for (qsizetype i = 1; i < n; ++i) {
        if (gaps[std::size_t(i - 1)] > 8 * median) {
            out.append({start, i});
            start = i;
        }
    }
    out.append({start, n});
    return out;
}
// Whether a pixel line has more than two vertices per pixel column on average.
bool isDense(const QList<QPointF> &line)
{
    return line.size() > 2 * (line.last().x() - line.first().x() + 1);
}

// The highest point of each pixel column of a line, in order.
QList<QPointF> topEdge(const QList<QPointF> &line)
{
    QList<QPointF> out;
    out.reserve(qsizetype(line.last().x() - line.first().x()) + 2);
    for (const QPointF &point : line) {
        if (!out.isEmpty() && std::floor(out.last().x()) == std::floor(point.x())) {
            if (point.y() < out.last().y())
                out.last().setY(point.y());
            continue;
        }
        out.append(point);
    }
    return out;
}
} // namespace

PricePlot::PricePlot(QWidget *parent) : QWidget(parent), m_transition(new QVariantAnimation(this))
{
    connect(m_transition, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    connect(m_transition, &QVariantAnimation::finished, this, [this] {
        m_previous = QPixmap();
        update();
    });
    setObjectName(QStringLiteral("pricePlot"));
    setFixedHeight(plotHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    connect(&Appearance::instance(), &Appearance::changed, this, [this] {
        m_cacheValid = false;
        update();
    });
}

void PricePlot::setData(Data data)
{
    m_data = std::move(data);
    measureAxes();
    double t0 = INFINITY;
    double t1 = -INFINITY;
    for (const QList<MarketPoint> *list : {&m_data.points, &m_data.benchmark}) {
        if (!list->isEmpty()) {
            t0 = std::min(t0, list->first().ts);
            t1 = std::max(t1, list->last().ts);
        }
    }
    if (!std::isfinite(t0)) {
        t0 = 0;
        t1 = 1;
    }
    if (!(t1 > t0)) {
        t0 -= 1;
        t1 += 1;
    }
    m_t0 = t0;
    m_t1 = t1;
    m_priceSessions = sessionRanges(m_data.points, m_data.intraday);
    m_benchmarkSessions = sessionRanges(m_data.benchmark, m_data.intraday);
    // A change in the number of visible points cross-fades from the old picture to the new one.
    const bool countChanged = m_data.points.size() != m_shownCount;
    m_shownCount = m_data.points.size();
    if (countChanged && !m_cache.isNull() && Motion::motionOK() && isVisible()) {
        // The last picture painted is the one on screen, whatever came in since.
        m_previous = m_cache;
        m_transition->stop();
        m_transition->setStartValue(0.0);
        m_transition->setEndValue(1.0);
        Motion::configure(*m_transition, MotionSpec{220, QEasingCurve::InOutCubic, false}, true);
        m_transition->start();
    }
    m_cacheValid = false;
    m_lines.reset();
    updateAccessibility();
    update();
}

bool PricePlot::transitioning() const
{
    return m_transition->state() == QAbstractAnimation::Running;
}

void PricePlot::updateAccessibility()
{
    setAccessibleName(QStringLiteral("Price chart for ") + m_data.symbol + QStringLiteral(", ") + ChartRules::label(m_data.range));
    setAccessibleDescription(ChartRules::accessibilitySummary(m_data.points));
}

void PricePlot::setSelectedDate(std::optional<double> time)
{
    if (m_selectedDate == time)
        return;
    m_selectedDate = time;
    update();
}

std::optional<qsizetype> PricePlot::selectedIndex() const
{
    if (!m_selectedDate)
        return std::nullopt;
    return ChartRules::nearestIndex(m_data.points, *m_selectedDate);
}

QStringList PricePlot::readoutTexts() const
{
    const auto index = selectedIndex();
    if (!index)
        return {};
    const MarketPoint &p = m_data.points.at(*index);
    const ChartPayload *payload = m_data.payload ? &*m_data.payload : nullptr;
    double price = ChartRules::rawClose(p, payload);
    if (m_data.endsWithLive && *index == m_data.points.size() - 1)
        price = p.close; // the live quote itself
    QStringList texts{ChartRules::readoutDate(p.ts, m_data.intraday), ChartRules::priceText(price, m_data.isIndex, payload)};
    if (m_data.benchmarkMode)
        texts << ChartRules::percentText(p.close);
    return texts;
}

QString PricePlot::yAxisLabel(double tick) const
{
    return m_data.benchmarkMode ? ChartRules::percentText(tick) : ChartRules::axisPriceText(tick, m_data.domain);
}

void PricePlot::measureAxes()
{
    const QFontMetricsF metrics(axisFont());
    double widest = 0;
    for (double tick : ChartRules::yTicks(m_data.domain))
        widest = std::max(widest, metrics.horizontalAdvance(yAxisLabel(tick)));
    m_axisWidth = std::max(minAxisWidth, axisGap + int(std::ceil(widest)) + 2);
    m_axisHeight = std::max(minAxisHeight, 3 + int(std::ceil(metrics.height())));
    m_topRoom = minTopRoom;
    if (m_data.previousCloseRule)
        m_topRoom = std::max(minTopRoom, previousCloseGap + int(std::ceil(QFontMetricsF(previousCloseFont()).height())));
}

QStringList PricePlot::cutTexts() const
{
    // A price label whose end passes the plot's right edge.
    QStringList cut;
    const QFontMetricsF metrics(axisFont());
    const double room = width() - plotRect().right() - axisGap;
    for (double tick : ChartRules::yTicks(m_data.domain)) {
        const QString label = yAxisLabel(tick);
        if (metrics.horizontalAdvance(label) > room)
            cut << label;
    }
    return cut;
}

QRectF PricePlot::plotRect() const
{
    return QRectF(0, m_topRoom, std::max(10, width() - m_axisWidth), plotHeight - m_topRoom - m_axisHeight);
}

QRectF PricePlot::previousCloseLabelRect() const
{
    if (!m_data.previousCloseRule)
        return {};
    const QRectF r = plotRect();
    const double height = m_topRoom - previousCloseGap;
    return QRectF(r.left() + 2, yFor(*m_data.previousCloseRule) - previousCloseGap - height, r.width() - 2, height);
}

double PricePlot::xFor(double time) const
{
    const QRectF r = plotRect();
    return r.left() + (time - m_t0) / (m_t1 - m_t0) * r.width();
}

double PricePlot::timeFor(double x) const
{
    const QRectF r = plotRect();
    return m_t0 + (x - r.left()) / r.width() * (m_t1 - m_t0);
}

double PricePlot::yFor(double value) const
{
    const QRectF r = plotRect();
    const double span = m_data.domain.hi - m_data.domain.lo;
    return r.bottom() - (value - m_data.domain.lo) / (span > 0 ? span : 1) * r.height();
}

void PricePlot::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_cacheValid = false;
    m_lines.reset();
}

const PricePlot::Lines &PricePlot::seriesLines() const
{
    // The pixel lines depend on the data and the size only: made once for each, reduced to the lowest and highest
    // point per pixel column.
    if (m_lines && m_lines->size == size())
        return *m_lines;
    Lines lines;
    lines.size = size();
    auto pixelLine = [&](const QList<MarketPoint> &points, qsizetype from, qsizetype to) {
        QList<QPointF> px;
        px.reserve(to - from);
        for (qsizetype i = from; i < to; ++i)
            px.append(QPointF(xFor(points.at(i).ts), yFor(points.at(i).close)));
        return ChartRules::decimateColumns(px);
    };
    for (const auto &[from, to] : std::as_const(m_priceSessions))
        lines.price.append(pixelLine(m_data.points, from, to));
    if (m_data.benchmarkMode) {
        for (const auto &[from, to] : std::as_const(m_benchmarkSessions))
            lines.benchmark.append(pixelLine(m_data.benchmark, from, to));
    }
    m_lines = std::move(lines);
    return *m_lines;
}

void PricePlot::paintEvent(QPaintEvent *)
{
    const qreal dpr = devicePixelRatioF();
    if (!m_cacheValid || m_cache.size() != size() * dpr) {
        m_cache = QPixmap(size() * dpr);
        m_cache.setDevicePixelRatio(dpr);
        m_cache.fill(Qt::transparent);
        QPainter cache(&m_cache);
        paintSeries(cache);
        m_cacheValid = true;
    }
    QPainter painter(this);
    if (transitioning() && !m_previous.isNull()) {
        const double t = m_transition->currentValue().toDouble();
        painter.setOpacity(1.0 - t);
        painter.drawPixmap(0, 0, m_previous);
        painter.setOpacity(t);
    }
    painter.drawPixmap(0, 0, m_cache);
    painter.setOpacity(1.0);
    paintMarks(painter);
}

void PricePlot::render(QPainter &painter)
{
    paintSeries(painter);
    paintMarks(painter);
}

void PricePlot::paintSeries(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r = plotRect();
    const QColor hairline = Theme::color(ThemeColor::hairline);
    const QFont font = axisFont();
    painter.setFont(font);
    const double labelHeight = QFontMetricsF(font).height();

    // The vertical axis on the trailing side: grid lines and labels.
    for (double tick : ChartRules::yTicks(m_data.domain)) {
        const double y = yFor(tick);
        painter.setPen(QPen(hairline, 0));
        painter.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
        painter.setPen(Theme::color(ThemeColor::inkMuted));
        painter.drawText(QRectF(r.right() + axisGap, y - labelHeight / 2, m_axisWidth - axisGap, labelHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, yAxisLabel(tick));
    }
    // The time axis in India time; labels that would overlap are dropped, first come first kept.
    double lastRight = -INFINITY;
    for (double t : ChartRules::xTicks(m_t0, m_t1, m_data.intraday)) {
        const double x = xFor(t);
        painter.setPen(QPen(hairline, 0));
        painter.drawLine(QPointF(x, r.top()), QPointF(x, r.bottom()));
        const QString label = ChartRules::xTickLabel(t, m_data.intraday, m_data.range);
        const double w = QFontMetricsF(font).horizontalAdvance(label);
        const double left = std::clamp(x - w / 2, 0.0, double(width()) - w);
        if (left < lastRight + 6)
            continue;
        painter.setPen(Theme::color(ThemeColor::inkMuted));
        painter.drawText(QRectF(left, r.bottom() + 3, w + 1, m_axisHeight - 3), Qt::AlignLeft | Qt::AlignVCenter, label);
        lastRight = left + w;
    }

    painter.save();
    painter.setClipRect(r.adjusted(-2, -2, 2, 2));
    const QColor tint = Theme::color(m_data.tint);
    const Lines &lines = seriesLines();
    m_lastVertices = 0;
    QColor top = tint;
    top.setAlphaF(0.2f);
    QColor bottom = tint;
    bottom.setAlphaF(0.0f);
    QLinearGradient gradient(0, r.top(), 0, r.bottom());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    for (const QList<QPointF> &line : lines.price) {
        m_lastVertices += line.size();
        if (line.size() == 1) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(tint);
            painter.drawEllipse(line.first(), 1.8, 1.8);
            continue;
        }
        const bool dense = isDense(line);
        if (!m_data.benchmarkMode) {
            // The area reaches down to the bottom of the plot. Under a dense line it follows the line's top edge,
            // one vertex per pixel column: the band of the line covers the rest.
            const QList<QPointF> edge = dense ? topEdge(line) : line;
            QPolygonF area;
            area.reserve(edge.size() + 2);
            area.append(QPointF(edge.first().x(), r.bottom()));
            for (const QPointF &point : edge)
                area.append(point);
            area.append(QPointF(edge.last().x(), r.bottom()));
            painter.setRenderHint(QPainter::Antialiasing, !dense);
            painter.setPen(Qt::NoPen);
            painter.setBrush(gradient);
            painter.drawPolygon(area);
        }
        // A dense line (several vertices per pixel column) is a band of vertical strokes: drawn without
        // smoothing, it looks the same and costs a fraction.
        painter.setRenderHint(QPainter::Antialiasing, !dense);
        painter.setPen(QPen(tint, 1.8, Qt::SolidLine, Qt::RoundCap, dense ? Qt::BevelJoin : Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPolyline(line.constData(), int(line.size()));
        painter.setRenderHint(QPainter::Antialiasing);
    }
    if (m_data.benchmarkMode) {
        QPen pen(Theme::color(ThemeColor::benchmark), 1.2, Qt::CustomDashLine, Qt::RoundCap, Qt::MiterJoin);
        pen.setDashPattern({5 / 1.2, 4 / 1.2});
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        for (const QList<QPointF> &line : lines.benchmark) {
            if (line.size() >= 2)
                painter.drawPolyline(line.constData(), int(line.size()));
        }
    }
    painter.restore();

    if (m_data.previousCloseRule) {
        const double y = yFor(*m_data.previousCloseRule);
        QPen pen(Theme::color(ThemeColor::inkMuted), 1, Qt::CustomDashLine);
        pen.setDashPattern({4, 4});
        painter.setPen(pen);
        painter.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
        const ChartPayload *payload = m_data.payload ? &*m_data.payload : nullptr;
        const QString text = QStringLiteral("prev. close ") + ChartRules::priceText(*m_data.previousCloseRule, m_data.isIndex, payload);
        painter.setFont(previousCloseFont());
        painter.setPen(Theme::color(ThemeColor::inkMuted));
        painter.drawText(previousCloseLabelRect(), Qt::AlignLeft | Qt::AlignBottom, text);
    }
}

void PricePlot::paintMarks(QPainter &painter)
{
    const auto index = selectedIndex();
    if (!index)
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r = plotRect();
    const MarketPoint &p = m_data.points.at(*index);
    const double x = xFor(p.ts);
    QPen rule(Theme::color(ThemeColor::hairlineStrong), 1, Qt::CustomDashLine);
    rule.setDashPattern({3, 3});
    painter.setPen(rule);
    painter.drawLine(QPointF(x, r.top()), QPointF(x, r.bottom()));
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::color(m_data.tint));
    // A symbol of area 60: a circle of radius sqrt(60 / π).
    const double radius = std::sqrt(60.0 / M_PI);
    painter.drawEllipse(QPointF(x, yFor(p.close)), radius, radius);

    // The readout over the rule's top, kept inside the plot's width.
    const QStringList texts = readoutTexts();
    const QFont dateFont = Theme::ui(10);
    const QFont priceFont = Theme::mono(13, QFont::DemiBold);
    const QFont pctFont = Theme::mono(11);
    const QFontMetrics dm(dateFont), pm(priceFont), cm(pctFont);
    const int padH = UiScale::scaled(8);
    const int padV = UiScale::scaled(4);
    int w = std::max(dm.horizontalAdvance(texts.value(0)), pm.horizontalAdvance(texts.value(1)));
    int h = dm.height() + 2 + pm.height();
    if (texts.size() > 2) {
        w = std::max(w, cm.horizontalAdvance(texts.value(2)));
        h += 2 + cm.height();
    }
    QRectF box(x - (w + 2 * padH) / 2.0, r.top(), w + 2 * padH, h + 2 * padV);
    if (box.left() < 0)
        box.moveLeft(0);
    if (box.right() > width())
        box.moveRight(width());
    CardStyle{qreal(UiScale::scaled(6)), ThemeColor::raised, ThemeColor::hairline, 0}.paint(painter, box);
    double y = box.top() + padV;
    painter.setFont(dateFont);
    painter.setPen(Theme::color(ThemeColor::inkSecondary));
    painter.drawText(QRectF(box.left() + padH, y, w + 1, dm.height()), Qt::AlignLeft | Qt::AlignVCenter, texts.value(0));
    y += dm.height() + 2;
    painter.setFont(priceFont);
    painter.setPen(Theme::color(ThemeColor::ink));
    painter.drawText(QRectF(box.left() + padH, y, w + 1, pm.height()), Qt::AlignLeft | Qt::AlignVCenter, texts.value(1));
    if (texts.size() > 2) {
        y += pm.height() + 2;
        painter.setFont(pctFont);
        painter.setPen(Theme::color(SignedFigures::signColor(p.close)));
        painter.drawText(QRectF(box.left() + padH, y, w + 1, cm.height()), Qt::AlignLeft | Qt::AlignVCenter, texts.value(2));
    }
}

void PricePlot::mouseMoveEvent(QMouseEvent *event)
{
    const QRectF r = plotRect();
    const double x = std::clamp(event->position().x(), r.left(), r.right());
    setSelectedDate(timeFor(x));
}

void PricePlot::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    setSelectedDate(std::nullopt);
}

} // namespace quorvanta

#include "moc_PricePlot.cpp"
