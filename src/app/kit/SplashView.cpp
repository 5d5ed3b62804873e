#include "app/kit/SplashView.h"

#include "app/kit/Motion.h"
#include "app/kit/Theme.h"
#include "core/OneThreadPool.h"
#include "platform/Clock.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QCoreApplication>
#include <QHash>
#include <QMutex>
#include <QThreadPool>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <optional>

namespace quorvanta {

namespace {

constexpr double markSize = 200;
constexpr double stackSpacing = 26;

double ease(double u)
{
    const double c = std::clamp(u, 0.0, 1.0);
    return 1 - (1 - c) * (1 - c) * (1 - c);
}

// The rising line: 181 points from near the bottom left, through the centre, to near the top right.
QPolygonF risingLine(const QRectF &square)
{
    QPolygonF points;
    points.reserve(181);
    const double k = std::tanh(2.6);
    for (int i = 0; i <= 180; ++i) {
        const double m = 2.0 * i / 180.0 - 1.0;
        points.append({square.x() + square.width() * (0.5 + 0.46 * m),
                       square.y() + square.width() * (0.5 - 0.42 * std::tanh(2.6 * m) / k)});
    }
    return points;
}

// The horizon: one quadratic curve, sampled finely enough to trim by length.
QPolygonF horizon(const QRectF &square)
{
    const double s = square.width();
    const QPointF p0(square.x() + 0.03 * s, square.y() + 0.63 * s);
    const QPointF c(square.x() + 0.5 * s, square.y() + 0.54 * s);
    const QPointF p1(square.x() + 0.97 * s, square.y() + 0.37 * s);
    QPolygonF points;
    for (int i = 0; i <= 96; ++i) {
        const double u = i / 96.0;
        points.append((1 - u) * (1 - u) * p0 + 2 * (1 - u) * u * c + u * u * p1);
    }
    return points;
}

// The polyline trimmed from its start to `fraction` of its length.
QPolygonF trimmed(const QPolygonF &line, double fraction)
{
    QPolygonF out;
    if (line.isEmpty() || fraction <= 0)
        return out;
    double total = 0;
    for (qsizetype i = 1; i < line.size(); ++i)
        total += QLineF(line[i - 1], line[i]).length();
    double remaining = std::min(fraction, 1.0) * total;
    out.append(line.first());
    for (qsizetype i = 1; i < line.size(); ++i) {
        const QLineF segment(line[i - 1], line[i]);
        const double length = segment.length();
        if (remaining >= length) {
            out.append(line[i]);
            remaining -= length;
        } else {
            if (length > 0)
                out.append(segment.pointAt(remaining / length));
            break;
        }
    }
    return out;
}

QPainterPath pathOf(const QPolygonF &points)
{
    QPainterPath path;
    if (!points.isEmpty())
        path.addPolygon(points);
    return path;
}

QPen strokePen(const QColor &color, double width)
{
    QPen pen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    return pen;
}

// `draw` on a transparent layer of `size` blurred by about `radius`.
template <typename Draw>
QImage blurred(QSize size, double radius, Draw draw)
{
    QImage layer(size, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing);
        draw(p);
    }
    // A box-like blur: shrink by the radius and grow back smoothly, twice.
    const int factor = std::max(1, int(std::lround(radius / 2)));
    for (int pass = 0; pass < 2; ++pass) {
        const QSize small(std::max(1, layer.width() / factor), std::max(1, layer.height() / factor));
        layer = layer.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                    .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return layer;
}

// A glow of the mark, blurred once for each `key` and kept: a frame copies it instead of drawing and blurring it
// again. Frames are drawn on the splash's own thread (and by tests on the window's), so the glows are images kept
// under a lock, two for each size of the mark.
template <typename Draw>
QImage glowPicture(const QString &key, QSize size, double radius, Draw draw)
{
    static QMutex lock;
    static QHash<QString, QImage> kept;
    const QMutexLocker held(&lock);
    const auto found = kept.constFind(key);
    if (found != kept.constEnd())
        return *found;
    QImage picture = blurred(size, radius, draw);
    kept.insert(key, picture);
    return picture;
}

QFont titleFont()
{
    QFont font(QString::fromLatin1(Theme::groteskFamily));
    font.setWeight(QFont::DemiBold);
    font.setPointSizeF(15 * Theme::fontPointsPerLayoutPoint);   // fixed: the splash does not follow the zoom
    font.setLetterSpacing(QFont::AbsoluteSpacing, 3.2);
    return font;
}

} // namespace

SplashView::SplashView(const Clock &clock, QWidget *parent)
    : SplashView(clock, Timing{}, parent)
{
}

SplashView::SplashView(const Clock &clock, Timing timing, QWidget *parent)
    : QWidget(parent)
    , m_clock(clock)
    , m_timing(timing)
    , m_start(clock.steadyNow())
    , m_motionOK(Motion::motionOK())
    , m_waitTimer(new QTimer(this))
    , m_fadeTimer(new QTimer(this))
    , m_frameTimer(new QTimer(this))
    , m_fadeAnimation(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("splash"));
    setAccessibleName(QStringLiteral("Quorvanta is starting"));
    setAttribute(Qt::WA_OpaquePaintEvent);

