#include "pages/portfolio/PricePlot.h"

#include "pages/portfolio/PricePlotReduction.h"

#include "app/kit/CardStyle.h"
#include "app/kit/Motion.h"
#include "app/kit/QuietSet.h"
#include "app/kit/SignedFigures.h"
#include "core/OneThreadPool.h"
#include "state/UiScale.h"

#include <QFutureWatcher>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QShowEvent>
#include <QThreadPool>
#include <QVariantAnimation>
#include <QtConcurrent/QtConcurrentRun>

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

// The plot's mapping of a time and a value to its pixels, and its labels: shared by the widget and its scenes.
double xIn(const QRectF &plot, double t0, double t1, double time)
{
    return plot.left() + (time - t0) / (t1 - t0) * plot.width();
}

double yIn(const QRectF &plot, const ChartRules::Domain &domain, double value)
{
    const double span = domain.hi - domain.lo;
    return plot.bottom() - (value - domain.lo) / (span > 0 ? span : 1) * plot.height();
}

QString axisLabel(bool benchmarkMode, const ChartRules::Domain &domain, double tick)
{
    return benchmarkMode ? ChartRules::percentText(tick) : ChartRules::axisPriceText(tick, domain);
}

QRectF closeLabelRect(const QRectF &plot, int topRoom, double ruleY)
{
    const double height = topRoom - previousCloseGap;
    return QRectF(plot.left() + 2, ruleY - previousCloseGap - height, plot.width() - 2, height);
}
} // namespace

// The one thread every plot reduces its series on, kept for the application's life.
QThreadPool &PricePlot::reductionPool()
{
    static QThreadPool &pool = newOneThreadPool(QStringLiteral("pricePlotReduction"));
    return pool;
}

void PricePlot::releaseAway(std::function<void()> holder)
{
    // The runnable, and the holder with it, is deleted on the worker once it has run.
    reductionPool().start(std::move(holder));
}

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
        ++m_look;
        m_cacheValid = false;
        update();
    });
}

PricePlot::~PricePlot()
{
    releaseAway(std::exchange(m_data, {}));
    releaseAway(std::exchange(m_lines, std::nullopt));
}

void PricePlot::setData(Data data)
{
    releaseAway(std::exchange(m_data, std::move(data)));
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
    ++m_dataGeneration;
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
    updateAccessibility();
    requestReduction();
    update();
}

PricePlot::Lines PricePlot::reduceNow() const
{
    Lines lines;
    lines.data = m_dataGeneration;
    lines.rect = plotRect();
    const PlotReduction::Frame frame{lines.rect, m_t0, m_t1, m_data.domain.lo, m_data.domain.hi};
    lines.price = PlotReduction::reduce(m_data.points, m_data.intraday, frame);
    if (m_data.benchmarkMode)
        lines.benchmark = PlotReduction::reduce(m_data.benchmark, m_data.intraday, frame);
    return lines;
}

void PricePlot::requestReduction()
{
    // A hidden plot reduces when it is painted or shown; a request for what is already asked for is not repeated.
    if (!isVisible())
        return;
    const QRectF rect = plotRect();
    if (m_lines && m_lines->data == m_dataGeneration && m_lines->rect == rect)
        return;
    if (m_lastRequest != 0 && m_requestedData == m_dataGeneration && m_requestedRect == rect)
        return;
    const quint64 request = ++m_lastRequest;
    m_latestRequest->store(request);
    m_requestedData = m_dataGeneration;
    m_requestedRect = rect;
    // The lists are shared with the worker, never copied; it reads them only.
    const PlotReduction::Frame frame{rect, m_t0, m_t1, m_data.domain.lo, m_data.domain.hi};
    // The picture is painted there too, from the scene as it stands now: the UI thread only puts it on screen.
    auto job = [latest = m_latestRequest, request, data = m_dataGeneration, frame, points = m_data.points,
                benchmark = m_data.benchmarkMode ? m_data.benchmark : QList<MarketPoint>(),
                intraday = m_data.intraday, scene = scene(), look = m_look]() -> std::optional<Lines> {
        // One already overtaken by a newer request is not worked out at all.
        if (latest->load() != request)
            return std::nullopt;
        Lines lines;
        lines.data = data;
        lines.rect = frame.rect;
        lines.price = PlotReduction::reduce(points, intraday, frame);
        lines.benchmark = PlotReduction::reduce(benchmark, intraday, frame);
        if (latest->load() != request || scene.size.isEmpty())
            return lines;
        QImage picture(scene.size * scene.dpr, QImage::Format_ARGB32_Premultiplied);
        picture.setDevicePixelRatio(scene.dpr);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        lines.vertices = paintSeries(painter, scene, &lines);
        painter.end();
        lines.picture = std::move(picture);
        lines.look = look;
        return lines;
    };
    // The answer comes back through a watcher the plot owns: a plot that goes first takes the watcher with it, and
    // the answer is then never delivered.
    auto *watcher = new QFutureWatcher<std::optional<Lines>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, request] {
        std::optional<Lines> lines = watcher->result();
        watcher->deleteLater();
        if (lines)
            takeReduction(request, std::move(*lines));
    });
    watcher->setFuture(QtConcurrent::run(&reductionPool(), std::move(job)));
}

