#include "app/kit/Spinner.h"

#include "app/kit/Appearance.h"
#include "app/kit/Theme.h"
#include "core/OneThreadPool.h"
#include "state/UiScale.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCache>
#include <QPainter>
#include <QPointer>
#include <QSet>
#include <QThreadPool>
#include <QVariantAnimation>

#include <array>
#include <cmath>
#include <memory>
#include <utility>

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

// What one set of pictures is drawn for: the square's side in layout pixels, the screen's pixel ratio and the two
// colours.
struct TurnLook
{
    int side = 0;
    qreal ratio = 1.0;
    QRgb track = 0;
    QRgb arc = 0;

    QString key() const
    {
        return QStringLiteral("%1:%2:%3:%4").arg(side).arg(ratio).arg(track, 0, 16).arg(arc, 0, 16);
    }
};

// The indicator at one step of its turn: the faint ring and the arc on it in a square of `side`.
QImage turnPicture(const TurnLook &look, int step)
{
    const int pixels = int(std::ceil(look.side * look.ratio));
    QImage picture(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(look.ratio);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    // The ring's line grows with the indicator: 2 at small, 2.5 at regular, 3 at large (before the scale).
    const qreal line = std::max(1.5, look.side / 10.0);
    const QRectF ring = QRectF(0, 0, look.side, look.side).adjusted(line / 2, line / 2, -line / 2, -line / 2);
    p.setPen(QPen(QColor::fromRgba(look.track), line, Qt::SolidLine, Qt::RoundCap));
    p.drawEllipse(ring);
    p.setPen(QPen(QColor::fromRgba(look.arc), line, Qt::SolidLine, Qt::RoundCap));
    // Qt's angles run counter-clockwise from three o'clock in sixteenths of a degree; ours run clockwise from twelve.
    const double angle = step * 360.0 / turnSteps;
    p.drawArc(ring, int(std::lround((90.0 - angle) * 16)), int(-arcDegrees * 16));
    return picture;
}

using TurnPictures = std::array<QImage, turnSteps>;

// The look of an indicator of `side` in the theme's colours of the moment.
TurnLook lookOf(int side, qreal ratio, bool enabled)
{
    QColor track = Theme::color(ThemeColor::accent);
    track.setAlphaF(0.18f);
    return {side, ratio, track.rgba(), Theme::color(enabled ? ThemeColor::accent : ThemeColor::inkMuted).rgba()};
}

// The pictures of every step of the turn, for each look an indicator has asked for, made on a thread of their own
// before they are shown. Each antialiased stroke goes through the raster engine's fill, which hands its spans to Qt's
// global thread pool and waits for them; drawn on the window's thread (afresh each frame, or each picture once as
// the first turn reaches it), those waits fell on every paint of the window, and on a busy machine they grew to
// hundreds of milliseconds. Made aside, only their own thread waits; a frame copies a picture, and a frame whose
// pictures are still being made shows nothing and is drawn again when they come. Kept, about 1 MB at most, for the
// few looks in use (three sizes at the zoom and appearance of the moment), up to a cap in bytes.
class TurnPictureStore final : public QObject
{
public:
    static TurnPictureStore &instance()
    {
        static auto *store = new TurnPictureStore; // made and used on the window's thread only
        return *store;
    }

    // The pictures for `look`, or none while they are being made: then they are asked for when they were not yet,
    // and `asker` (when given) is drawn again once they come.
    const TurnPictures *find(const TurnLook &look, QWidget *asker)
    {
        const QString key = look.key();
        if (const TurnPictures *made = m_made.object(key))
            return made;
        if (asker)
            m_waiting.append(asker);
        if (!m_making.contains(key)) {
            m_making.insert(key);
            makingPool().start([look, key] {
                auto pictures = std::make_shared<TurnPictures>();
                for (int step = 0; step < turnSteps; ++step)
                    (*pictures)[size_t(step)] = turnPicture(look, step);
                QMetaObject::invokeMethod(
                    &instance(), [key, pictures] { instance().arrived(key, *pictures); }, Qt::QueuedConnection);
            });
        }
        return nullptr;
    }

private:
    TurnPictureStore() : m_made(picturesBytesCap) {}

    static QThreadPool &makingPool()
    {
        static QThreadPool &pool = newOneThreadPool(QStringLiteral("spinnerPictures"));
        return pool;
    }

    void arrived(const QString &key, const TurnPictures &pictures)
    {
        m_making.remove(key);
        qsizetype bytes = 0;
        for (const QImage &picture : pictures)
            bytes += picture.sizeInBytes();
        m_made.insert(key, new TurnPictures(pictures), bytes);
        const QList<QPointer<QWidget>> waiting = std::exchange(m_waiting, {});
        for (const QPointer<QWidget> &widget : waiting)
            if (widget)
                widget->update();
    }

    static constexpr qsizetype picturesBytesCap = 4 * 1024 * 1024;
    QCache<QString, TurnPictures> m_made;
    QSet<QString> m_making;
    QList<QPointer<QWidget>> m_waiting;
};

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
        prepare();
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
    prepare();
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
    prepare();
    syncMotion();
}

void Spinner::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    syncMotion();
}

bool Spinner::picturesReady() const
{
    const int s = std::min(width(), height());
    return s > 0 && TurnPictureStore::instance().find(lookOf(s, devicePixelRatioF(), isEnabled()), nullptr);
}

void Spinner::prepare()
{
    // Before the indicator is first shown: its side as laid out, on the screen's pixel ratio of the moment.
    const int s = isVisible() ? std::min(width(), height()) : side(m_size);
    const qreal ratio = isVisible() ? devicePixelRatioF() : qApp->devicePixelRatio();
    if (s > 0)
        (void)TurnPictureStore::instance().find(lookOf(s, ratio, isEnabled()), nullptr);
}

void Spinner::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        prepare();
}

void Spinner::paintEvent(QPaintEvent *)
{
    const int s = std::min(width(), height());
    if (s <= 0)
        return;
    const TurnPictures *pictures = TurnPictureStore::instance().find(lookOf(s, devicePixelRatioF(), isEnabled()), this);
    if (!pictures)
        return; // drawn again once its pictures come
    QPainter p(this);
    p.drawImage(QPoint((width() - s) / 2, (height() - s) / 2), (*pictures)[size_t(stepOf(m_angle))]);
}

} // namespace quorvanta

#include "moc_Spinner.cpp"