    // Both waits run on the monotonic clock: precise timers (a coarse one may fire up to 5 % late), and the
    // clock checked again when they fire.
    m_waitTimer->setSingleShot(true);
    m_waitTimer->setTimerType(Qt::PreciseTimer);
    connect(m_waitTimer, &QTimer::timeout, this, [this] {
        if (!waitFor(m_waitTimer, m_start + m_timing.minimumDisplay))
            onMinimumElapsed();
    });
    m_fadeTimer->setSingleShot(true);
    m_fadeTimer->setTimerType(Qt::PreciseTimer);
    connect(m_fadeTimer, &QTimer::timeout, this, [this] {
        if (!waitFor(m_fadeTimer, m_fadeStart + m_timing.fade))
            onFadeElapsed();
    });
    m_frameTimer->setInterval(int(m_timing.frameInterval.count()));
    connect(m_frameTimer, &QTimer::timeout, this, [this] {
        update();
        updateFrameTimer();
    });

    // The fade runs whatever the motion setting says.
    m_fadeAnimation->setStartValue(0.0);
    m_fadeAnimation->setEndValue(1.0);
    m_fadeAnimation->setDuration(int(m_timing.fade.count()));
    m_fadeAnimation->setEasingCurve(QEasingCurve::InOutCubic);
    connect(m_fadeAnimation, &QVariantAnimation::valueChanged, this, [this] { update(); });

    startFinishRun();
}

void SplashView::setReady(bool ready)
{
    if (ready == m_ready)
        return;
    m_ready = ready;
    // The running wait is cancelled: it ends early and stops; a fade in progress finishes at once.
    m_waitTimer->stop();
    if (m_fadeTimer->isActive()) {
        m_fadeTimer->stop();
        onFadeElapsed();
    }
    startFinishRun();
}

void SplashView::setMotionOK(bool motionOK)
{
    if (motionOK == m_motionOK)
        return;
    m_motionOK = motionOK;
    update();
    updateFrameTimer();
}

double SplashView::animationTime() const
{
    if (!m_motionOK)
        return completeAt;
    return std::chrono::duration<double>(m_clock.steadyNow() - m_start).count();
}

void SplashView::startFinishRun()
{
    if (!waitFor(m_waitTimer, m_start + m_timing.minimumDisplay))
        m_waitTimer->start(0);
}

bool SplashView::waitFor(QTimer *timer, std::chrono::steady_clock::time_point deadline)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - m_clock.steadyNow());
    if (left <= std::chrono::milliseconds(0))
        return false;
    timer->start(left);
    return true;
}

void SplashView::onMinimumElapsed()
{
    if (!m_ready || m_leaving)
        return;   // a later change of ready starts a new run
    m_leaving = true;
    m_fading = true;
    m_fadeStart = m_clock.steadyNow();
    m_fadeAnimation->start();
    m_fadeTimer->start(m_timing.fade);
    updateFrameTimer();
}

void SplashView::onFadeElapsed()
{
    m_fading = false;
    updateFrameTimer();
    if (m_finishedEmitted)
        return;
    m_finishedEmitted = true;
    Q_EMIT finished();
}

void SplashView::updateFrameTimer()
{
    const bool animating = isVisible() && m_motionOK && animationTime() < completeAt + 0.05;
    if (animating && !m_frameTimer->isActive())
        m_frameTimer->start();
    else if (!animating && m_frameTimer->isActive())
        m_frameTimer->stop();
}

void SplashView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    updateFrameTimer();
}

void SplashView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_frameTimer->stop();
}