void PricePlot::takeReduction(quint64 request, Lines lines)
{
    // Only the latest request's reduction is shown; one that comes back after a newer request is dropped.
    if (request != m_lastRequest)
        return;
    m_lines = std::move(lines);
    // The picture painted with the lines is the plot's as long as nothing it was painted from has changed since.
    const qreal dpr = devicePixelRatioF();
    const QImage &picture = m_lines->picture;
    if (!picture.isNull() && m_lines->look == m_look && reductionCurrent() && picture.size() == size() * dpr
        && picture.devicePixelRatio() == dpr) {
        m_cache = QPixmap::fromImage(std::move(m_lines->picture));
        m_cacheValid = true;
        m_pictureFromWorker = true;
        m_lastVertices = m_lines->vertices;
    } else {
        m_cacheValid = false;
    }
    m_lines->picture = QImage();
    update();
    Q_EMIT seriesReduced();
}

bool PricePlot::reductionCurrent() const
{
    return m_lines && m_lines->data == m_dataGeneration && m_lines->rect == plotRect();
}

QList<QList<QPointF>> PricePlot::reducedLines() const
{
    return reductionCurrent() ? m_lines->price : QList<QList<QPointF>>();
}

bool PricePlot::transitioning() const
{
    return m_transition->state() == QAbstractAnimation::Running;
}

void PricePlot::updateAccessibility()
{
    QuietSet::accessibleName(this, QStringLiteral("Price chart for ") + m_data.symbol + QStringLiteral(", ") + ChartRules::label(m_data.range));
    QuietSet::accessibleDescription(this, ChartRules::accessibilitySummary(m_data.points));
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
    return axisLabel(m_data.benchmarkMode, m_data.domain, tick);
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
    return m_data.previousCloseRule ? closeLabelRect(plotRect(), m_topRoom, yFor(*m_data.previousCloseRule)) : QRectF();
}

double PricePlot::xFor(double time) const
{
    return xIn(plotRect(), m_t0, m_t1, time);
}

double PricePlot::timeFor(double x) const
{
    const QRectF r = plotRect();
    return m_t0 + (x - r.left()) / r.width() * (m_t1 - m_t0);
}

double PricePlot::yFor(double value) const
{
    return yIn(plotRect(), m_data.domain, value);
}

void PricePlot::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_cacheValid = false;
    requestReduction();
}

void PricePlot::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    requestReduction();
}

