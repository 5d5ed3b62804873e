#include "app/kit/Spinner.h"

#include "app/kit/Appearance.h"
#include "app/kit/Theme.h"
#include "state/UiScale.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>
#include <QPixmapCache>
#include <QVariantAnimation>

#include <cmath>

namespace quorvanta {

namespace {

// One full turn takes this long.
constexpr int turnMs = 900;
// The arc covers this much of the ring.
constexpr double arcDegrees = 100.0;
// The turn is drawn in this many steps, one every 6°: more than the frames a turn takes at 60 a second, so the arc
// moves as smoothly as when each frame was drawn at its own angle.
constexpr int turnSteps = 60;

int stepOf(double angle)
{
    return int(std::lround(angle / 360.0 * turnSteps)) % turnSteps;
}

// The indicator at one step of its turn: the faint ring and the arc on it in a square of `side`. Drawn once for each
// size, scale, pair of colours and step, and kept in Qt's pixmap cache; every frame after that copies it. (Drawn
// afresh, each antialiased stroke went through the raster engine's fill, which hands the work to helper threads and
// waits for them.)
QPixmap turnPicture(int side, qreal ratio, const QColor &track, const QColor &arc, int step)
{
    const QString key = QStringLiteral("quorvanta.spinner:%1:%2:%3:%4:%5")
                            .arg(side)
                            .arg(ratio)
                            .arg(track.rgba(), 0, 16)
                            .arg(arc.rgba(), 0, 16)
                            .arg(step);
    QPixmap picture;
    if (QPixmapCache::find(key, &picture))
        return picture;
    picture = QPixmap(QSize(int(std::ceil(side * ratio)), int(std::ceil(side * ratio))));
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    // The ring's line grows with the indicator: 2 at small, 2.5 at regular, 3 at large (before the scale).
    const qreal line = std::max(1.5, side / 10.0);
    const QRectF ring = QRectF(0, 0, side, side).adjusted(line / 2, line / 2, -line / 2, -line / 2);
    p.setPen(QPen(track, line, Qt::SolidLine, Qt::RoundCap));
    p.drawEllipse(ring);
    p.setPen(QPen(arc, line, Qt::SolidLine, Qt::RoundCap));
    // Qt's angles run counter-clockwise from three o'clock in sixteenths of a degree; ours run clockwise from twelve.
    const double angle = step * 360.0 / turnSteps;
    p.drawArc(ring, int(std::lround((90.0 - angle) * 16)), int(-arcDegrees * 16));
    p.end();
    QPixmapCache::insert(key, picture);
    return picture;
}

class SpinnerAccessible final : public QAccessibleWidget
{
public:
    explicit SpinnerAccessible(QWidget *widget) : QAccessibleWidget(widget, QAccessible::ProgressBar) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) {
            const QString name = widget()->accessibleName();
            return name.isEmpty() ? QStringLiteral("Loading") : name;
        }
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.busy = true;
        s.animated = static_cast<const Spinner *>(widget())->isTurning();
        return s;
    }
};

QAccessibleInterface *spinnerFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("quorvanta::Spinner") && object && object->isWidgetType())
        return new SpinnerAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

} // namespace

Spinner::Spinner(Size size, QWidget *parent) : QWidget(parent), m_size(size), m_turn(new QVariantAnimation(this))
{
    QAccessible::installFactory(spinnerFactory); // a factory installed again is kept once
    setObjectName(QStringLiteral("spinner"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_turn->setStartValue(0.0);
    m_turn->setEndValue(360.0);
    m_turn->setDuration(turnMs);
    m_turn->setLoopCount(-1);
    connect(m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        const int before = stepOf(m_angle);
        m_angle = value.toDouble();
        if (stepOf(m_angle) != before) // a frame within the same step would draw the same picture again
            update();
    });
    // Colours are read while painting; motion may be turned on or off while the indicator is up.
    Appearance::follow(this, [this] {
        syncMotion();
        update();
    });
}

int Spinner::side(Size size)
{
    switch (size) {
    case Size::small: return UiScale::scaled(16);
    case Size::regular: return UiScale::scaled(24);
    case Size::large: return UiScale::scaled(32);
    }
    return UiScale::scaled(24);
}

void Spinner::setSpinnerSize(Size size)
{
    if (size == m_size)
        return;
    m_size = size;
    updateGeometry();
    update();
}

QSize Spinner::sizeHint() const
{
    const int s = side(m_size);
    return {s, s};
}

bool Spinner::isTurning() const
{
    return m_turn->state() == QAbstractAnimation::Running;
}

void Spinner::syncMotion()
{
    const bool turn = isVisible() && Appearance::instance().motionOK();
    if (turn && !isTurning()) {
        m_turn->start();
    } else if (!turn && isTurning()) {
        m_turn->stop();
        // Standing still, the arc rests in one fixed place rather than wherever it stopped.
        m_angle = 0.0;
        update();
    }
}

void Spinner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    syncMotion();
}

void Spinner::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    syncMotion();
}

void Spinner::paintEvent(QPaintEvent *)
{
    const int s = std::min(width(), height());
    if (s <= 0)
        return;
    QColor track = Theme::color(ThemeColor::accent);
    track.setAlphaF(0.18f);
    const QColor arc = Theme::color(isEnabled() ? ThemeColor::accent : ThemeColor::inkMuted);
    QPainter p(this);
    p.drawPixmap(QPoint((width() - s) / 2, (height() - s) / 2),
                 turnPicture(s, devicePixelRatioF(), track, arc, stepOf(m_angle)));
}

} // namespace quorvanta

#include "moc_Spinner.cpp"