void SplashView::paintEvent(QPaintEvent *)
{
    // Past the moment the mark is complete every frame is the same picture, until the fade.
    const Frame wanted{std::min(animationTime(), completeAt), m_leaving ? m_fadeAnimation->currentValue().toDouble() : 0.0,
                       size(), devicePixelRatioF()};
    if (!(wanted == m_shownFrame) && !(wanted == m_makingFrame))
        makeFrame(wanted);
    QPainter painter(this);
    if (m_picture.isNull() || m_shownFrame.size != size() || m_shownFrame.ratio != devicePixelRatioF())
        painter.fillRect(rect(), background); // the first frame, until its picture comes
    else
        painter.drawImage(QPoint(0, 0), m_picture);
}

void SplashView::makeFrame(const Frame &frame)
{
    // Frames are drawn on a thread of the splash's own. Each antialiased stroke and each copy of a glow through a
    // clip goes through the raster engine's fill, which hands its spans to Qt's global thread pool and waits for
    // them: drawn in the paint, those waits fell on the window's thread at every frame of the start-up, and on a busy
    // machine they grew to hundreds of milliseconds. Here only the splash's thread waits; the paint copies the
    // latest picture, one frame behind at most, and asks for the next. One frame is made at a time.
    static QThreadPool &pool = newOneThreadPool(QStringLiteral("splashFrames"));
    if (m_makingFrame.size.isValid())
        return; // asked again once the frame being made comes
    m_makingFrame = frame;
    QPointer<SplashView> self(this);
    pool.start([self, frame] {
        const QSize pixels = (QSizeF(frame.size) * frame.ratio).toSize();
        QImage picture(pixels, QImage::Format_RGB32);
        picture.setDevicePixelRatio(frame.ratio);
        {
            QPainter painter(&picture);
            drawFrame(painter, QRect(QPoint(0, 0), frame.size), frame.t, frame.leave);
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, frame, picture = std::move(picture)] {
                if (!self)
                    return;
                self->m_makingFrame = {};
                self->m_shownFrame = frame;
                self->m_picture = picture;
                self->update();
            },
            Qt::QueuedConnection);
    });
}

SplashView::Layout SplashView::layout(const QRectF &rect, double t)
{
    const QFontMetricsF metrics(titleFont());
    const double titleHeight = metrics.height();
    // The drop is an offset of the title, not part of the column: the column is centred as it is at rest.
    const double stackHeight = markSize + stackSpacing + titleHeight;
    const QPointF centre = rect.center();
    const double top = centre.y() - stackHeight / 2;
    const double p = std::clamp((t - 1.15) / 0.3, 0.0, 1.0);
    // Letter spacing follows each letter, the last one included; centre the letters themselves.
    const double width = metrics.horizontalAdvance(QStringLiteral("Quorvanta")) - 3.2;
    return {QRectF(centre.x() - markSize / 2, top, markSize, markSize),
            QRectF(centre.x() - width / 2, top + markSize + stackSpacing + (1 - p) * 8, width, titleHeight)};
}

void SplashView::drawFrame(QPainter &painter, const QRect &rect, double t, double leave)
{
    painter.fillRect(rect, background);
    const QFont font = titleFont();
    const QFontMetricsF metrics(font);
    const QPointF centre = QRectF(rect).center();
    const Layout place = layout(QRectF(rect), t);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(1.0 - std::clamp(leave, 0.0, 1.0));
    const double scale = 1.0 + 0.06 * std::clamp(leave, 0.0, 1.0);
    painter.translate(centre);
    painter.scale(scale, scale);
    painter.translate(-centre);

    drawMark(painter, place.mark, t);

    // The title fades in and rises 8 points between 1.15 s and 1.45 s.
    const double p = std::clamp((t - 1.15) / 0.3, 0.0, 1.0);
    if (p > 0) {
        QColor white(Qt::white);
        white.setAlphaF(float(0.88 * p));
        painter.setFont(font);
        painter.setPen(white);
        const QPointF baseline(place.title.left(), place.title.top() + metrics.ascent());
        painter.drawText(baseline, QStringLiteral("Quorvanta"));
    }
    painter.restore();
}