void PricePlot::paintEvent(QPaintEvent *)
{
    const qreal dpr = devicePixelRatioF();
    // A hidden plot (a grab) has no one waiting on it: it reduces at once.
    if (!isVisible() && !reductionCurrent()) {
        m_lines = reduceNow();
        m_cacheValid = false;
    }
    const bool linesOfThisData = m_lines && m_lines->data == m_dataGeneration;
    // The picture of an older series stays up until the new series' reduction comes back.
    const bool keepOld = !linesOfThisData && !m_cache.isNull() && m_cache.size() == size() * dpr;
    if (!keepOld && (!m_cacheValid || m_cache.size() != size() * dpr)) {
        m_cache = QPixmap(size() * dpr);
        m_cache.setDevicePixelRatio(dpr);
        m_cache.fill(Qt::transparent);
        QPainter cache(&m_cache);
        m_lastVertices = paintSeries(cache, scene(), linesOfThisData ? &*m_lines : nullptr);
        m_pictureFromWorker = false;
        // Painted from a reduction of another width: painted again when this width's comes back.
        m_cacheValid = reductionCurrent();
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
    if (!reductionCurrent())
        m_lines = reduceNow();
    m_lastVertices = paintSeries(painter, scene(), &*m_lines);
    paintMarks(painter);
}

PricePlot::Scene PricePlot::scene() const
{
    Scene scene;
    scene.size = size();
    scene.dpr = devicePixelRatioF();
    scene.plot = plotRect();
    scene.t0 = m_t0;
    scene.t1 = m_t1;
    scene.axisWidth = m_axisWidth;
    scene.axisHeight = m_axisHeight;
    scene.topRoom = m_topRoom;
    scene.data = m_data;
    scene.data.points = {};
    scene.data.benchmark = {};
    scene.hairline = Theme::color(ThemeColor::hairline);
    scene.inkMuted = Theme::color(ThemeColor::inkMuted);
    scene.tint = Theme::color(m_data.tint);
    scene.benchmark = Theme::color(ThemeColor::benchmark);
    scene.axisFont = axisFont();
    scene.previousCloseFont = previousCloseFont();
    return scene;
}

double PricePlot::Scene::xFor(double time) const
{
    return xIn(plot, t0, t1, time);
}

double PricePlot::Scene::yFor(double value) const
{
    return yIn(plot, data.domain, value);
}

QString PricePlot::Scene::yAxisLabel(double tick) const
{
    return axisLabel(data.benchmarkMode, data.domain, tick);
}

QRectF PricePlot::Scene::previousCloseLabelRect() const
{
    return data.previousCloseRule ? closeLabelRect(plot, topRoom, yFor(*data.previousCloseRule)) : QRectF();
}

qsizetype PricePlot::paintSeries(QPainter &painter, const Scene &scene, const Lines *lines)
{
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r = scene.plot;
    const QColor hairline = scene.hairline;
    const QFont font = scene.axisFont;
    painter.setFont(font);
    const double labelHeight = QFontMetricsF(font).height();

    // The vertical axis on the trailing side: grid lines and labels.
    for (double tick : ChartRules::yTicks(scene.data.domain)) {
        const double y = scene.yFor(tick);
        painter.setPen(QPen(hairline, 0));
        painter.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
        painter.setPen(scene.inkMuted);
        painter.drawText(QRectF(r.right() + axisGap, y - labelHeight / 2, scene.axisWidth - axisGap, labelHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, scene.yAxisLabel(tick));
    }
    // The time axis in India time; labels that would overlap are dropped, first come first kept.
    double lastRight = -INFINITY;
    for (double t : ChartRules::xTicks(scene.t0, scene.t1, scene.data.intraday)) {
        const double x = scene.xFor(t);
        painter.setPen(QPen(hairline, 0));
        painter.drawLine(QPointF(x, r.top()), QPointF(x, r.bottom()));
        const QString label = ChartRules::xTickLabel(t, scene.data.intraday, scene.data.range);
        const double w = QFontMetricsF(font).horizontalAdvance(label);
        const double left = std::clamp(x - w / 2, 0.0, double(scene.size.width()) - w);
        if (left < lastRight + 6)
            continue;
        painter.setPen(scene.inkMuted);
        painter.drawText(QRectF(left, r.bottom() + 3, w + 1, scene.axisHeight - 3), Qt::AlignLeft | Qt::AlignVCenter, label);
        lastRight = left + w;
    }

    painter.save();
    painter.setClipRect(r.adjusted(-2, -2, 2, 2));
    qsizetype vertices = 0;
    if (lines) {
        // Lines reduced for another width (a resize still being reduced) are stretched to this one; the pens are
        // cosmetic, so the strokes keep their width.
        QTransform stretch;
        if (lines->rect != r && lines->rect.width() > 0 && lines->rect.height() > 0) {
            stretch.translate(r.left(), r.top());
            stretch.scale(r.width() / lines->rect.width(), r.height() / lines->rect.height());
            stretch.translate(-lines->rect.left(), -lines->rect.top());
        }
        painter.setTransform(stretch, true);
        vertices = paintLines(painter, scene, *lines);
    }
    painter.restore();

    if (scene.data.previousCloseRule) {
        const double y = scene.yFor(*scene.data.previousCloseRule);
        QPen pen(scene.inkMuted, 1, Qt::CustomDashLine);
        pen.setDashPattern({4, 4});
        painter.setPen(pen);
        painter.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
        const ChartPayload *payload = scene.data.payload ? &*scene.data.payload : nullptr;
        const QString text = QStringLiteral("prev. close ")
                             + ChartRules::priceText(*scene.data.previousCloseRule, scene.data.isIndex, payload);
        painter.setFont(scene.previousCloseFont);
        painter.setPen(scene.inkMuted);
        painter.drawText(scene.previousCloseLabelRect(), Qt::AlignLeft | Qt::AlignBottom, text);
    }
    return vertices;
}

qsizetype PricePlot::paintLines(QPainter &painter, const Scene &scene, const Lines &lines)
{
    const QColor tint = scene.tint;
    qsizetype vertices = 0;
    // Every session is a subpath of one path: the line in one stroke, its area in one fill. A session of one
    // point is a dot.
    QPainterPath line;
    QPainterPath area;
    area.setFillRule(Qt::WindingFill);
    QPainterPath dots;
    bool dense = false;
    const double bottom = lines.rect.bottom();
    for (const QList<QPointF> &session : lines.price) {
        vertices += session.size();
        if (session.size() == 1) {
            dots.addEllipse(session.first(), 1.8, 1.8);
            continue;
        }
        const bool denseSession = isDense(session);
        dense = dense || denseSession;
        line.moveTo(session.first());
        for (qsizetype i = 1; i < session.size(); ++i)
            line.lineTo(session[i]);
        if (!scene.data.benchmarkMode) {
            // The area reaches down to the bottom of the plot. Under a dense line it follows the line's top edge,
            // one vertex per pixel column: the band of the line covers the rest.
            const QList<QPointF> edge = denseSession ? topEdge(session) : session;
            area.moveTo(edge.first().x(), bottom);
            for (const QPointF &point : edge)
                area.lineTo(point);
            area.lineTo(edge.last().x(), bottom);
            area.closeSubpath();
        }
    }
    if (!area.isEmpty()) {
        QColor top = tint;
        top.setAlphaF(0.2f);
        QColor low = tint;
        low.setAlphaF(0.0f);
        QLinearGradient gradient(0, lines.rect.top(), 0, lines.rect.bottom());
        gradient.setColorAt(0, top);
        gradient.setColorAt(1, low);
        painter.setRenderHint(QPainter::Antialiasing, !dense);
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.drawPath(area);
    }
    if (!line.isEmpty()) {
        // A dense line (several vertices per pixel column) is a band of vertical strokes: drawn without
        // smoothing, it looks the same and costs a fraction.
        painter.setRenderHint(QPainter::Antialiasing, !dense);
        QPen pen(tint, 1.8, Qt::SolidLine, Qt::RoundCap, dense ? Qt::BevelJoin : Qt::RoundJoin);
        pen.setCosmetic(true);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(line);
    }
    if (!dots.isEmpty()) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint);
        painter.drawPath(dots);
    }
    if (scene.data.benchmarkMode) {
        QPainterPath benchmark;
        for (const QList<QPointF> &session : lines.benchmark) {
            if (session.size() < 2)
                continue;
            benchmark.moveTo(session.first());
            for (qsizetype i = 1; i < session.size(); ++i)
                benchmark.lineTo(session[i]);
        }
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(scene.benchmark, 1.2, Qt::CustomDashLine, Qt::RoundCap, Qt::MiterJoin);
        pen.setDashPattern({5 / 1.2, 4 / 1.2});
        pen.setCosmetic(true);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(benchmark);
    }
    return vertices;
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