void SplashView::drawMark(QPainter &painter, const QRectF &canvas, double t)
{
    const double side = std::min(canvas.width(), canvas.height());
    const QRectF square(canvas.x() + (canvas.width() - side) / 2, canvas.y() + (canvas.height() - side) / 2, side,
                        side);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);

    // Horizon.
    const double hu = (t - 1.0) / 0.3;
    if (hu > 0) {
        QColor c = pale;
        c.setAlphaF(0.92f);
        painter.setPen(strokePen(c, 0.036 * side));
        painter.drawPath(pathOf(trimmed(horizon(square), ease(hu))));
    }

    // Rising line with its glow. The glow is the whole line's, blurred once; while the line grows, only the part
    // round what is drawn so far shows.
    const QPolygonF line = risingLine(square);
    const double f = 0.5 * ease((t - 0.15) / 0.85) + 0.5 * ease((t - 0.85) / 0.3);
    if (f > 0) {
        const QPolygonF drawn = trimmed(line, f);
        const QPainterPath path = pathOf(drawn);
        const QPen pen = strokePen(accent, 0.052 * side);
        const double blur = 0.05 * side;
        const QPointF origin = square.topLeft() - QPointF(3 * blur, 3 * blur);
        const int extent = int(std::ceil(side + 6 * blur));
        const QImage glow = glowPicture(QStringLiteral("quorvanta.splash.lineGlow:%1").arg(side), QSize(extent, extent),
                                         blur, [&](QPainter &p) {
                                             QPen glowPen = pen;
                                             QColor c = accent;
                                             c.setAlphaF(0.55f);
                                             glowPen.setColor(c);
                                             p.setPen(glowPen);
                                             p.translate(-origin);
                                             p.drawPath(pathOf(line));
                                         });
        if (f < 1 && drawn.size() >= 2) {
            // As far round the drawn part as its own blurred stroke would reach, and no further along the line than
            // the end of its stroke: the line still to come keeps its glow to itself.
            QPainterPathStroker reach;
            reach.setWidth(pen.widthF() + 4 * blur);
            reach.setCapStyle(Qt::RoundCap);
            reach.setJoinStyle(Qt::RoundJoin);
            const QPointF tip = drawn.last();
            QLineF ahead(drawn[drawn.size() - 2], tip);
            ahead = QLineF(tip, tip + (ahead.p2() - ahead.p1()) / std::max(ahead.length(), 1e-6) * (pen.widthF() / 2));
            const QLineF across = ahead.normalVector();
            const QPointF edge = ahead.p2();
            const QPointF side1 = (across.p2() - across.p1()) / std::max(across.length(), 1e-6) * (2 * extent);
            const QPointF back = (ahead.p1() - ahead.p2()) / std::max(ahead.length(), 1e-6) * (2 * extent);
            painter.save();
            painter.setClipPath(reach.createStroke(path), Qt::IntersectClip);
            painter.setClipPath(pathOf(QPolygonF{edge + side1, edge - side1, edge - side1 + back, edge + side1 + back}),
                                Qt::IntersectClip);
            painter.drawImage(origin, glow);
            painter.restore();
        } else {
            painter.drawImage(origin, glow);
        }
        painter.setPen(pen);
        painter.drawPath(path);
    }

    // Ring.
    const double ru = (t - 1.05) / 0.27;
    if (ru > 0) {
        QColor c = accent;
        c.setAlphaF(float(0.58 * std::min(ru, 1.0)));
        painter.setPen(QPen(c, 0.02 * side));
        const double radius = 0.135 * side * (0.72 + 0.28 * ease(ru));
        painter.drawEllipse(square.center(), radius, radius);
    }

    // Head dot, travelling along the first half of the line.
    const double du = (t - 0.15) / 0.85;
    if (du > 0) {
        const QPolygonF head = trimmed(line, 0.5 * ease(du));
        const QPointF position = head.isEmpty() ? square.center() : head.last();
        const double r = 0.075 * side;
        const double blur = 0.06 * side;
        // Its soft halo, the same wherever the dot stands: blurred once.
        const double reach = r + 4 * blur;
        const int extent = int(std::ceil(2 * reach));
        const QImage halo = glowPicture(QStringLiteral("quorvanta.splash.dotGlow:%1").arg(side), QSize(extent, extent),
                                         blur, [&](QPainter &p) {
                                             QColor white(Qt::white);
                                             white.setAlphaF(0.45f);
                                             p.setPen(Qt::NoPen);
                                             p.setBrush(white);
                                             p.drawEllipse(QPointF(extent / 2.0, extent / 2.0), r * 1.2, r * 1.2);
                                         });
        painter.drawImage(position - QPointF(extent / 2.0, extent / 2.0), halo);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(position, r, r);
    }
    painter.restore();
}

} // namespace quorvanta

#include "moc_SplashView.cpp"
